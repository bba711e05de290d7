/*
 * Turns the program's arguments into a PlayOptions in one pass from left to right. A table says
 * which options take a value, a switch checks and stores it, and the first argument that is no
 * option ends the pass. Fields are written as options are met, so a repeated option keeps its last
 * value and a false return can leave out partly filled.
 */
#include "interpreter/options.h"

#include <cstring>
#include <string_view>

#include "interpreter/console.h"

namespace umi {

namespace {

// A decimal number from 0 to max, digits only.
bool number_in(std::string_view text, long max, long& value) {
  // Six digits at most keep the sum far below overflow of a long. Leading zeros count: 000007 is
  // 7, but 0000007 is refused.
  if (text.empty() || text.size() > 6) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value <= max;
}

enum class Option { seed, width, height, echo, transcript, check };

struct OptionName {
  std::string_view name;
  Option option;
  bool takes_value;
};

constexpr OptionName option_names[] = {
    {"seed", Option::seed, true},     {"width", Option::width, true},
    {"height", Option::height, true}, {"echo", Option::echo, false},
    {"transcript", Option::transcript, true}, {"check", Option::check, true},
};

}  // namespace

const char* const play_options_help =
    "  --seed N           start the random numbers from N (0 to 65535), not the clock,\n"
    "                     so that the same commands give the same game\n"
    "  --width N          wrap text at column N (79; 0: no wrapping)\n"
    "  --height N         pause with MORE... every N lines (24; 0: no pause)\n"
    "  --echo             print each typed line after its prompt (a readable\n"
    "                     transcript of a game played from a file)\n"
    "  --transcript FILE  also write everything shown and typed to FILE\n"
    "  --check FILE       play the walkthrough test FILE and report on it (seed 1\n"
    "                     unless --seed is given)\n";

bool parse_play_options(int argc, char** argv, PlayOptions& out) {
  int at = 1;
  for (; at < argc; ++at) {
    std::string_view arg = argv[at];
    if (arg == "--") {
      ++at;
      break;
    }
    // Options cannot follow the game file: in "GAME --echo" the pass stops at GAME, two arguments
    // remain and the call is refused.
    if (arg.size() <= 2 || arg.substr(0, 2) != "--") break;
    std::string_view name = arg.substr(2);
    std::string_view value;
    bool has_value = false;
    if (std::size_t eq = name.find('='); eq != std::string_view::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      has_value = true;
    }
    const OptionName* found = nullptr;
    for (const OptionName& o : option_names)
      if (o.name == name) found = &o;
    if (found == nullptr) return false;
    // The next argument is taken whatever it looks like, so "--transcript --echo" names a file
    // "--echo". Advancing at here keeps the loop from reading the value as an option.
    if (found->takes_value && !has_value) {
      if (at + 1 >= argc) return false;
      value = argv[++at];
    } else if (!found->takes_value && has_value) {
      return false;
    }
    long number = 0;
    switch (found->option) {
      case Option::seed:
        if (!number_in(value, 65535, number)) return false;
        out.seeded = true;
        out.seed = static_cast<std::uint16_t>(number);
        break;
      case Option::width:
        if (!number_in(value, MAX_SCREEN_WIDTH, number)) return false;
        out.width = static_cast<int>(number);
        break;
      case Option::height:
        if (!number_in(value, MAX_HEIGHT, number)) return false;
        out.height = static_cast<int>(number);
        break;
      case Option::echo:
        out.echo = true;
        break;
      case Option::transcript:
        // Reached by "--transcript=" or an empty argument. An empty string in the field means that
        // no transcript was asked for.
        if (value.empty()) return false;
        out.transcript = value;
        break;
      case Option::check:
        if (value.empty()) return false;
        out.check = value;
        break;
    }
  }
  if (argc - at != 1) return false;
  out.game = argv[at];
  // A walkthrough must give the same game every time it runs.
  if (!out.check.empty() && !out.seeded) {
    out.seeded = true;
    out.seed = 1;
  }
  return true;
}

}  // namespace umi

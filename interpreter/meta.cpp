#include "interpreter/meta.h"

#include <string>

#include "interpreter/console.h"
#include "interpreter/game.h"
#include "interpreter/history.h"

namespace umi {

namespace {

void show_help(Game& game, std::string_view argument);
void transcript(Game& game, std::string_view argument);

// Every meta-command: its name, how /help shows its use, what it does. /help lists them in
// this order.
struct MetaCommand {
  std::string_view name;
  std::string_view usage;  // the name with its argument, as /help shows it
  std::string_view help;
  void (*run)(Game& game, std::string_view argument);
};

constexpr MetaCommand meta_commands[] = {
    {"help", "/help", "show this list", show_help},
    {"undo", "/undo", "take back the last command", undo_command},
    {"redo", "/redo", "bring back what /undo took back", redo_command},
    {"transcript", "/transcript FILE", "add all that is shown and typed to FILE", transcript},
    {"transcript", "/transcript", "stop the transcript", transcript},
};

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// One line a command, its use padded to a column. The console drops spaces at the start of a
// line, so the lines are not indented.
void show_help(Game& game, std::string_view) {
  Console& console = game.console;
  console.puts("Commands for the interpreter, which take no turn in the game:\n");
  for (const MetaCommand& m : meta_commands) {
    console.puts(m.usage);
    for (std::size_t column = m.usage.size(); column < 18; ++column) console.puts(" ");
    console.puts(m.help);
    console.puts("\n");
  }
}

// /transcript FILE starts a transcript on the file (stopping one on another file), from the
// text after this command on; a file that cannot be opened leaves things as they were. A bare
// /transcript stops it, after its own message, which ends the file.
void transcript(Game& game, std::string_view argument) {
  Console& console = game.console;
  Transcript& transcript = console.transcript();
  if (argument.empty()) {
    if (!transcript.on()) {
      console.puts("No transcript is being written.\n");
      return;
    }
    console.puts("The transcript to ");
    console.puts(transcript.path());
    console.puts(" is stopped.\n");
    console.flush();
    transcript.stop();
    return;
  }
  const std::string path(argument);
  console.flush();
  if (!transcript.start(path)) {
    console.puts("Can't open file ");
    console.puts(path);
    console.puts(" for a transcript.\n");
    return;
  }
  console.puts("Writing a transcript to ");
  console.puts(path);
  console.puts(".\n");
}

}  // namespace

bool is_meta_command(std::string_view line) {
  line = trim(line);
  return !line.empty() && line.front() == '/';
}

void run_meta_command(Game& game, std::string_view line) {
  line = trim(line);
  line.remove_prefix(1);
  std::size_t end = line.find_first_of(" \t");
  std::string_view name = line.substr(0, end);
  std::string_view argument = end == std::string_view::npos ? std::string_view() : trim(line.substr(end));
  for (const MetaCommand& m : meta_commands) {
    if (m.name == name) {
      m.run(game, argument);
      return;
    }
  }
  game.console.puts("There is no interpreter command \"/");
  game.console.puts(name);
  game.console.puts("\".\n");
  show_help(game, {});
}

}  // namespace umi

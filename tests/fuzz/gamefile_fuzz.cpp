// The game file reader, the load-time checks and the translator, on any bytes as a game file.
//
// The input is loaded as umi loads a game, twice: with fused code and without. Properties:
// - a refused file ends the load with status 1 and exactly one line on standard error, the
//   same line for both loads; an accepted file loads with nothing on standard error;
// - an accepted file is played, from init through a short script of typed lines (common
//   commands, a save and a restore, commands made of the file's own verb patterns, an undo,
//   quitting), under a step budget: the run ends by the end of the script, the budget, a fatal
//   run-time error (one line on standard error) or the game's end, and never by a failed
//   internal consistency check. Since the checks let nothing through that the virtual machine
//   cannot trust, any hole in them shows here as a sanitizer report;
// - the fused and the unfused game give the same transcript: every byte the console printed,
//   the MORE pauses, how the run ended and the message. The budget is the exception: a while
//   loop's closing jump and the test it goes back to are one backward test in fused code, so a
//   loop's exit spends a step less there. Fused code thus gets at least as far on the budget,
//   and when the unfused run spends it, what that run printed must begin what the fused run
//   printed, pauses included; a fused run that spends it while the unfused run does not is
//   wrong;
// - afterwards every method translates again, fused and unfused, without ending the program.
//
// The saves write real files: a game is played in a scratch folder of its own under /tmp,
// emptied before every run, so every name typed at a file-name prompt stays inside it. (A
// sanitizer report during a play writes its input there when libFuzzer's -artifact_prefix is
// relative: run.sh gives an absolute one.)
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "interpreter/driver.h"
#include "interpreter/game.h"
#include "interpreter/loader.h"
#include "interpreter/translator.h"
#include "interpreter/vm.h"
#include "tests/fuzz/harness.h"
#include "tests/fuzz/open_files.h"
#include "tests/support/loaded_game.h"

namespace {

using umvir_fuzz::Ending;
using umvir_fuzz::property_failed;

// Method entries and backward jumps a play may spend: room for init and a dozen commands of
// an ordinary game, and a game that loops for ever stops within milliseconds.
constexpr std::int64_t step_budget = 20000;
constexpr std::uint32_t random_seed = 4321;
// Commands made of the game's verb patterns, at most.
constexpr int pattern_commands = 8;
// The name the script saves under and restores from (inside the scratch folder).
constexpr const char* save_name = "fuzz.sav";

// The working directory of the process while a game is played: a folder of its own under
// /tmp, made on first use, emptied before each play, removed with what it holds when the
// process ends normally. Between plays the process is back in the directory it started in,
// where libFuzzer's relative paths point.
class ScratchFolder {
 public:
  static ScratchFolder& get() {
    static ScratchFolder folder;
    return folder;
  }

  // Empties the folder and works in it.
  void enter() {
    if (chdir(path_.c_str()) != 0) std::abort();
    clear();
  }

  void leave() {
    if (fchdir(home_) != 0) std::abort();
  }

  ~ScratchFolder() {
    enter();
    leave();
    rmdir(path_.c_str());
    close(home_);
  }

 private:
  ScratchFolder() {
    char name[] = "/tmp/umvir-fuzz-gamefile-XXXXXX";
    home_ = open(".", O_RDONLY | O_DIRECTORY);
    if (home_ < 0 || mkdtemp(name) == nullptr) std::abort();
    path_ = name;
  }

  // Removes every file in the working directory (the games create files only, no folders).
  static void clear() {
    DIR* dir = opendir(".");
    if (dir == nullptr) std::abort();
    while (dirent* entry = readdir(dir)) {
      if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) unlink(entry->d_name);
    }
    closedir(dir);
  }

  std::string path_;
  int home_ = -1;
};

// Whether a vocabulary word can be typed as one word of a command, and also stands for a file
// inside the working directory when it meets a file-name prompt.
bool typeable(std::string_view word) {
  if (word.empty() || word == "." || word == "..") return false;
  for (char c : word) {
    auto b = static_cast<unsigned char>(c);
    if (b <= ' ' || b == 0x7f || c == '/' || c == ',' || c == '"' || c == '\'' || (c >= 'A' && c <= 'Z')) return false;
  }
  return true;
}

// A command that the pattern matches, when every word of it can be typed: its plain words as
// they are, a number for an INT slot, a class phrase for an OBJECT slot. Empty otherwise.
std::string command_of(const umi::Program& program, const umi::Method& m, const umi::Phrase& pattern, int nth) {
  std::string line;
  auto add = [&line](std::string_view word) {
    if (!line.empty()) line += ' ';
    line += word;
  };
  auto add_word = [&](std::int16_t entry) {
    if (entry < 0 || entry >= program.nvocab() || !typeable(program.vocab[static_cast<std::size_t>(entry)])) return false;
    add(program.vocab[static_cast<std::size_t>(entry)]);
    return true;
  };
  for (std::int16_t entry : pattern) {
    if (entry >= 0) {
      if (!add_word(entry)) return {};
      continue;
    }
    int slot = ~entry;
    if (slot >= m.nargs) return {};
    if (m.argtypes[static_cast<std::size_t>(slot)] == umi::INT) {
      add(std::to_string(nth + 1));
      continue;
    }
    // Some class's first phrase, a different class for each command.
    if (program.nclasses() == 0) return {};
    const umi::Class& k = program.classes[static_cast<std::size_t>(nth % program.nclasses())];
    if (k.phrases.empty()) return {};
    for (std::int16_t word : k.phrases[0])
      if (!add_word(word)) return {};
  }
  if (line.size() > 200) return {};
  return line;
}

std::string game_script(const umi::Program& program) {
  std::string script = "look\nn\ntake all\ni\n";
  script += std::string("save\n") + save_name + "\nrestore\n" + save_name + "\n";
  int made = 0;
  for (const umi::Method& m : program.methods) {
    for (const umi::Phrase& pattern : m.verbs) {
      if (made == pattern_commands) break;
      std::string line = command_of(program, m, pattern, made);
      if (line.empty()) continue;
      script += line + '\n';
      ++made;
    }
  }
  script += "/undo\nquit\ny\n";
  return script;
}

// How one play of a game went.
struct Transcript {
  std::string printed;  // what the console printed
  int key_waits = 0;    // MORE pauses
  Ending ending;
  std::string messages;  // standard error

  bool same(const Transcript& other) const {
    return printed == other.printed && key_waits == other.key_waits && ending.ended == other.ending.ended &&
           ending.status == other.ending.status && messages == other.messages;
  }
  bool spent_budget() const { return ending.ended && ending.status == umi::STEP_BUDGET_SPENT; }
  // Whether this run, cut short by the budget, went as the other went up to that point.
  bool begins(const Transcript& other) const {
    return spent_budget() && other.printed.starts_with(printed) && key_waits <= other.key_waits;
  }
  std::string summary() const {
    return "ended " + std::to_string(ending.ended) + " status " + std::to_string(ending.status) + ", " +
           std::to_string(printed.size()) + " bytes printed, " + std::to_string(key_waits) + " pauses, message: " +
           messages;
  }
};

// Plays the program from the script in a fresh game, from a fixed seed, under the budget.
Transcript play(const std::shared_ptr<const umi::Program>& program, const std::string& script) {
  ScratchFolder& folder = ScratchFolder::get();
  folder.enter();
  Transcript run;
  umvir_test::Capture capture;
  std::FILE* in = fmemopen(const_cast<char*>(script.data()), script.size(), "r");
  if (in == nullptr) std::abort();
  run.ending = umvir_fuzz::run_guarded([&] {
    umi::Game game(program);
    umvir_test::capture_console(game, capture);
    game.console.set_input(in);
    game.random.state = random_seed;
    game.steps_left = step_budget;
    umi::play_game(game);
  });
  std::fclose(in);
  folder.leave();
  run.printed = std::move(capture.text);
  run.key_waits = capture.key_waits;
  run.messages = umvir_fuzz::take_messages();
  return run;
}

// One line ended by a line feed, and nothing else.
bool one_line(const std::string& text) {
  return !text.empty() && text.back() == '\n' && text.find('\n') == text.size() - 1;
}

struct Load {
  std::shared_ptr<const umi::Program> program;
  Ending ending;
  std::string messages;
};

Load load(const umvir_fuzz::MemoryFile& file, bool fuse) {
  Load result;
  result.ending = umvir_fuzz::run_guarded([&] { result.program = umi::load_program(file.path().c_str(), fuse); });
  result.messages = umvir_fuzz::take_messages();
  if (result.ending.ended) {
    if (result.ending.status != 1 || !one_line(result.messages))
      property_failed("a refused game file ends with status 1 and one message line", result.messages);
  } else if (!result.messages.empty()) {
    property_failed("an accepted game file loads without a message", result.messages);
  }
  return result;
}

// The ways a run may end: by the end of the script (status 0), the budget, a fatal run-time
// error with its one line, or the game's end (play_game returns).
void check_ending(const Transcript& run) {
  if (!run.ending.ended) {
    if (!run.messages.empty()) property_failed("a game that ends of itself leaves no message", run.messages);
    return;
  }
  switch (run.ending.status) {
    case 0:
    case umi::STEP_BUDGET_SPENT:
      if (!run.messages.empty()) property_failed("the end of the input or of the budget leaves no message", run.messages);
      return;
    case 1:
      if (!one_line(run.messages)) property_failed("a run-time error is one message line", run.messages);
      if (run.messages.starts_with("Assertion failure")) property_failed("an internal check failed", run.messages);
      return;
    default: property_failed("a run ends with status 0, 1 or the budget's", run.summary());
  }
}

// Every method of the program translates, as the program's fuse flag says.
void translate_all(const umi::Program& program) {
  Ending ending = umvir_fuzz::run_guarded([&] {
    for (const umi::Method& m : program.methods) umi::translate_method(program, m);
  });
  if (ending.ended) property_failed("every method of an accepted game translates", umvir_fuzz::take_messages());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ScratchFolder::get();  // its descriptor stays open from one input to the next
  const umvir_fuzz::OpenFiles open_files;
  umvir_fuzz::take_messages();
  umvir_fuzz::MemoryFile file({data, size});
  Load fused = load(file, true);
  Load unfused = load(file, false);
  if (fused.ending.ended != unfused.ending.ended || fused.messages != unfused.messages)
    property_failed("fused and unfused loads agree", fused.messages + unfused.messages);
  if (fused.ending.ended) return 0;

  const std::string script = game_script(*fused.program);
  Transcript fused_run = play(fused.program, script);
  check_ending(fused_run);
  Transcript unfused_run = play(unfused.program, script);
  check_ending(unfused_run);
  const bool agree = unfused_run.spent_budget() ? unfused_run.begins(fused_run)
                     : fused_run.spent_budget()  ? false
                                                 : fused_run.same(unfused_run);
  if (!agree)
    property_failed("fused and unfused code give the same transcript",
                    "fused: " + fused_run.summary() + "\nunfused: " + unfused_run.summary());

  translate_all(*fused.program);
  translate_all(*unfused.program);
  return 0;
}

// Typed lines against the example games: the command reader, matching and dispatch, the
// meta-commands and taking commands back, played as umi plays them.
//
// The input's first byte picks the game: its value modulo 3 indexes lighthouse, observatory,
// starter (so the seeds start with '0', '1' or '2'); its value divided by 3, modulo 4, picks
// the page: umi's standard 79 by 24 (as for every seed), a narrow and short one, none (no
// wrapping, no pause) or a tiny one, so that wrapping and the MORE pause meet the transcript.
// The rest is the lines the player types, one per line end, at most max_lines of them; each is
// handed over only when the console asks for a line, so the harness knows for every line
// whether it answers the command prompt or a question (a file name, yes or no). The games are
// compiled once, in-process, from the source tree's examples/ with its lib/; each input plays a
// fresh game with a fixed seed under a step budget, its output captured.
//
// Files: the process plays inside a scratch folder of its own under /tmp, emptied before each
// input, and every '/' a player types is turned into '_' (but the one that starts a
// meta-command), so a save, a restore or a transcript reaches no file outside it. A crash
// report is written where libFuzzer's -artifact_prefix says: give it an absolute path.
//
// Properties, checked each time the command prompt asks for a line:
// - a line that reached no game code (refused by the reader, matched by no pattern, a
//   meta-command other than /undo and /redo) changed nothing;
// - /undo gives back the state from before the newest command taken back, /redo the state
//   after it, and with nothing to take back or bring back they change nothing; a command that
//   restored a position or began a new game leaves nothing to take back;
// - the history holds as many states as those rules leave.
// "The state" is the saved position's bytes with the random generator and the cell that
// stands for the properties of null: what a command can change and a later command observe.
// After the run: each transcript file holds what was shown while it was written (but the MORE
// pause) and each line typed meanwhile; and the run ended by the end of the input, the step
// budget, the game's end or a fatal run-time error (which has its message), never otherwise.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/driver.h"
#include "interpreter/console.h"
#include "interpreter/driver.h"
#include "interpreter/game.h"
#include "interpreter/loader.h"
#include "interpreter/save.h"
#include "interpreter/vm.h"
#include "tests/fuzz/harness.h"

namespace {

using umvir_fuzz::property_failed;

constexpr std::size_t max_lines = 64;        // fewer than the history's levels
constexpr std::int64_t step_budget = 200000;  // a few hundred commands' worth in these games
constexpr std::uint32_t seed = 4711;
constexpr std::array<const char*, 3> example_names = {"lighthouse", "observatory", "starter"};
struct PageSize {
  int width, height;
};
constexpr std::array<PageSize, 4> pages = {{{umi::SCREEN_WIDTH, umi::SCREEN_HEIGHT}, {40, 6}, {0, 0}, {12, 3}}};

// The folder this process plays in, made once, emptied before each input and removed at exit.
class Scratch {
 public:
  Scratch() {
    char name[] = "/tmp/umvir-commands-XXXXXX";
    if (mkdtemp(name) == nullptr) std::abort();
    path_ = name;
    home_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (home_ < 0) std::abort();
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
    ::close(home_);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  const std::string& path() const { return path_; }

  // Removes what the last input left and makes the folder the working one.
  void enter() {
    if (DIR* dir = ::opendir(path_.c_str())) {
      while (const dirent* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name != "." && name != "..") ::unlink((path_ + "/").append(name).c_str());
      }
      ::closedir(dir);
    }
    if (::chdir(path_.c_str()) != 0) std::abort();
  }
  // Back to the folder the process started in.
  void leave() {
    if (::fchdir(home_) != 0) std::abort();
  }

 private:
  std::string path_;
  int home_ = -1;
};

// The source tree: this file is tests/fuzz/commands_fuzz.cpp in it.
std::filesystem::path source_tree() {
  std::filesystem::path tree = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
  if (!std::filesystem::is_directory(tree / "examples")) property_failed("the harness finds the source tree", tree.string());
  return tree;
}

// The example games, compiled and loaded once. A game that does not compile or load is a fault
// of the kit or of the example, reported as a finding on the first input.
struct Examples {
  Scratch scratch;
  std::vector<std::shared_ptr<const umi::Program>> programs;

  Examples() {
    const std::filesystem::path tree = source_tree();
    for (const char* name : example_names) {
      const std::string source = (tree / "examples" / (std::string(name) + ".s")).string();
      const std::string game = scratch.path() + "/" + name;
      IncludeSettings settings;
      settings.main_path = source;
      settings.library = (tree / "lib").string();
      std::shared_ptr<const umi::Program> program;
      umvir_fuzz::StringStream messages;
      umvir_fuzz::Ending ending = umvir_fuzz::run_guarded([&] {
        if (compile_game(Source(source.c_str()), game, messages.get(), settings) == 0)
          program = umi::load_program(game.c_str());
      });
      std::filesystem::remove(game);
      if (ending.ended || program == nullptr)
        property_failed("an example compiles and loads", messages.text() + umvir_fuzz::take_messages());
      programs.push_back(std::move(program));
    }
  }
};

Examples& examples() {
  static Examples loaded;
  return loaded;
}

// The state a command can change and a later one observe.
struct State {
  std::vector<unsigned char> position;
  std::uint32_t random = 0;
  umi::Cell scratch = 0;
  bool operator==(const State&) const = default;
};

State state_of(const umi::Game& game) { return {umi::position_bytes(game), game.random.state, game.scratch}; }

// What the command prompt was given, as far as the history is concerned.
enum class Typed { game, undo, redo, other };  // other: refused whole, or another meta-command

// The reader takes at most this many characters of a line; a longer one is refused whole.
constexpr std::size_t longest_line = umi::LINEBUF_SIZE - 1;

Typed classify(std::string_view line) {
  if (line.size() > longest_line) return Typed::other;
  line = line.substr(0, line.find('\0'));  // the reader sees the line as a C string
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!line.empty() && blank(line.front())) line.remove_prefix(1);
  while (!line.empty() && blank(line.back())) line.remove_suffix(1);
  if (line.empty() || line.front() != '/') return Typed::game;
  line.remove_prefix(1);
  if (line == "undo") return Typed::undo;
  if (line == "redo") return Typed::redo;
  return Typed::other;
}

// What the console hands over in the MORE pause while a transcript is written: shown, but not
// put in the transcript.
constexpr std::string_view more_wipe = "MORE...\r       \r";

// What one input's run leaves for the harness to look at, outlasting the game: what the game
// showed since the console last asked for a line, whether it asked after the last line, and
// what each transcript file should hold.
struct Session {
  umi::Console* console = nullptr;  // the game's, while it lives
  std::string since_read;
  bool input_ended = false;
  // By the name the transcript was started with: everything shown while it was written, but
  // the MORE pause, and every line typed, with a line end after it.
  std::map<std::string, std::string> transcripts;
  // The answers to questions: any of them may have named a file that a save replaced.
  std::set<std::string> answers = {"umvir.game"};

  // The transcript being written; null when none is.
  const umi::Transcript* transcript() const {
    const umi::Transcript& transcript = console->transcript();
    return transcript.on() ? &transcript : nullptr;
  }
  void shown(std::string_view bytes) {
    since_read.append(bytes);
    if (const umi::Transcript* transcript = this->transcript(); transcript != nullptr && bytes != more_wipe)
      transcripts[transcript->path()].append(bytes);
  }
  void typed(std::string_view line, bool command_prompt) {
    if (line.ends_with('\n')) line.remove_suffix(1);
    if (const umi::Transcript* transcript = this->transcript()) transcripts[transcript->path()].append(line).append("\n");
    if (!command_prompt) answers.emplace(line.substr(0, line.find('\0')));
  }
};

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every transcript holds what was shown and typed while it was written. One whose name also
// answered a question is left out: a save may have replaced the file under it.
void check_transcripts(const Session& session, const std::string& folder) {
  for (const auto& [name, expected] : session.transcripts) {
    if (session.answers.contains(name)) continue;
    if (file_bytes(folder + "/" + name) != expected) property_failed("a transcript holds what was shown and typed", name);
  }
}

// Whether the console is asking at the command prompt: the reader's prompt "> " is the last
// thing shown, but for its space, which the console holds until it knows where the next word
// goes; a question ends with "]" (a file name) or ")" (yes or no) instead.
bool at_command_prompt(std::string_view shown) { return shown.ends_with('>'); }

// The player: hands the console one line at a time, and at each command prompt checks what the
// line before did against what taking commands back promises.
class Player {
 public:
  Player(umi::Game& game, Session& session, std::string_view typed) : game_(game), session_(session) {
    while (!typed.empty() && lines_.size() < max_lines) {
      std::size_t end = typed.find('\n');
      lines_.emplace_back(typed.substr(0, end == std::string_view::npos ? typed.size() : end + 1));
      typed.remove_prefix(lines_.back().size());
    }
    cookie_io_functions_t io{};
    io.read = [](void* player, char* buffer, std::size_t size) { return static_cast<Player*>(player)->read(buffer, size); };
    stream_ = fopencookie(this, "r", io);
    if (stream_ == nullptr) std::abort();
    game_.console.set_input(stream_);
  }
  ~Player() {
    game_.console.set_input(nullptr);
    std::fclose(stream_);
  }
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

 private:
  ssize_t read(char* buffer, std::size_t size) {
    if (at_ == current_.size()) {
      const bool command_prompt = at_command_prompt(session_.since_read);
      session_.since_read.clear();
      if (command_prompt) check_command_prompt();
      if (next_ == lines_.size()) {
        session_.input_ended = true;
        return 0;
      }
      current_ = typed_line(lines_[next_++], command_prompt);
      at_ = 0;
      session_.typed(current_, command_prompt);
      if (command_prompt) {
        last_line_ = current_;
        last_ = classify(std::string_view(current_).substr(0, current_.find('\n')));
      }
    }
    std::size_t n = std::min(size, current_.size() - at_);
    current_.copy(buffer, n, at_);
    at_ += n;
    return static_cast<ssize_t>(n);
  }

  // The line as the console gets it: every '/' becomes '_', but the first character of a
  // meta-command, so that no file name leads out of the scratch folder.
  static std::string typed_line(std::string line, bool command_prompt) {
    std::size_t keep = command_prompt ? line.find_first_not_of(" \t") : std::string::npos;
    for (std::size_t i = 0; i < line.size(); ++i)
      if (line[i] == '/' && i != keep) line[i] = '_';
    return line;
  }

  [[noreturn]] void failed(const char* what) {
    std::string detail = "after the line: " + last_line_;
    property_failed(what, detail);
  }

  void check_command_prompt() {
    if (game_.sp != 0) failed("the stack is empty at the command prompt");
    State now = state_of(game_);
    const umi::History& history = game_.history;
    if (started_) {
      if (game_.objects.replaced() != epoch_) {
        // A restore or a new game: nothing to go back to.
        undo_.clear();
        redo_.clear();
      } else {
        switch (last_) {
          case Typed::undo:
            step(now, undo_, redo_, "/undo gives back the state before the command");
            break;
          case Typed::redo:
            step(now, redo_, undo_, "/redo gives back the state after the command");
            break;
          case Typed::other:
            if (!(now == before_)) failed("a refused line or a meta-command changes nothing");
            break;
          case Typed::game:
            if (history.undo_levels() != undo_levels_ || history.redo_levels() != redo_levels_) {
              undo_.push_back(std::move(before_));
              redo_.clear();
            } else if (!(now == before_)) {
              failed("a line that reached no game code changes nothing");
            }
            break;
        }
      }
      if (history.undo_levels() != undo_.size() || history.redo_levels() != redo_.size())
        failed("the history holds the states that were kept");
    }
    started_ = true;
    before_ = std::move(now);
    epoch_ = game_.objects.replaced();
    undo_levels_ = history.undo_levels();
    redo_levels_ = history.redo_levels();
  }

  // /undo or /redo: the newest state of one list must be the game's now, and the state it left
  // goes onto the other; with none, nothing changes.
  void step(const State& now, std::vector<State>& from, std::vector<State>& to, const char* what) {
    if (from.empty()) {
      if (!(now == before_)) failed("with nothing to take back or bring back, nothing changes");
      return;
    }
    if (!(now == from.back())) failed(what);
    from.pop_back();
    to.push_back(std::move(before_));
  }

  umi::Game& game_;
  Session& session_;
  std::vector<std::string> lines_;
  std::size_t next_ = 0;
  std::string current_;  // the line being handed over
  std::size_t at_ = 0;   // how much of it is handed over
  std::FILE* stream_ = nullptr;

  // The model of the history: the states /undo and /redo should give back, newest last.
  std::vector<State> undo_, redo_;
  bool started_ = false;  // a command prompt came before
  State before_;          // the state at the last command prompt
  std::uint32_t epoch_ = 0;
  std::size_t undo_levels_ = 0, redo_levels_ = 0;
  Typed last_ = Typed::other;  // what that prompt was given
  std::string last_line_;      // and as it was typed
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  Examples& loaded = examples();
  const std::string_view typed(reinterpret_cast<const char*>(data) + 1, size - 1);
  loaded.scratch.enter();
  Session session;
  umvir_fuzz::Ending ending = umvir_fuzz::run_guarded([&] {
    umi::Game game(loaded.programs[data[0] % loaded.programs.size()]);
    const PageSize page = pages[data[0] / loaded.programs.size() % pages.size()];
    game.console.set_page(page.width, page.height);
    session.console = &game.console;
    game.console.set_io(umi::ConsoleIo{[&session](std::string_view bytes) { session.shown(bytes); }, nullptr, true});
    game.random.state = seed;
    game.steps_left = step_budget;
    Player player(game, session, typed);
    umi::play_game(game);
  });
  session.console = nullptr;
  loaded.scratch.leave();
  check_transcripts(session, loaded.scratch.path());
  const std::string messages = umvir_fuzz::take_messages();
  if (ending.ended) {
    switch (ending.status) {
      case 0:
        if (!session.input_ended) property_failed("a run ends with status 0 only at the end of the input", messages);
        break;
      case umi::STEP_BUDGET_SPENT: break;
      case 1:
        if (messages.empty()) property_failed("a fatal run-time error says what it is");
        break;
      default: property_failed("a run ends by the input, the budget, the game or a fatal error", messages);
    }
  }
  return 0;
}

// Restoring saved positions (restore_position): any bytes offered as a saved position either
// install a position that saves again to the same bytes, or are refused and change nothing; the
// game plays on after either.
//
// The input's first byte picks how the rest is used:
//   bit 0 clear  the rest is a position for the lighthouse example (compiled once, in this
//                process, from examples/ with the library of lib/), played into one of four
//                states picked by bits 1-2: just begun; the lantern taken up the stair; the
//                trapdoor opened and the lamp room reached; the lamp room after a restore of
//                the second state through the game's own command (a store whose slots were
//                freed and used again);
//   bit 0 set    the rest is a game file, the line "@@position" and a position: the game is
//                loaded and its init run, and its own position is first restored and saved
//                again (what a save writes, a restore accepts);
//   bit 3        the position is read from a pipe, not from a regular file;
//   bit 4        (lighthouse only) the position is restored through the game's RESTORE
//                command, while a method runs, instead of by a direct call.
// A line "@@lines" may follow the position, and lines after it that are typed after the
// restore, after a few fixed commands (at most max_typed_lines in all, under a step budget).
// No typed line names a file: every answer to a file-name question in play is a file of the
// harness's scratch folder, removed after each input, and /transcript lines are left out.
//
// What is compared: every byte of the position the game saves. After a refusal the game must
// save to exactly the bytes it saved before the attempt (nothing in the format is exempt, as
// nothing changed) and keep its save name; the message is "Not a saved position for this
// game.", as the file always opens and reads. After an acceptance the game must save the
// position's bytes in their defined form: the magic, the object count and every class index
// as they were; an INT or STR cell with its bytes 0-1 and 0 in bytes 2-3 (a restored value
// holds 16 bits); an OBJECT cell with its position when that names one of the saved objects,
// else FF FF (null), and 0 in bytes 2-3. Nothing is printed, and the save name becomes the
// position's file name.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/driver.h"
#include "interpreter/driver.h"
#include "interpreter/game.h"
#include "interpreter/loader.h"
#include "interpreter/match.h"
#include "interpreter/save.h"
#include "interpreter/vm.h"
#include "tests/fuzz/harness.h"
#include "tests/fuzz/open_files.h"

#ifndef UMVIR_STEP_BUDGET
#error "the restore harness bounds its runs with the fuzzing build's step budget"
#endif

namespace {

using umvir_fuzz::property_failed;
using umvir_fuzz::run_guarded;

constexpr std::string_view position_separator = "\n@@position\n";
constexpr std::string_view lines_separator = "\n@@lines\n";
constexpr std::int64_t step_budget = 20000;
// An init method may build a large world (the case games make 40001 objects).
constexpr std::int64_t init_budget = 60000;
constexpr int max_typed_lines = 12;
// A pipe holds at most this much (the system's usual limit for an unprivileged raise); a larger
// position is read from a regular file, and a save larger than this is not compared.
constexpr std::size_t pipe_bytes = 1 << 20;

constexpr std::string_view refused_message = "Not a saved position for this game.\n";

// What a game's console printed, from its hooks.
struct Printed {
  std::string text;
};

// Pages of any width and height: no word moves or pauses, so a question stays on its line.
void print_into(umi::Game& game, Printed& printed) {
  game.console.set_io(umi::ConsoleIo{[&printed](std::string_view bytes) { printed.text.append(bytes); }, [] {}});
  game.console.set_page(0, 0);
}

// Runs body with the console reading its lines from the text (one line or more, each ended).
void typing(umi::Game& game, std::string_view text, const std::function<void()>& body) {
  std::string copy(text);
  std::FILE* in = fmemopen(copy.data(), copy.size(), "r");
  if (in == nullptr) std::abort();
  struct Restore {
    umi::Game& game;
    std::FILE* in;
    ~Restore() {
      game.console.set_input(nullptr);
      std::fclose(in);
    }
  } restore{game, in};
  game.console.set_input(in);
  body();
}

// The folder this process keeps its save FIFO in: /tmp/umvir-restore-fuzz-PID, made once.
// Folders of processes that have gone (a crash, a killed worker) are removed at start-up.
class Scratch {
 public:
  Scratch() {
    sweep_stale();
    dir_ = prefix() + std::to_string(::getpid());
    ::mkdir(dir_.c_str(), 0700);
    fifo_ = dir_ + "/position";
    ::unlink(fifo_.c_str());
    if (::mkfifo(fifo_.c_str(), 0600) != 0) {
      std::perror("restore harness: mkfifo");
      std::abort();
    }
  }
  ~Scratch() {
    ::unlink(fifo_.c_str());
    ::rmdir(dir_.c_str());
  }
  const std::string& dir() const { return dir_; }
  const std::string& fifo() const { return fifo_; }

 private:
  static std::string prefix() { return "/tmp/umvir-restore-fuzz-"; }
  static void sweep_stale() {
    DIR* tmp = ::opendir("/tmp");
    if (tmp == nullptr) return;
    const std::string name_start = prefix().substr(5);
    while (dirent* entry = ::readdir(tmp)) {
      std::string_view name = entry->d_name;
      if (name.substr(0, name_start.size()) != name_start) continue;
      long pid = std::strtol(entry->d_name + name_start.size(), nullptr, 10);
      if (pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
      std::string dir = "/tmp/" + std::string(name);
      DIR* inside = ::opendir(dir.c_str());
      if (inside == nullptr) continue;
      while (dirent* file = ::readdir(inside))
        if (file->d_name[0] != '.') ::unlink((dir + "/" + file->d_name).c_str());
      ::closedir(inside);
      ::rmdir(dir.c_str());
    }
    ::closedir(tmp);
  }

  std::string dir_;
  std::string fifo_;
};

Scratch& scratch() {
  static Scratch folder;
  return folder;
}

// The lines typed in play, as a stream that hands them over one line at a time. Nothing typed
// may name a file (the harness must not write where the input says): each line read while a
// file-name question has been printed since the last line is replaced by the next of the
// given answers, then by the scratch folder's "saved"; and a /transcript line is dropped.
class TypedLines {
 public:
  TypedLines(std::string_view lines, const Printed& printed, std::vector<std::string> answers)
      : printed_(printed), answers_(std::move(answers)), seen_(printed.text.size()) {
    while (!lines.empty()) {
      std::size_t end = lines.find('\n');
      std::string_view line = lines.substr(0, end);
      if (!starts_transcript(line)) lines_.emplace_back(std::string(line) + "\n");
      lines = end == std::string_view::npos ? std::string_view() : lines.substr(end + 1);
    }
    cookie_io_functions_t io{};
    io.read = read;
    stream_ = fopencookie(this, "r", io);
    if (stream_ == nullptr) std::abort();
  }
  TypedLines(const TypedLines&) = delete;
  TypedLines& operator=(const TypedLines&) = delete;
  ~TypedLines() { std::fclose(stream_); }

  std::FILE* stream() const { return stream_; }

 private:
  static bool starts_transcript(std::string_view line) {
    std::size_t at = line.find_first_not_of(" \t");
    if (at == std::string_view::npos || line[at] != '/') return false;
    std::string_view name = line.substr(at + 1);
    return name.substr(0, name.find_first_of(" \t")) == "transcript";
  }

  // At most the rest of one line each time, so that every line is chosen when it is read.
  static ssize_t read(void* cookie, char* buffer, std::size_t size) {
    auto* typed = static_cast<TypedLines*>(cookie);
    if (typed->served_ == typed->current_.size()) {
      if (typed->next_ == typed->lines_.size()) return 0;
      typed->current_ = typed->lines_[typed->next_++];
      typed->served_ = 0;
      std::string_view since = std::string_view(typed->printed_.text).substr(typed->seen_);
      typed->seen_ = typed->printed_.text.size();
      if (since.find("File name? [") != std::string_view::npos) {
        if (typed->answered_ < typed->answers_.size())
          typed->current_ = typed->answers_[typed->answered_++] + "\n";
        else
          typed->current_ = scratch().dir() + "/saved\n";
      }
    }
    std::size_t n = std::min(size, typed->current_.size() - typed->served_);
    std::memcpy(buffer, typed->current_.data() + typed->served_, n);
    typed->served_ += n;
    return static_cast<ssize_t>(n);
  }

  const Printed& printed_;
  std::vector<std::string> answers_;
  std::vector<std::string> lines_;
  std::size_t next_ = 0, answered_ = 0;
  std::string current_;
  std::size_t served_ = 0;
  std::size_t seen_;  // how much of the printed text the last line read had seen
  std::FILE* stream_ = nullptr;
};

// Loads the game file as umi loads it; null when the loader refuses it. A refusal ends the
// loader's run with the game file open (a program that ends closes it), so what the run left
// open is closed here.
std::shared_ptr<const umi::Program> load_or_refuse(std::string_view game_bytes) {
  umvir_fuzz::MemoryFile file(game_bytes);
  std::shared_ptr<const umi::Program> program;
  const umvir_fuzz::OpenFiles open_files;
  if (!run_guarded([&] { program = umi::load_program(file.path().c_str()); }).ended) return program;
  return nullptr;
}

// The size of the position the game would save now.
std::size_t position_size(const umi::Game& game) {
  const umi::Program& program = game.code();
  return 4 + 4 * static_cast<std::size_t>(program.nglobals()) + 2 +
         game.objects.count() * (2 + 4 * static_cast<std::size_t>(program.nprops()));
}

// Saves the position with save_position into the scratch FIFO (written in place, so that no
// file is made) and returns the bytes; none when they would not fit the pipe. A save that
// fails there is a fault: the FIFO always takes the bytes.
std::optional<std::string> saved_bytes(umi::Game& game, Printed& printed) {
  if (position_size(game) > pipe_bytes) return std::nullopt;
  const std::string& fifo = scratch().fifo();
  // Open for reading first, without waiting: the save's open for writing then finds a reader.
  int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) std::abort();
  if (::fcntl(fd, F_SETPIPE_SZ, static_cast<int>(pipe_bytes)) < static_cast<int>(position_size(game))) {
    ::close(fd);
    return std::nullopt;
  }
  std::size_t before = printed.text.size();
  typing(game, fifo + "\n", [&] { umi::save_position(game); });
  std::string bytes;
  char chunk[1 << 14];
  ssize_t n;
  while ((n = ::read(fd, chunk, sizeof chunk)) > 0) bytes.append(chunk, static_cast<std::size_t>(n));
  ::close(fd);
  std::string_view said = std::string_view(printed.text).substr(before);
  if (said.find("Can't create file.") != std::string_view::npos) property_failed("a save into a FIFO fails");
  if (bytes.size() != position_size(game)) property_failed("a save writes the position's whole length");
  return bytes;
}

// The bytes of a position to restore, as a file of some kind with a name for the prompt.
class PositionFile {
 public:
  PositionFile(std::string_view bytes, bool through_pipe) {
    int ends[2];
    if (through_pipe && bytes.size() <= pipe_bytes && ::pipe2(ends, O_CLOEXEC) == 0) {
      if (::fcntl(ends[1], F_SETPIPE_SZ, static_cast<int>(pipe_bytes)) >= static_cast<int>(bytes.size()) &&
          write_all(ends[1], bytes)) {
        ::close(ends[1]);
        pipe_ = ends[0];
        // The pipe's read end opened again by name; with the write end closed, reading it ends
        // where the bytes end.
        path_ = "/proc/self/fd/" + std::to_string(pipe_);
        return;
      }
      ::close(ends[0]);
      ::close(ends[1]);
    }
    file_ = std::make_unique<umvir_fuzz::MemoryFile>(bytes);
    path_ = file_->path();
  }
  PositionFile(const PositionFile&) = delete;
  PositionFile& operator=(const PositionFile&) = delete;
  ~PositionFile() {
    if (pipe_ >= 0) ::close(pipe_);
  }
  const std::string& path() const { return path_; }

 private:
  static bool write_all(int fd, std::string_view bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
      ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

  std::unique_ptr<umvir_fuzz::MemoryFile> file_;
  int pipe_ = -1;
  std::string path_;
};

std::uint16_t word_at(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8);
}

// The defined form of an accepted position (see the top of the file): what a save of it gives.
std::string defined_form(const umi::Program& program, std::string_view position) {
  std::string form(position);
  const std::size_t header = 4 + 4 * static_cast<std::size_t>(program.nglobals()) + 2;
  const std::uint16_t count = word_at(position, header - 2);
  auto settle = [&](std::size_t at, const std::vector<std::int16_t>& types) {
    for (std::size_t i = 0; i < types.size(); ++i, at += 4) {
      if (types[i] == umi::OBJECT && word_at(position, at) >= count) form[at] = form[at + 1] = '\xff';
      form[at + 2] = form[at + 3] = '\0';
    }
  };
  settle(4, program.globaltypes);
  for (std::size_t k = 0, record = header; k < count; ++k, record += 2 + 4 * program.proptypes.size())
    settle(record + 2, program.proptypes);
  return form;
}

// Where two byte strings first differ, for a failure's report.
std::string first_difference(std::string_view a, std::string_view b) {
  std::size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  std::ostringstream text;
  text << "lengths " << a.size() << " and " << b.size() << ", first difference at byte " << at;
  return text.str();
}

// Restores the position by a direct call and checks the properties; the game is left as the
// restore left it.
void restore_and_check(umi::Game& game, Printed& printed, std::string_view position, bool through_pipe) {
  std::optional<std::string> before = saved_bytes(game, printed);
  const std::string name_before = game.savename;
  PositionFile file(position, through_pipe);
  std::size_t mark = printed.text.size();
  int restored = 0;
  typing(game, file.path() + "\n", [&] { restored = umi::restore_position(game); });
  const std::string said = printed.text.substr(mark);
  const std::string name_after = game.savename;
  std::optional<std::string> after = saved_bytes(game, printed);
  // The prompt, then the message or nothing: the space that ends the prompt reaches the
  // console's hook only with the next word, so the space is not compared.
  const std::string prompt = "File name? [" + name_before + "]";
  std::string_view message;
  if (said.compare(0, prompt.size(), prompt) == 0) message = std::string_view(said).substr(prompt.size());
  else property_failed("a restore asks for the file name", said);
  if (message.starts_with(' ')) message.remove_prefix(1);
  if (restored == 0) {
    if (message != refused_message) property_failed("a refusal prints its message alone", said);
    if (name_after != name_before) property_failed("a refusal keeps the save name");
    if (before && after && *before != *after)
      property_failed("a refused position changes nothing", first_difference(*before, *after));
    return;
  }
  if (!message.empty()) property_failed("an accepted position prints nothing after the prompt", said);
  if (name_after != file.path()) property_failed("an accepted position's file becomes the save name");
  if (!after) return;
  std::string form = defined_form(game.code(), position);
  if (*after != form) property_failed("an accepted position saves again to the same bytes", first_difference(form, *after));
}

// Plays the lines (TypedLines) one command at a time while the game goes on, under the step
// budget. The input ending at a prompt, the budget running out or a fatal error of the game
// ends the run.
void play_on(umi::Game& game, const Printed& printed, std::string_view lines, std::vector<std::string> answers = {}) {
  TypedLines typed(lines, printed, std::move(answers));
  struct Detach {
    umi::Game& game;
    ~Detach() { game.console.set_input(nullptr); }
  } detach{game};
  game.console.set_input(typed.stream());
  game.steps_left = step_budget;
  for (int i = 0; i < max_typed_lines && !game.gameover; ++i) umi::match_command(game);
}

// The fixed commands and at most max_typed_lines lines of the typed part, each ended.
std::string lines_to_type(std::string_view fixed, std::string_view typed) {
  std::string lines(fixed);
  int count = 0;
  for (char c : lines) count += c == '\n';
  while (!typed.empty() && count < max_typed_lines) {
    std::size_t end = typed.find('\n');
    std::string_view line = typed.substr(0, end);
    lines.append(line).push_back('\n');
    ++count;
    typed = end == std::string_view::npos ? std::string_view() : typed.substr(end + 1);
  }
  return lines;
}

// The source tree: SRC when it is set (run.sh sets it), else the folder two above the one this
// program is in (build-fuzz/fuzz/).
std::string source_tree() {
  if (const char* src = std::getenv("SRC"); src != nullptr && *src != '\0') return src;
  char exe[4096];
  ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) std::abort();
  std::string path(exe, static_cast<std::size_t>(n));
  for (int up = 0; up < 3; ++up) path.erase(path.rfind('/'));
  return path;
}

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stdout, "restore harness: cannot read %s (set SRC to the source tree)\n", path.c_str());
    std::abort();
  }
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The lighthouse example compiled in this process and loaded as umi loads it.
std::shared_ptr<const umi::Program> compile_lighthouse() {
  const std::string src = source_tree();
  const std::string main_path = src + "/examples/lighthouse.s";
  const std::string game_path = scratch().dir() + "/lighthouse";
  std::shared_ptr<const umi::Program> program;
  umvir_fuzz::Ending ending = run_guarded([&] {
    IncludeSettings settings{main_path, {src + "/examples"}, src + "/lib"};
    if (compile_game(file_text(main_path), game_path, stderr, settings) != 0) return;
    program = umi::load_program(game_path.c_str());
  });
  ::unlink(game_path.c_str());
  if (ending.ended || program == nullptr) {
    std::fprintf(stdout, "restore harness: the lighthouse does not compile:\n%s", umvir_fuzz::take_messages().c_str());
    std::abort();
  }
  return program;
}

// The lighthouse states that positions are restored into, made once.
struct Lighthouse {
  std::vector<umi::Game> states;
  Printed printed;  // what the states printed while they were made (their hooks still point here)
};

const std::string lighthouse_walk_up = "keeper, hello\ntake lantern\nup\n";
const std::string lighthouse_walk_on = "turn dial to 3\nset dial to 7\nopen heavy trapdoor\nup\n";
const std::string lighthouse_fixed = "look\ninventory\ndown\nup\ntake lantern\n";

Lighthouse& lighthouse() {
  static Lighthouse* made = [] {
    auto* house = new Lighthouse;
    umi::Game game(compile_lighthouse());
    print_into(game, house->printed);
    game.random.state = 1;
    umvir_fuzz::Ending ending = run_guarded([&] {
      umi::start_game(game);
      house->states.push_back(game);
      typing(game, lighthouse_walk_up, [&] {
        for (int i = 0; i < 3; ++i) umi::match_command(game);
      });
      house->states.push_back(game);
      std::optional<std::string> second = saved_bytes(game, house->printed);
      typing(game, lighthouse_walk_on, [&] {
        for (int i = 0; i < 4; ++i) umi::match_command(game);
      });
      house->states.push_back(game);
      if (!second) std::abort();
      PositionFile file(*second, false);
      const std::size_t mark = house->printed.text.size();
      typing(game, "restore\n" + file.path() + "\n", [&] { umi::match_command(game); });
      if (house->printed.text.find(refused_message, mark) != std::string::npos)
        property_failed("the lighthouse's own save is refused by its restore command");
      typing(game, lighthouse_walk_on, [&] {
        for (int i = 0; i < 4; ++i) umi::match_command(game);
      });
      house->states.push_back(game);
    });
    if (ending.ended || house->states.size() != 4 || game.gameover) {
      std::fprintf(stdout, "restore harness: the lighthouse walk failed:\n%s", house->printed.text.c_str());
      std::abort();
    }
    return house;
  }();
  return *made;
}

void fuzz_lighthouse(unsigned mode, std::string_view rest) {
  const auto parts = umvir_fuzz::split_input(rest, lines_separator);
  const std::string_view position = parts.first, typed = parts.second;
  Lighthouse& house = lighthouse();
  umi::Game game = house.states[(mode >> 1) & 3];
  Printed printed;
  print_into(game, printed);
  const bool through_pipe = mode & 8;
  umvir_fuzz::Ending ending = run_guarded([&] {
    if (mode & 16) {
      PositionFile file(position, through_pipe);
      play_on(game, printed, lines_to_type("restore\n" + file.path() + "\n" + lighthouse_fixed, typed), {file.path()});
    } else {
      restore_and_check(game, printed, position, through_pipe);
      play_on(game, printed, lines_to_type(lighthouse_fixed, typed));
    }
  });
  (void)ending;
}

void fuzz_described_game(unsigned mode, std::string_view rest) {
  const auto [game_bytes, tail] = umvir_fuzz::split_input(rest, position_separator);
  const auto parts = umvir_fuzz::split_input(tail, lines_separator);
  const std::string_view position = parts.first, typed = parts.second;
  std::shared_ptr<const umi::Program> program = load_or_refuse(game_bytes);
  if (program == nullptr) return;
  umi::Game game(program);
  Printed printed;
  print_into(game, printed);
  game.random.state = 1;
  // The init method may ask questions too; it reads no line, so any question ends the run.
  TypedLines none("", printed, {});
  game.console.set_input(none.stream());
  game.steps_left = init_budget;
  bool started = !run_guarded([&] { umi::start_game(game); }).ended;
  game.console.set_input(nullptr);
  if (!started) return;
  const bool through_pipe = mode & 8;
  umvir_fuzz::Ending ending = run_guarded([&] {
    // The game's own position first, in a copy: a save is always accepted back.
    if (std::optional<std::string> own = saved_bytes(game, printed)) {
      umi::Game copy = game;
      Printed copy_printed;
      print_into(copy, copy_printed);
      restore_and_check(copy, copy_printed, *own, through_pipe);
      if (copy_printed.text.find(refused_message) != std::string::npos) property_failed("a saved position is refused back");
    }
    restore_and_check(game, printed, position, through_pipe);
    play_on(game, printed, lines_to_type("look\ninventory\n", typed));
  });
  (void)ending;
}

// Removes what a save typed in play left in the scratch folder.
void clear_saved() { ::unlink((scratch().dir() + "/saved").c_str()); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A save into the FIFO whose reader has gone must fail, not end the process.
  std::signal(SIGPIPE, SIG_IGN);
  (void)lighthouse();
  umvir_fuzz::take_messages();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  const unsigned mode = data[0];
  if (mode & 1)
    fuzz_described_game(mode, input);
  else
    fuzz_lighthouse(mode, input);
  clear_saved();
  umvir_fuzz::take_messages();
  return 0;
}

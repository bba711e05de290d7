#include "interpreter/check.h"

#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "interpreter/check_file.h"
#include "interpreter/console.h"
#include "interpreter/driver.h"
#include "interpreter/game.h"
#include "interpreter/loader.h"
#include "support/checked.h"

namespace umi {

namespace {

// One run of a test: the items, where it stands in them, and what the game printed since the
// last typed line.
class CheckRun {
 public:
  CheckRun(const std::string& file, std::vector<CheckItem> items) : file_(file), items_(std::move(items)) {}

  // What the console's write hook gets.
  void take_output(std::string_view bytes) { output_.append(bytes); }

  // The input stream's read: the rest of the line being typed, or, when the game asks for a
  // new line, the checks before the next typed line and then that line.
  std::size_t read(char* buffer, std::size_t size) {
    if (typed_at_ == typed_.size()) {
      make_checks();
      if (next_ == items_.size()) finish(status());
      const CheckItem& item = items_[next_++];
      typed_line_ = item.line;
      typed_ = item.text;
      typed_ += '\n';
      typed_at_ = 0;
      output_.clear();
    }
    std::size_t n = std::min(size, typed_.size() - typed_at_);
    std::memcpy(buffer, typed_.data() + typed_at_, n);
    typed_at_ += n;
    return n;
  }

  // The game has ended of itself: the checks after the last typed line, and the first typed
  // line it never read fails.
  [[noreturn]] void game_ended() {
    make_checks();
    if (next_ < items_.size()) fail(items_[next_].line, "the game ended before this line was typed");
    finish(status());
  }

  // A fatal error (its message on standard error already): while loading, the game is refused.
  [[noreturn]] void stopped() {
    if (playing_) {
      std::printf("%s:%d: the game stopped with a run-time error: %s\n", file_.c_str(), typed_line_, fatal_message());
    } else {
      std::printf("%s: the game cannot be played: %s\n", file_.c_str(), fatal_message());
    }
    finish(2);
  }

  void start_playing() { playing_ = true; }

 private:
  // The checks from the next item up to the next typed line, on the output since the last.
  void make_checks() {
    for (; next_ < items_.size() && items_[next_].kind != CheckKind::type; ++next_) {
      if (std::optional<std::string> failure = check_failure(items_[next_], output_))
        fail(items_[next_].line, *failure);
      else
        ++passed_;
    }
  }

  void fail(int line, const std::string& what) {
    ++failed_;
    // Written by its length: a refused line or a pattern stands as it is in the file, and may
    // hold a NUL.
    std::printf("%s:%d: ", file_.c_str(), line);
    std::fwrite(what.data(), 1, what.size(), stdout);
    std::fputc('\n', stdout);
  }

  int status() const { return failed_ == 0 ? 0 : 1; }

  [[noreturn]] void finish(int status) {
    std::printf("%d passed, %d failed\n", passed_, failed_);
    std::fflush(stdout);
    end_program(status);
  }

  const std::string& file_;
  std::vector<CheckItem> items_;
  std::size_t next_ = 0;  // the item to check or type next
  std::string output_;
  std::string typed_;          // the line being typed, with its line end
  std::size_t typed_at_ = 0;   // how much of it the game has read
  int typed_line_ = 1;         // its line in the file; 1 before the first
  int passed_ = 0;
  int failed_ = 0;
  bool playing_ = false;
};

// The run that a fatal error reports on: the cleanup routine of fatal() takes no argument.
CheckRun* current_run = nullptr;

void report_fatal() { current_run->stopped(); }

ssize_t read_typed(void* run, char* buffer, std::size_t size) {
  return static_cast<ssize_t>(static_cast<CheckRun*>(run)->read(buffer, size));
}

// The whole file, or false with errno set.
bool read_file(const char* name, std::string& text) {
  std::FILE* in = std::fopen(name, "rb");
  if (in == nullptr) return false;
  char buffer[1 << 14];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) text.append(buffer, n);
  bool ok = !std::ferror(in);
  int error = errno;
  std::fclose(in);
  errno = error;
  return ok;
}

}  // namespace

int run_check(const PlayOptions& options) {
  std::string text;
  if (!read_file(options.check.c_str(), text)) {
    std::printf("%s: cannot read the test file: %s\n0 passed, 0 failed\n", options.check.c_str(), std::strerror(errno));
    return 2;
  }
  CheckRun run(options.check, parse_check_file(text));
  current_run = &run;
  set_fatal_cleanup(report_fatal);
  Game game(load_program(options.game.c_str()));
  run.start_playing();
  game.random.state = options.seed;
  // No wrapping and no MORE pause: each line is checked as the game printed it.
  game.console.set_page(0, 0);
  // A transcript keeps the test's play, shown and typed, for a look at what the checks saw.
  if (!options.transcript.empty() && !game.console.transcript().start(options.transcript)) {
    std::printf("%s: cannot open the transcript file %s\n0 passed, 0 failed\n", options.check.c_str(),
                options.transcript.c_str());
    set_fatal_cleanup(nullptr);
    return 2;
  }
  ConsoleIo io;
  io.write = [&run](std::string_view bytes) { run.take_output(bytes); };
  io.hold = true;
  game.console.set_io(std::move(io));
  cookie_io_functions_t typed_lines{read_typed, nullptr, nullptr, nullptr};
  std::FILE* input = fopencookie(&run, "r", typed_lines);
  if (input == nullptr) fatal("ERROR - Can't open the test file's input: %s", std::strerror(errno));
  game.console.set_input(input);
  play_game(game);
  game.console.flush();
  run.game_ended();
}

}  // namespace umi

// The listing of things too large for a golden case: a string far longer than any the compiler
// writes (over 10240 bytes) is listed whole, without overflow; and a compiled game
// file cut at every one of its lengths lists whole lines only, then the failed read.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "disassembler/dump.h"
#include "format/decoder.h"
#include "tests/support/game_file.h"

TEST(Dump, ListsStringLongerThanTextBuffer) {
  std::string text(20000, 'a');
  text[15000] = '\n';
  gamefile::GameFile game;
  game.strings = {text};
  const umvir_test::GameFileOnDisk file(game);
  std::FILE* listing = std::tmpfile();
  ASSERT_NE(listing, nullptr);
  dump_game(file.path().c_str(), listing);
  std::rewind(listing);
  std::string got;
  for (int c; (c = std::fgetc(listing)) != EOF;) got += static_cast<char>(c);
  std::fclose(listing);
  std::string expected_line = "\"" + std::string(15000, 'a') + "*" + std::string(4999, 'a') + "\"\n";
  EXPECT_EQ(got.substr(0, got.find("\n\n") + 2), "1 strings\n\n");
  EXPECT_NE(got.find(expected_line), std::string::npos);
  EXPECT_NE(got.find("Select addressee method = -1\n\n"), std::string::npos);
}

namespace {

namespace fs = std::filesystem;
using gamefile::Count;

struct ProgramRun {
  std::string out;
  std::string err;
  int status = -1;
};

std::string read_whole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs one of the kit's programs in dir with its standard output and error kept apart.
ProgramRun run_program(const fs::path& dir, const char* program, const char* argument) {
  std::string path = std::string(UMVIR_BIN_DIR "/") + program;
  fs::path out = dir / "stdout", err = dir / "stderr";
  pid_t pid = fork();
  if (pid == 0) {
    int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out_fd < 0 || err_fd < 0 || chdir(dir.c_str()) != 0) _exit(126);
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    execl(path.c_str(), path.c_str(), argument, static_cast<char*>(nullptr));
    _exit(127);
  }
  ProgramRun run;
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
  run.out = read_whole(out);
  run.err = read_whole(err);
  return run;
}

// One read the listing makes of a sound game file, with the number of listing lines that are
// wholly known (every field they show read) before it. A file that ends inside this read must
// list exactly those lines and then fail with this read's size.
struct Read {
  std::size_t offset;
  std::size_t size;
  std::size_t lines_before;
};

// Follows a game file through the decoder's items, in file order (words read one by one, as
// the listing reads them), and notes every read they cost and how many lines each section adds
// to the listing. It knows nothing of the lines' text, only their count.
class ReadWalk final : public gamefile::Visitor {
 public:
  explicit ReadWalk(const std::string& path) {
    block(4);  // magic
    gamefile::decode_game(path.c_str(), *this, gamefile::Runs::by_word);
  }
  const std::vector<Read>& reads() const { return reads_; }
  std::size_t end() const { return at_; }
  std::size_t lines() const { return lines_; }

  void count(Count what, std::int16_t n) override {
    block(2);
    counts_[static_cast<std::size_t>(what)] = n;
    switch (what) {
      // A list of one line per item between a two-line header and an empty line.
      case Count::strings: case Count::globals: case Count::properties: case Count::vocabulary:
      case Count::classes: case Count::methods:  // the methods' header; no empty line
      case Count::arguments: case Count::locals:  // an empty line only after some
        lines(2);
        break;
      default: break;
    }
  }
  void end(Count what) override {
    switch (what) {
      case Count::strings: case Count::globals: case Count::properties: case Count::vocabulary:
      case Count::classes:
      case Count::phrases:       // a class's line
      case Count::instructions:  // the empty line after a method
        lines(1);
        break;
      case Count::arguments: case Count::locals:
        if (counts_[static_cast<std::size_t>(what)] != 0) lines(1);
        break;
      case Count::patterns:  // "Verbs:" and the patterns' line, when there are any
        if (counts_[static_cast<std::size_t>(what)] != 0) lines(2);
        break;
      default: break;
    }
  }
  void string(std::string_view text) override { text_item(text); }
  void word(std::string_view text) override { text_item(text); }
  void type(Count, std::int16_t) override {
    block(2);
    lines(1);
  }
  void phrase_word(Count, std::int16_t) override { block(2); }
  void init_method(std::int16_t) override { header_word(); }
  void select_method(std::int16_t) override { header_word(); }
  void method_type(std::int16_t) override { header_word(); }
  void message(std::int16_t) override { header_word(); }
  void argument(std::int16_t, std::int16_t) override {
    block(2);
    block(2);
    lines(1);
  }
  void code(std::span<const Instruction> code) override {
    block(4 * code.size());
    lines(code.size());
  }

 private:
  void block(std::size_t size) {
    if (size > 0) reads_.push_back({at_, size, lines_});  // an empty read cannot fail
    at_ += size;
  }
  void lines(std::size_t n) { lines_ += n; }
  void text_item(std::string_view text) {
    block(text.size());
    lines(1);
  }
  // A word shown on a two-line entry of its own.
  void header_word() {
    block(2);
    lines(2);
  }

  std::vector<Read> reads_;
  std::size_t at_ = 0;
  std::size_t lines_ = 0;
  std::array<std::int16_t, static_cast<std::size_t>(Count::instructions) + 1> counts_{};  // the last of each kind
};

// The first n lines of a listing.
std::string first_lines(const std::string& listing, std::size_t n) {
  std::size_t end = 0;
  for (; n > 0; --n) end = listing.find('\n', end) + 1;
  return listing.substr(0, end);
}

// A small game with every kind of line: strings, globals, a property, classes of several
// phrases, a method with arguments, locals, verb patterns and code, and a selector with a
// message.
constexpr const char* small_game = R"(property string name
int count
class thing { {brass key} {key} {small brass key} }
class box { {box} {wooden box} }
method int near "You can't see that.\n" { return 1 }
method take object t near int n verbs { {take t} {pick up t n} } {
  int k string s
  k = n + 1
  s = "Taken.\n"
  print s
}
method init { object o o = create thing count = 2 }
)";

}  // namespace

// Every cut of a compiled game file lists the whole lines it has read all the fields of, then
// the message of the read that failed, and nothing else.
TEST(Dump, EveryCutListsWholeLinesThenTheFailedRead) {
  fs::path dir = fs::temp_directory_path() / ("umvir-cuts-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "small.s", std::ios::binary) << small_game;
  ASSERT_EQ(run_program(dir, "umc", "small").status, 0);
  std::string game = read_whole(dir / "small");
  ProgramRun full = run_program(dir, "umd", "small");
  ASSERT_EQ(full.status, 0);
  ASSERT_EQ(full.err, "");

  // The walk must agree with the whole listing before it can tell where a cut one stops.
  ReadWalk walk((dir / "small").string());
  ASSERT_EQ(walk.end(), game.size());
  ASSERT_EQ(walk.lines(), static_cast<std::size_t>(std::count(full.out.begin(), full.out.end(), '\n')));
  ASSERT_EQ(full.out.back(), '\n');

  std::size_t next = 0;  // the first read that reaches past the cut
  for (std::size_t length = 0; length < game.size(); ++length) {
    SCOPED_TRACE("cut after " + std::to_string(length) + " bytes");
    while (walk.reads()[next].offset + walk.reads()[next].size <= length) ++next;
    const Read& failed = walk.reads()[next];
    std::ofstream(dir / "cut", std::ios::binary | std::ios::trunc) << game.substr(0, length);
    ProgramRun cut = run_program(dir, "umd", "cut");
    EXPECT_EQ(cut.status, 1);
    EXPECT_EQ(cut.err, "ERROR - Can't read " + std::to_string(failed.size) + " bytes from file\n");
    EXPECT_TRUE(cut.out.empty() || cut.out.back() == '\n') << cut.out;
    EXPECT_EQ(full.out.compare(0, cut.out.size(), cut.out), 0) << cut.out;
    EXPECT_EQ(cut.out, first_lines(full.out, failed.lines_before));
  }
  fs::remove_all(dir);
}

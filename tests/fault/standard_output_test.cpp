// Output that cannot be taken: a pipe whose reader has gone, and a full device. A program
// writing its standard output to a pipe nobody reads ends by SIGPIPE at its default action, as
// Unix filters do (not by a crash, not by hanging, not with a message of its own); output to a
// full device is lost without a word and the game goes on unseen. A transcript whose reader
// has gone is a failed write of the transcript's own: it stops, and the game goes on.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "tests/fault/run_program.h"

namespace fs = std::filesystem;
using namespace umvir_fault;

namespace {

const fs::path bin = UMVIR_BIN_DIR;

// A scratch directory holding the lighthouse example, compiled.
fs::path lighthouse_dir(const std::string& name) {
  fs::path dir = scratch_dir(name);
  write_file(dir / "lighthouse.s", read_file(fs::path(UMVIR_SOURCE_DIR) / "examples/lighthouse.s"));
  Outcome made = run_program({bin / "umc", {"lighthouse"}, dir, "", {}});
  EXPECT_EQ(made.status, 0) << made.out << made.err;
  return dir;
}

std::string repeated(const std::string& line, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += line;
  return text;
}

// Each program started with its standard output a pipe whose read end is already closed: the
// first write raises SIGPIPE whatever the timing.
TEST(BrokenPipe, ReaderGoneBeforeTheProgramStarts) {
  fs::path dir = lighthouse_dir("gone-reader");
  struct Case {
    const char* program;
    std::vector<std::string> args;
  } cases[] = {{"umi", {"--seed", "1", "lighthouse"}}, {"umd", {"lighthouse"}}, {"umc", {"lighthouse"}}};
  for (const Case& c : cases) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);
    Outcome run = run_program({bin / c.program, c.args, dir, "look\n", {}, ends[1]});
    ::close(ends[1]);
    EXPECT_FALSE(run.timed_out) << c.program;
    EXPECT_FALSE(run.exited) << c.program << " exited with status " << run.status << "\n" << run.err;
    EXPECT_EQ(run.signal, SIGPIPE) << c.program << "\n" << run.err;
    EXPECT_EQ(run.err, "") << c.program;
  }
  fs::remove_all(dir);
}

// umi | head -1: the reader takes the first line and goes. The game prints far more than the
// pipe and the program's own buffer hold together, so it cannot have written everything before
// the reader goes, and must end by SIGPIPE however the two are timed.
TEST(BrokenPipe, ReaderTakesOneLineAndGoes) {
  fs::path dir = lighthouse_dir("one-line");
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  std::string first_line;
  std::thread reader([&] {
    char byte;
    while (::read(ends[0], &byte, 1) == 1 && byte != '\n') first_line += byte;
    ::close(ends[0]);
  });
  Outcome run = run_program({bin / "umi", {"--seed", "1", "lighthouse"}, dir, repeated("look\n", 10000), {}, ends[1]});
  ::close(ends[1]);
  reader.join();
  EXPECT_EQ(first_line, "THE LIGHTHOUSE");
  EXPECT_FALSE(run.timed_out);
  EXPECT_FALSE(run.exited) << "exited with status " << run.status << "\n" << run.err;
  EXPECT_EQ(run.signal, SIGPIPE) << run.err;
  fs::remove_all(dir);
}

// Standard output on /dev/full: nothing shown gets anywhere, and the game still plays to the
// end of its input, saving as asked.
TEST(FullStandardOutput, GameGoesOnUnseen) {
  fs::path dir = lighthouse_dir("full-output");
  int full = ::open("/dev/full", O_WRONLY);
  if (full < 0) GTEST_SKIP() << "no /dev/full here";
  std::string input = repeated("look\n", 2000) + "save\nmine\n";
  Outcome played = run_program({bin / "umi", {"--seed", "1", "lighthouse"}, dir, input, {}, full});
  ::close(full);
  EXPECT_TRUE(played.exited && played.status == 0) << played.status << " " << played.signal << "\n" << played.err;
  EXPECT_EQ(played.err, "");
  // The same play with its output kept saves the same position.
  fs::path other = lighthouse_dir("full-output-seen");
  Outcome seen = run_program({bin / "umi", {"--seed", "1", "lighthouse"}, other, input, {}});
  EXPECT_EQ(seen.status, 0);
  EXPECT_TRUE(fs::exists(dir / "mine"));
  EXPECT_EQ(read_file(dir / "mine"), read_file(other / "mine"));
  fs::remove_all(dir);
  fs::remove_all(other);
}

// A transcript on a FIFO whose reader takes one byte and goes. The play writes far more than
// the FIFO holds, so the reader is gone before the transcript is complete, however the two are
// timed: the transcript stops with its message, and the game plays to the end of its input as
// it does with no transcript.
TEST(BrokenPipe, TranscriptReaderGoes) {
  fs::path dir = lighthouse_dir("transcript-reader");
  ASSERT_EQ(::mkfifo((dir / "t.fifo").c_str(), 0644), 0);
  std::thread reader([&] {
    int fd = ::open((dir / "t.fifo").c_str(), O_RDONLY);
    char byte;
    EXPECT_EQ(::read(fd, &byte, 1), 1);
    ::close(fd);
  });
  std::string input = repeated("look\n", 10000);
  Outcome run = run_program({bin / "umi", {"--seed", "1", "--transcript", "t.fifo", "lighthouse"}, dir, input, {}});
  reader.join();
  Outcome plain = run_program({bin / "umi", {"--seed", "1", "lighthouse"}, dir, input, {}});
  EXPECT_FALSE(run.timed_out);
  EXPECT_TRUE(run.exited && run.status == 0) << run.status << " " << run.signal;
  EXPECT_EQ(run.err, "ERROR - Can't write transcript file t.fifo; the transcript is stopped\n");
  EXPECT_TRUE(run.out == plain.out) << "the game did not play on to the end";
  fs::remove_all(dir);
}

}  // namespace

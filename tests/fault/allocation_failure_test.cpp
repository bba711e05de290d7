// Allocation failure at every allocation in turn. Each scenario runs once as it is (the
// reference run), then again for n = 1, 2, ... with the n-th allocation failing, until a run
// reaches its end with no failure injected. A run with a failure must end by exit, with status
// 1 and exactly "ERROR - Can't allocate N bytes of memory" on standard error, N the size that
// was refused (unless the refusal is one the program gets round, in which case the run is the
// reference run again). Its standard output is a beginning of the reference run's, and it
// leaves no file that the reference run does not leave or that was not there before: each file
// holds its earlier bytes or its final ones (a stream, such as a transcript, a beginning of
// its final ones), so no game file or saved position is partly written.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/fault/run_program.h"

namespace fs = std::filesystem;
using namespace umvir_fault;

namespace {

struct Scenario {
  const char* name;
  const char* program;
  std::vector<std::string> args;
  std::string input;
  std::map<std::string, std::string> files;  // laid in the directory before each run
  std::set<std::string> streams;             // files that may hold a beginning of their final bytes
  int status = 0;                            // the reference run's exit status
  // umi --check: once the check run has started, a failure is told in the report on standard
  // output, and the status is 2.
  bool check_report = false;
};

std::string repository_file(const char* path) { return read_file(fs::path(UMVIR_SOURCE_DIR) / path); }

// The world of the save cases, its game file made by the release umc.
std::string world_game() {
  fs::path dir = scratch_dir("world");
  write_file(dir / "world.s", repository_file("tests/cases/save/world.s"));
  Outcome made = run_program({fs::path(UMVIR_BIN_DIR) / "umc", {"world"}, dir, "", {}});
  EXPECT_EQ(made.status, 0) << made.out << made.err;
  std::string bytes = read_file(dir / "world");
  fs::remove_all(dir);
  return bytes;
}

void run_every_failure(const Scenario& s) {
#ifndef UMVIR_FAILING_ALLOC_DIR
  (void)s;
  GTEST_SKIP() << "the sanitizer build keeps its own allocator";
#else
  auto starts_with = [](const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
  };
  fs::path program = fs::path(UMVIR_FAILING_ALLOC_DIR) / s.program;
  fs::path dir = scratch_dir(s.name);
  fs::path report = dir.string() + ".report";
  auto lay = [&] {
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const auto& [name, bytes] : s.files) write_file(dir / name, bytes);
  };
  lay();
  Outcome reference = run_program({program, s.args, dir, s.input, {}});
  ASSERT_TRUE(reference.exited && reference.status == s.status) << s.name << ": " << reference.out << reference.err;
  auto final_files = files_in(dir);
  std::map<std::string, std::string> finals(final_files.begin(), final_files.end());

  int failures = 0;
  for (unsigned long n = 1;; ++n) {
    ASSERT_LT(n, 100000u) << s.name << ": the runs never got to the end";
    lay();
    fs::remove(report);
    Outcome run = run_program({program, s.args, dir, s.input,
                               {{"UMVIR_FAIL_ALLOC", std::to_string(n)}, {"UMVIR_FAIL_ALLOC_REPORT", report.string()}}});
    std::string where = std::string(s.name) + ", allocation " + std::to_string(n);
    ASSERT_FALSE(run.timed_out) << where << ": did not end";
    ASSERT_TRUE(run.exited) << where << ": ended by signal " << run.signal << "\n" << run.err;
    if (!fs::exists(report)) {
      // No allocation was left to fail: the run is the reference run.
      EXPECT_EQ(run.status, s.status) << where;
      EXPECT_EQ(run.out, reference.out) << where;
      EXPECT_EQ(files_in(dir), final_files) << where;
      std::printf("%s: %lu allocations, %d of them fail the run\n", s.name, n - 1, failures);
      break;
    }
    bool recovered = run.status == s.status && run.out == reference.out && run.err == reference.err && files_in(dir) == final_files;
    if (!recovered) {
      ++failures;
      std::string message = "ERROR - Can't allocate " + read_file(report) + " bytes of memory\n";
      EXPECT_EQ(run.err, message) << where;
      if (s.check_report && run.status == 2) {
        EXPECT_NE(run.out.find(": " + message), std::string::npos) << where << ": the report\n" << run.out;
      } else {
        // Before a check run has started, a failure ends umi as in play.
        EXPECT_EQ(run.status, 1) << where << "\n" << run.err;
        EXPECT_TRUE(starts_with(reference.out, run.out)) << where << ": standard output\n" << run.out;
      }
      for (const auto& [name, bytes] : files_in(dir)) {
        auto earlier = s.files.find(name);
        auto last = finals.find(name);
        bool whole = (earlier != s.files.end() && earlier->second == bytes) || (last != finals.end() && last->second == bytes);
        bool begun = s.streams.count(name) != 0 && last != finals.end() && starts_with(last->second, bytes);
        EXPECT_TRUE(whole || begun) << where << ": " << name << " holds neither its earlier nor its final bytes ("
                                    << bytes.size() << " bytes)";
      }
    }
    if (testing::Test::HasFailure()) break;
  }
  EXPECT_GT(failures, 0) << s.name << ": no allocation failed the run";
  fs::remove_all(dir);
  fs::remove(report);
#endif
}

// umc compiling a game whose source includes another file.
TEST(AllocationFailure, CompilerWithAnInclude) {
  run_every_failure({"umc",
                     "umc",
                     {"game"},
                     "",
                     {{"game.s", "// the world, and one verb more\n#include \"parts/world.s\"\n"
                                 "method look verbs { {look} } { print \"Nothing much.\\n\" }\n"},
                      {"parts/world.s", repository_file("tests/cases/save/world.s")}},
                     {}});
}

// umi playing the world: a save to a new name and one over an earlier file, a transcript
// started and stopped, an undo, and restores of a small position and of one of 102 objects.
TEST(AllocationFailure, InterpreterSavingAndRestoring) {
  std::string earlier = "an earlier position";
  run_every_failure({"umi",
                     "umi",
                     {"--seed", "1", "world"},
                     "show\nsave\nfirst\nmake\n/transcript t.txt\ngrow\nshow\nsave\nkept\n"
                     "restore\nfirst\nshow\n/transcript\nmake\n/undo\nshow\nrestore\nkept\nshow\nend\n",
                     {{"world", world_game()}, {"kept", earlier}},
                     {"t.txt"}});
}

// umc reporting errors in a source: the game file it writes is removed again.
TEST(AllocationFailure, CompilerWithErrors) {
  run_every_failure({"umc-errors",
                     "umc",
                     {"game"},
                     "",
                     {{"game.s", "property int p\n#include \"part.s\"\nmethod init { print 1 + \"two\" print nowhere }\n"},
                      {"part.s", "class thing { {thing} }\nmethod m verbs { {use thing} } { }\n"}},
                     {},
                     1});
}

// umi --check playing the lighthouse example's walkthrough to its end.
TEST(AllocationFailure, InterpreterCheckingAWalkthrough) {
  fs::path dir = scratch_dir("lighthouse");
  write_file(dir / "lighthouse.s", repository_file("examples/lighthouse.s"));
  Outcome made = run_program({fs::path(UMVIR_BIN_DIR) / "umc", {"lighthouse"}, dir, "", {}});
  ASSERT_EQ(made.status, 0) << made.out << made.err;
  std::string game = read_file(dir / "lighthouse");
  fs::remove_all(dir);
  run_every_failure({"umi-check",
                     "umi",
                     {"--check", "lighthouse.check", "lighthouse"},
                     "",
                     {{"lighthouse", game}, {"lighthouse.check", repository_file("examples/lighthouse.check")}},
                     {},
                     0,
                     true});
}

// umd listing the world.
TEST(AllocationFailure, Lister) {
  run_every_failure({"umd", "umd", {"world"}, "", {{"world", world_game()}}, {}});
}

}  // namespace

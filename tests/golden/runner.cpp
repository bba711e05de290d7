// The one table-driven runner of the golden cases: every *.case file below the cases directory
// becomes one test (one per case of a table), and so does every checked example of the guide's
// pages in the docs directory (doc_pages.h), run against the programs of one build.
//
//   golden_runner [gtest flags] BIN_DIR CASES_DIR [DOCS_DIR]
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/golden/bytes.h"
#include "support/sanitizer.h"
#include "tests/golden/case_file.h"
#include "tests/golden/doc_pages.h"
#include "tests/golden/game_code.h"
#include "tests/support/files.h"

namespace fs = std::filesystem;

namespace {

// Both paths are set in main before the tests run. They are absolute because the child changes its
// directory before it starts a program.
fs::path bin_dir;
fs::path repo_root;  // files named by "copy" sections are relative to it


using umvir_test::read_file;
using umvir_test::write_file;

// The bytes as two hex digits each, 16 to a line, so that a mismatch shows where it is.
std::string hex_of(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Without the cast a byte from 0x80 up could be negative and index outside digits.
    auto b = static_cast<unsigned char>(bytes[i]);
    out += digits[b >> 4];
    out += digits[b & 15];
    // A line ends after the 16th byte and after the last one: 17 bytes give a line of 16 and a
    // line of one.
    out += (i % 16 == 15 || i + 1 == bytes.size()) ? '\n' : ' ';
  }
  return out;
}

// What one command left behind. status is the exit status, or 128 plus the signal number when a
// signal ended it, so SIGKILL (9) shows as 137.
struct RunResult {
  std::string out, err;
  int status = -1;
  bool timed_out = false;
};

// Resource limits for the last command of a case; 0 leaves a limit as the runner has it.
struct Limits {
  long file_size = 0;  // bytes: writes past it fail, and SIGXFSZ is sent as on a real limit
  long memory = 0;     // bytes of address space
  long stack = 0;      // bytes of stack
  std::vector<int> closed;  // standard descriptors closed before the command starts
};

// Sets one resource limit in the child, both soft and hard.
void limit_resource(int resource, long bytes) {
  if (bytes <= 0) return;
  rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
  setrlimit(resource, &limit);
}

// Runs the command in dir with the given standard input; a run is stopped after 60 seconds.
// Signals start at their defaults in the child whatever the runner inherited, so a program
// that does not guard itself against SIGXFSZ is killed by it, as it would be from a shell.
RunResult run_command(const fs::path& dir, const std::vector<std::string>& words, const std::string& input,
                      const Limits& limits = {}) {
  RunResult result;
  // The streams go through files in the case's own directory. They are removed before returning,
  // so that a "files" section does not have to list them.
  fs::path in_path = dir / ".stdin", out_path = dir / ".stdout", err_path = dir / ".stderr";
  write_file(in_path, input);
  fs::path program = bin_dir / words.at(0);
  pid_t pid = fork();
  if (pid == 0) {
    // Up to execv the child leaves only by _exit, so that it does not run the exit handlers or
    // flush the buffers it shares with the runner. 127 is also what a shell reports for a command
    // it cannot find.
    if (chdir(dir.c_str()) != 0) _exit(127);
    int in = open(in_path.c_str(), O_RDONLY);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    signal(SIGXFSZ, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);
    // Limits set here bind the child alone and survive execv, so the program starts under them.
    limit_resource(RLIMIT_FSIZE, limits.file_size);
    limit_resource(RLIMIT_AS, limits.memory);
    limit_resource(RLIMIT_STACK, limits.stack);
    // This has to follow the dup2 calls, which would open the same descriptors again.
    for (int fd : limits.closed) close(fd);
    // Separate exit codes make a sanitizer report show up as a wrong status instead of passing for
    // the program's own failure.
    setenv("ASAN_OPTIONS", "exitcode=99:detect_leaks=1", 1);
    setenv("UBSAN_OPTIONS", "exitcode=98:halt_on_error=1:print_stacktrace=1", 1);
    std::vector<char*> argv;
    std::string path = program.string();
    argv.push_back(path.data());
    // argv holds bare pointers into path and args, so both must stay alive and unchanged until
    // execv.
    std::vector<std::string> args(words.begin() + 1, words.end());
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
    // Reached only when execv fails, since on success it does not return.
    _exit(127);
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int status = 0;
  for (;;) {
    // WNOHANG makes waitpid return at once while the child still runs, which lets the loop check
    // the deadline between short sleeps.
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // The killed child must still be waited for, or it would stay behind as a zombie; the call
      // also fills status for the line below the loop.
      waitpid(pid, &status, 0);
      result.timed_out = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = read_file(out_path);
  result.err = read_file(err_path);
  fs::remove(in_path);
  fs::remove(out_path);
  fs::remove(err_path);
  return result;
}

// Empty lines are dropped, so blank lines in a list section have no effect.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) lines.push_back(line);
  return lines;
}

// One golden case as a test: it lays the files, runs the commands, then compares streams, status
// and files. It holds its own copy of the case.
class GoldenCase : public testing::Test {
 public:
  GoldenCase(fs::path path, CaseFile c) : path_(std::move(path)), c_(std::move(c)) {}

  void TestBody() override {
    const CaseFile& c = c_;
    std::string error;
    // The process id keeps runners working at the same time apart, and the counter keeps the cases
    // of one runner apart.
    fs::path dir = fs::temp_directory_path() / ("umvir-case-" + std::to_string(getpid()) + "-" +
                                                 std::to_string(counter_++));
    // A directory kept by an earlier failed run may have the same name once process ids repeat.
    fs::remove_all(dir);
    fs::create_directories(dir);

    // Sections are laid in file order, so a later "file" section replaces an earlier one of the
    // same name.
    for (const CaseSection& s : c.sections) {
      if (s.kind == "file") {
        fs::create_directories((dir / s.name).parent_path());
        write_file(dir / s.name, s.content);
      } else if (s.kind == "copy") {
        // With an error code the failure becomes a test message that names the section, where the
        // other overload would throw.
        std::error_code failed;
        fs::copy_file(repo_root / s.index, dir / s.name, fs::copy_options::overwrite_existing, failed);
        ASSERT_FALSE(failed) << path_ << ":" << s.line << ": cannot copy " << s.index;
      } else if (s.kind == "link") {
        fs::create_directories((dir / s.name).parent_path());
        fs::create_symlink(s.index, dir / s.name);
      } else if (s.kind == "bytes") {
        std::string bytes;
        ASSERT_TRUE(assemble_bytes(s.content, bytes, error)) << path_ << ":" << s.line << ": " << error;
        write_file(dir / s.name, bytes);
      }
    }

    // A pass of its own, after all files are laid and before a command can change them.
    for (const CaseSection& s : c.sections) {
      if (s.kind == "same") {
        EXPECT_EQ(read_file(dir / s.name), read_file(repo_root / s.index))
            << s.name << " as laid is not " << s.index << " (" << path_.filename().string() << ":" << s.line << ")";
      }
    }

    const CaseSection* run = c.find("run");
    ASSERT_NE(run, nullptr) << path_ << ": no run section";
    std::vector<std::string> commands;
    for (std::istringstream in(run->content); !in.eof();) {
      std::string line;
      std::getline(in, line);
      if (!line.empty()) commands.push_back(line);
    }
    ASSERT_FALSE(commands.empty()) << path_ << ": empty run section";

    Limits limits;
    // A missing section gives 0, which Limits takes as no limit. stol stops at the line feed that
    // ends the content.
    auto limit_of = [&](const char* kind) {
      const CaseSection* s = c.find(kind);
      return s ? std::stol(s->content) : 0L;
    };
    limits.file_size = limit_of("filesize-limit");
    limits.memory = limit_of("memory-limit");
    limits.stack = limit_of("stack-limit");
    if (const CaseSection* closed = c.find("closed")) {
      // The order matters: a name's position is its descriptor number, so stderr gives 2.
      const std::vector<std::string> names{"stdin", "stdout", "stderr"};
      for (const std::string& name : lines_of(closed->content)) {
        auto at = std::find(names.begin(), names.end(), name);
        ASSERT_NE(at, names.end()) << path_ << ":" << closed->line << ": no standard stream \"" << name << "\"";
        limits.closed.push_back(static_cast<int>(at - names.begin()));
      }
    }
    // The directory is removed here because GTEST_SKIP returns from the test body and the cleanup
    // at the end is not reached.
    if (limits.memory > 0 && sanitized_build) {
      fs::remove_all(dir);
      GTEST_SKIP() << "the sanitizers reserve more address space than a memory limit allows";
    }

    // Overwritten by each command, so after the loop it describes the last one.
    RunResult result;
    for (std::size_t i = 0; i < commands.size(); ++i) {
      bool last = i + 1 == commands.size();
      const CaseSection* stdin_section = c.find("stdin");
      // Earlier commands get empty input and no limits, so a limit meant for the program under
      // test cannot stop a preparing step.
      result = run_command(dir, split_command(commands[i]), last && stdin_section ? stdin_section->content : "",
                           last ? limits : Limits{});
      ASSERT_FALSE(result.timed_out) << commands[i] << " did not finish";
      if (!last) {
        ASSERT_EQ(result.status, 0) << commands[i] << " failed:\n" << result.out << result.err;
      }
    }

    // A section left out means empty output is expected, so an unforeseen message on either stream
    // fails the case.
    auto expected = [&](const char* kind) {
      const CaseSection* s = c.find(kind);
      return s ? s->content : std::string();
    };
    // EXPECT lets the test go on after a mismatch, so one run shows the differences in output,
    // status and files together.
    EXPECT_EQ(result.out, expected("stdout")) << "standard output of " << commands.back();
    EXPECT_EQ(result.err, expected("stderr")) << "standard error of " << commands.back();
    const CaseSection* status = c.find("status");
    EXPECT_EQ(result.status, status ? std::stoi(status->content) : 0) << "exit status of " << commands.back();

    for (const CaseSection& s : c.sections) {
      if (s.kind == "exists") {
        for (const std::string& name : lines_of(s.content)) {
          EXPECT_TRUE(fs::exists(dir / name)) << name << " should exist";
        }
      }
      if (s.kind == "absent") {
        for (const std::string& name : lines_of(s.content)) {
          EXPECT_FALSE(fs::exists(dir / name)) << name << " should not exist";
        }
      }
      if (s.kind == "files") {
        std::vector<std::string> want = lines_of(s.content), got;
        // The iterator yields directories too: a file parts/rooms.s needs both "parts" and
        // "parts/rooms.s" in the list. Both lists are sorted because the order of iteration is
        // unspecified.
        for (const auto& entry : fs::recursive_directory_iterator(dir)) got.push_back(entry.path().lexically_relative(dir).string());
        std::sort(want.begin(), want.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, want) << "files in the scratch directory (" << path_.filename().string() << ":" << s.line << ")";
      }
      if (s.kind == "code") {
        std::string lines;
        EXPECT_TRUE(method_code((dir / s.name).string(), std::stoi(s.index), lines, error))
            << s.name << ": " << error;
        EXPECT_EQ(lines, s.content) << "code of method " << s.index << " of " << s.name << " (" << path_.filename().string()
                                    << ":" << s.line << ")";
      }
      if (s.kind == "expect-bytes") {
        // want is new for each section, because assemble_bytes appends to what the string holds.
        std::string want;
        ASSERT_TRUE(assemble_bytes(s.content, want, error)) << path_ << ":" << s.line << ": " << error;
        EXPECT_TRUE(fs::exists(dir / s.name)) << s.name << " should exist";
        std::string got = read_file(dir / s.name);
        EXPECT_EQ(hex_of(got), hex_of(want)) << "bytes of " << s.name << " (" << path_.filename().string() << ":"
                                             << s.line << ")";
      }
      if (s.kind == "listing") {
        // The listing runs without the limits and closed streams that the case sets for its last
        // command.
        RunResult listing = run_command(dir, {"umd", s.name}, "");
        EXPECT_EQ(listing.err, "") << "umd " << s.name;
        EXPECT_EQ(listing.out, s.content) << "listing of " << s.name;
      }
    }
    // After a failure the directory stays, so that the files can be looked at.
    if (HasFailure())
      std::cerr << "scratch files kept in " << dir << "\n";
    else
      fs::remove_all(dir);
  }

 private:
  fs::path path_;
  CaseFile c_;
  // Shared by all cases in the process, as each test is an object of its own.
  static inline int counter_ = 0;
};

// Registers one test for each case, in the suite and under the name given.
void register_cases(const std::string& suite, const std::string& name, const fs::path& file,
                    const std::vector<std::pair<std::string, CaseFile>>& cases) {
  for (const auto& entry : cases) {
    // A file without a "case" section has one case with an empty name and is listed under the
    // file's name alone; a table gives names such as file/case.
    std::string test_name = entry.first.empty() ? name : name + "/" + entry.first;
    const CaseFile& c = entry.second;
    // The factory runs only inside RUN_ALL_TESTS, when the caller's vectors are gone, so the
    // lambda captures file and c by value.
    testing::RegisterTest(suite.c_str(), test_name.c_str(), nullptr, nullptr, file.c_str(), 0,
                          [file, c]() -> testing::Test* { return new GoldenCase(file, c); });
  }
}

}  // namespace

int main(int argc, char** argv) {
  // This takes the gtest flags out of argv, so it must come before the arguments are counted.
  testing::InitGoogleTest(&argc, argv);
  if (argc != 3 && argc != 4) {
    std::cerr << "usage: golden_runner [gtest flags] BIN_DIR CASES_DIR [DOCS_DIR]\n";
    return 2;
  }
  bin_dir = fs::absolute(argv[1]);
  fs::path cases = fs::absolute(argv[2]);
  // The root lies two levels above the cases: /r/tests/golden gives /r. A trailing slash on
  // CASES_DIR would count as one level.
  repo_root = cases.parent_path().parent_path();
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(cases))
    if (entry.is_regular_file() && entry.path().extension() == ".case") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  // Without this a wrong directory would register no case file and could still end in success.
  if (files.empty()) {
    std::cerr << "no cases found in " << cases << "\n";
    return 2;
  }
  for (const fs::path& file : files) {
    fs::path rel = fs::relative(file, cases);
    // The directory below CASES_DIR names the suite: a/b/x.case becomes test x in suite a_b.
    std::string suite = rel.parent_path().string();
    if (suite.empty()) suite = "cases";
    for (char& ch : suite) if (ch == '/') ch = '_';
    CaseFile parsed;
    std::string error;
    // A malformed file ends the runner with status 2 before a single test has run.
    if (!parse_case(file.string(), read_file(file), parsed, error)) {
      std::cerr << file << ": " << error << "\n";
      return 2;
    }
    register_cases(suite, rel.stem().string(), file, split_cases(parsed));
  }
  if (argc == 4) {
    std::vector<fs::path> pages;
    // Only pages directly in DOCS_DIR are read, unlike the cases, which are searched for in
    // subdirectories too.
    for (const auto& entry : fs::directory_iterator(fs::absolute(argv[3])))
      if (entry.is_regular_file() && entry.path().extension() == ".md") pages.push_back(entry.path());
    std::sort(pages.begin(), pages.end());
    for (const fs::path& page : pages) {
      std::vector<std::pair<std::string, CaseFile>> examples;
      std::string error;
      if (!cases_of_page(page.string(), read_file(page), examples, error)) {
        std::cerr << page << ": " << error << "\n";
        return 2;
      }
      register_cases("docs", page.stem().string(), page, examples);
    }
  }
  return RUN_ALL_TESTS();
}

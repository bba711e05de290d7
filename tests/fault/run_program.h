// Running one of the programs in a child process for the fault-injection tests: in a scratch
// directory, with a given standard input, extra environment variables and optionally a file
// descriptor of the caller's as its standard output; the outcome tells an exit from a signal.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/files.h"

namespace umvir_fault {

struct Run {
  std::filesystem::path program;
  std::vector<std::string> args;
  std::filesystem::path dir;  // the working directory
  std::string input;          // the whole of standard input
  std::vector<std::pair<std::string, std::string>> env;
  int stdout_fd = -1;  // the caller's descriptor to use as standard output; -1 captures it
};

struct Outcome {
  bool exited = false;  // ended by exit (status), else by a signal (signal)
  int status = -1;
  int signal = 0;
  bool timed_out = false;  // killed after the time allowed
  std::string out, err;    // standard output (unless stdout_fd was given) and error
};

// Runs the program to its end, at most 30 seconds. Signals start at their default actions and
// none is blocked, as from a shell.
Outcome run_program(const Run& run);

using umvir_test::read_file;
using umvir_test::write_file;

// Every regular file below dir with its bytes, named relative to dir, sorted by name.
std::vector<std::pair<std::string, std::string>> files_in(const std::filesystem::path& dir);

// A new empty scratch directory named after the test.
std::filesystem::path scratch_dir(const std::string& name);

}  // namespace umvir_fault

// Running one command as a child process and taking the operating system's accounting of it:
// CPU time (user + system) and peak resident memory, as wait4 reports them for the finished
// child. The child's standard input, output and error are files (or /dev/null), never pipes, so
// that nothing of the parent's reading is in the figures.
//
// A forked child's peak memory counts what it shares of its parent's memory until it runs the
// command, so a parent that has grown would raise every peak. The commands are therefore
// started by a launcher: a helper process forked while the suite is still small, which starts
// each command on request and reports its accounting back through a pipe.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace bench {

struct Command {
  std::vector<std::string> argv;  // argv[0] is looked up in PATH when it has no slash
  std::string cwd;                // empty: the runner's own
  std::string input = "/dev/null";
  std::string output = "/dev/null";
  std::string errors = "/dev/null";
};

struct Usage {
  double cpu_seconds = 0;  // user + system
  long peak_kib = 0;       // ru_maxrss: the largest resident set of the child, in KiB
  bool ok = false;         // exited with status 0
  int status = 0;          // as waitpid gives it
};

class Launcher {
 public:
  Launcher() = default;
  Launcher(const Launcher&) = delete;
  Launcher& operator=(const Launcher&) = delete;
  ~Launcher();  // ends the helper

  // Forks the helper; false when it cannot, and commands are then started from this process.
  // With cpu >= 0 the helper, and so every command, is kept to that processor (when the
  // system allows it).
  bool start(int cpu = -1);

  // Runs the command to its end. A child that cannot start exits with status 127.
  Usage run(const Command& command);

  // Runs the command `times` times one after another: the CPU times are added, the peak is the
  // largest, and ok only when every run was.
  Usage run_repeated(const Command& command, int times);

 private:
  int request_ = -1;  // to the helper
  int reply_ = -1;    // from the helper
  pid_t helper_ = -1;
};

// Whether a program of that name can be started (a path, or a name found in PATH).
bool have_program(const std::string& name);

}  // namespace bench

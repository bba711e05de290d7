#include "tests/fault/run_program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace umvir_fault {

std::vector<std::pair<std::string, std::string>> files_in(const fs::path& dir) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    if (entry.is_regular_file()) files.emplace_back(entry.path().lexically_relative(dir).string(), read_file(entry.path()));
  std::sort(files.begin(), files.end());
  return files;
}

fs::path scratch_dir(const std::string& name) {
  fs::path dir = fs::temp_directory_path() / ("umvir-fault-" + std::to_string(::getpid()) + "-" + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

Outcome run_program(const Run& run) {
  Outcome outcome;
  // The streams' files lie beside the scratch directory, so that they are not among its files.
  std::string base = run.dir.string();
  fs::path in_path = base + ".stdin", out_path = base + ".stdout", err_path = base + ".stderr";
  write_file(in_path, run.input);
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(run.dir.c_str()) != 0) ::_exit(127);
    int in = ::open(in_path.c_str(), O_RDONLY);
    int out = run.stdout_fd >= 0 ? run.stdout_fd : ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) ::_exit(127);
    // Each above the standard three first: started with one of those closed, the caller may
    // have been given it for the output file, which the first dup2 would then replace.
    in = ::fcntl(in, F_DUPFD, 3);
    out = ::fcntl(out, F_DUPFD, 3);
    err = ::fcntl(err, F_DUPFD, 3);
    if (in < 0 || out < 0 || err < 0) ::_exit(127);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    // No other descriptor of the caller's goes along: a pipe's read end kept open in the child
    // would keep the pipe from ever breaking.
    for (int fd = 3; fd < 1024; ++fd) ::close(fd);
    for (int s = 1; s < NSIG; ++s) ::signal(s, SIG_DFL);
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (const auto& [name, value] : run.env) ::setenv(name.c_str(), value.c_str(), 1);
    std::vector<std::string> words{run.program.string()};
    words.insert(words.end(), run.args.begin(), run.args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) != pid) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      outcome.timed_out = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  outcome.exited = WIFEXITED(status);
  outcome.status = outcome.exited ? WEXITSTATUS(status) : -1;
  outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  if (run.stdout_fd < 0) outcome.out = read_file(out_path);
  outcome.err = read_file(err_path);
  for (const fs::path& path : {in_path, out_path, err_path}) fs::remove(path);
  return outcome;
}

}  // namespace umvir_fault

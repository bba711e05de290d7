// Child processes, their accounting and the launcher; see process.h.
#include "process.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace bench {

namespace {

// In the child: puts file at descriptor fd, or exits.
void redirect(const std::string& file, int fd, int flags) {
  // Truncating flags start an output file afresh, so it holds only this command's output; 0644
  // matters only when the file is created.
  int opened = open(file.c_str(), flags, 0644);
  if (opened < 0 || dup2(opened, fd) < 0) _exit(127);
  // If fd was closed beforehand, open can return fd itself; closing it then would undo the
  // redirection.
  if (opened != fd) close(opened);
}

// Joins whole seconds and microseconds: 1 s and 250000 us give 1.25.
double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

// Forks, runs the command in the child and waits for it.
Usage run_here(const Command& command) {
  // The pointers borrow the strings of command, which must outlive the exec; execvp needs the null
  // entry to find the end of the list.
  std::vector<char*> argv;
  for (const std::string& arg : command.argv) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  Usage usage;
  pid_t pid = fork();
  // A failed fork returns the default Usage: ok is false although status is 0, so callers must
  // test ok.
  if (pid < 0) return usage;
  if (pid == 0) {
    // The directory changes before the files are opened, so relative names of input, output and
    // errors are resolved in cwd.
    if (!command.cwd.empty() && chdir(command.cwd.c_str()) != 0) _exit(127);
    redirect(command.input, 0, O_RDONLY);
    redirect(command.output, 1, O_WRONLY | O_CREAT | O_TRUNC);
    redirect(command.errors, 2, O_WRONLY | O_CREAT | O_TRUNC);
    execvp(argv[0], argv.data());
    // Reached only when execvp fails. _exit skips the exit handlers and stdio buffers copied from
    // the parent, which would otherwise run or be flushed twice.
    _exit(127);
  }
  rusage resources{};
  int status = 0;
  // A signal can interrupt the wait, which is then repeated; any other error returns the default
  // Usage, not ok.
  while (wait4(pid, &status, 0, &resources) < 0)
    if (errno != EINTR) return usage;
  usage.cpu_seconds = seconds(resources.ru_utime) + seconds(resources.ru_stime);
  usage.peak_kib = resources.ru_maxrss;
  usage.status = status;
  // status stays in its encoded form: an exit with 127 is stored as 32512 (127 * 256). A child
  // killed by a signal is not ok either, but keeps its CPU and peak figures.
  usage.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return usage;
}

// A pipe may accept fewer bytes than offered, so the loop advances by what was taken: of 100 bytes
// with 60 written, the next call offers the last 40.
bool write_all(int fd, const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool read_all(int fd, void* data, std::size_t size) {
  char* p = static_cast<char*>(data);
  while (size > 0) {
    ssize_t n = read(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    // Zero is end of file: the other end closed before size bytes came. data may then be partly
    // filled, so callers drop it on false.
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// A request is a count of strings, then each string as its length and its bytes: the cwd,
// input, output and errors, then the arguments. The reply is the Usage as it lies in memory
// (both ends are one program).
bool send_command(int fd, const Command& command) {
  // The four fixed strings come first, in the order receive_command unpacks them; change both
  // together.
  std::vector<const std::string*> strings{&command.cwd, &command.input, &command.output, &command.errors};
  for (const std::string& arg : command.argv) strings.push_back(&arg);
  auto count = static_cast<std::uint32_t>(strings.size());
  if (!write_all(fd, &count, sizeof count)) return false;
  for (const std::string* s : strings) {
    auto size = static_cast<std::uint32_t>(s->size());
    if (!write_all(fd, &size, sizeof size) || !write_all(fd, s->data(), s->size())) return false;
  }
  return true;
}

bool receive_command(int fd, Command* command) {
  std::uint32_t count = 0;
  // The first four strings are indexed unconditionally below, so a smaller count is refused.
  if (!read_all(fd, &count, sizeof count) || count < 4) return false;
  std::vector<std::string> strings(count);
  for (std::string& s : strings) {
    std::uint32_t size = 0;
    if (!read_all(fd, &size, sizeof size)) return false;
    s.resize(size);
    if (!read_all(fd, s.data(), size)) return false;
  }
  command->cwd = strings[0];
  command->input = strings[1];
  command->output = strings[2];
  command->errors = strings[3];
  command->argv.assign(strings.begin() + 4, strings.end());
  return true;
}

// The helper's life: a command in, its accounting out, until the suite closes the pipe.
[[noreturn]] void serve(int requests, int replies) {
  Command command;
  // Every field of command is overwritten by each request, so nothing carries over from the
  // previous one. The loop also ends when a reply cannot be written.
  while (receive_command(requests, &command)) {
    Usage usage = run_here(command);
    if (!write_all(replies, &usage, sizeof usage)) break;
  }
  _exit(0);
}

}  // namespace

// Sets up one pipe each way and forks the helper, which stays in serve and never returns from
// here. The members are set only on success, so a negative helper_ means "not started" to run and
// the destructor.
bool Launcher::start(int cpu) {
  int to_helper[2], from_helper[2];
  if (pipe(to_helper) != 0) return false;
  if (pipe(from_helper) != 0) {
    close(to_helper[0]);
    close(to_helper[1]);
    return false;
  }
  pid_t pid = fork();
  if (pid < 0) {
    for (int fd : {to_helper[0], to_helper[1], from_helper[0], from_helper[1]}) close(fd);
    return false;
  }
  if (pid == 0) {
    // If the helper kept its own copy of this write end, it would never see end of file on its
    // requests and would not stop.
    close(to_helper[1]);
    close(from_helper[0]);
    // CPU_SET is valid only for indices below CPU_SETSIZE; the default of -1 skips the pinning.
    if (cpu >= 0 && cpu < CPU_SETSIZE) {
      cpu_set_t set;
      CPU_ZERO(&set);
      CPU_SET(cpu, &set);
      sched_setaffinity(0, sizeof set, &set);  // a refusal leaves the commands free to move
    }
    serve(to_helper[0], from_helper[1]);
  }
  close(to_helper[0]);
  // With this copy left open, read_all would block instead of seeing end of file if the helper
  // died.
  close(from_helper[1]);
  // Not inherited by the commands the suite starts itself, should the helper fail.
  fcntl(to_helper[1], F_SETFD, FD_CLOEXEC);
  fcntl(from_helper[0], F_SETFD, FD_CLOEXEC);
  request_ = to_helper[1];
  reply_ = from_helper[0];
  helper_ = pid;
  return true;
}

Launcher::~Launcher() {
  if (helper_ < 0) return;
  // Closing the request pipe is what ends serve, so it must come before waitpid, which would
  // otherwise wait forever.
  close(request_);
  close(reply_);
  int status;
  waitpid(helper_, &status, 0);
}

Usage Launcher::run(const Command& command) {
  if (helper_ < 0) return run_here(command);
  Usage usage;
  // Each request is answered by exactly one reply, which keeps the pipes in step. A broken
  // exchange gives a default Usage, not ok.
  if (!send_command(request_, command) || !read_all(reply_, &usage, sizeof usage)) return Usage{};
  return usage;
}

// Failed runs still add their CPU time, and status is that of the last failure. Zero times gives
// an ok total of zeros.
Usage Launcher::run_repeated(const Command& command, int times) {
  Usage total;
  total.ok = true;
  for (int i = 0; i < times; ++i) {
    Usage one = run(command);
    total.cpu_seconds += one.cpu_seconds;
    total.peak_kib = std::max(total.peak_kib, one.peak_kib);
    if (!one.ok) {
      total.ok = false;
      total.status = one.status;
    }
  }
  return total;
}

bool have_program(const std::string& name) {
  if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  std::string_view rest = path != nullptr ? path : "/usr/bin:/bin";
  while (true) {
    std::size_t colon = rest.find(':');
    // Without a further colon, substr takes all that is left. An empty entry, as in
    // "/usr/bin::/bin", means the current directory.
    std::filesystem::path dir(rest.substr(0, colon));
    if (dir.empty()) dir = ".";
    if (access((dir / name).c_str(), X_OK) == 0) return true;
    if (colon == std::string_view::npos) return false;
    rest.remove_prefix(colon + 1);
  }
}

}  // namespace bench

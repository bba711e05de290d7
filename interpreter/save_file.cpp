#include "interpreter/save_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "support/binfile.h"

namespace umi {

namespace {

// More links than this in a chain is taken for a loop, as the system itself does.
constexpr int max_links = 40;

// The directory part of path with its final slash; empty for a name in the current directory.
std::string_view directory_of(std::string_view path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
}

// Follows the symbolic links that name leads through and leaves in path the name they end at,
// which need not exist. False for a chain that does not end or a link that cannot be read.
bool follow_links(const char* name, std::string& path) {
  path = name;
  for (int links = 0;; ++links) {
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
    if (links == max_links) return false;
    char target[PATH_MAX];
    ssize_t size = ::readlink(path.c_str(), target, sizeof target);
    if (size <= 0 || static_cast<std::size_t>(size) >= sizeof target) return false;
    std::string_view to(target, static_cast<std::size_t>(size));
    if (to.front() == '/')
      path = to;
    else
      path = std::string(directory_of(path)).append(to);
  }
}

// Creates a new file with a short name of its own in directory (a prefix as directory_of gives)
// and leaves that name in temp; -1 when none can be created.
int create_temporary(std::string_view directory, std::string& temp) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = std::string(directory) + ".umvir-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST && errno != EINTR) return -1;
  }
  return -1;
}

// Flushes the directory, so that a completed rename survives a crash. Nothing is left to undo
// if this fails: the new file is in place either way.
void sync_directory(std::string_view directory) {
  std::string name = directory.empty() ? std::string(".") : std::string(directory);
  int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Writes the bytes to a new file beside path, flushes it and renames it over path. A mode of -1
// leaves the new file as created; any other is given to it first. On failure the new file is
// gone and path is untouched.
bool replace_file(const std::string& path, int mode, const unsigned char* bytes, std::size_t length) {
  std::string_view directory = directory_of(path);
  std::string temp;
  int fd = create_temporary(directory, temp);
  if (fd < 0) return false;
  // Keeping the earlier permissions is a courtesy: a file system that cannot set them still
  // takes the save.
  if (mode >= 0) ::fchmod(fd, static_cast<mode_t>(mode));
  bool ok = write_unbuffered(fd, bytes, length) == 0 && ::fsync(fd) == 0;
  if (::close(fd) != 0) ok = false;
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  sync_directory(directory);
  return true;
}

// Writes the bytes into the existing file that is not a regular file, truncating it first. A
// FIFO whose reader goes away part way fails the write like any other failure.
bool write_in_place(const std::string& path, const unsigned char* bytes, std::size_t length) {
  int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  bool ok = write_unbuffered_no_sigpipe(fd, bytes, length) == 0;
  if (::close(fd) != 0) ok = false;
  return ok;
}

}  // namespace

bool write_position_file(const char* name, const unsigned char* bytes, std::size_t length) {
  std::string path;
  if (!follow_links(name, path)) return false;
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) return replace_file(path, -1, bytes, length);
  if (!S_ISREG(info.st_mode)) return write_in_place(path, bytes, length);
  // The earlier file is replaced only if it could have been opened for writing, and the new one
  // gets its permissions. Opening it changes nothing in it.
  int probe = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (probe < 0) return false;
  bool regular = ::fstat(probe, &info) == 0 && S_ISREG(info.st_mode);
  ::close(probe);
  if (!regular) return false;
  return replace_file(path, static_cast<int>(info.st_mode & 07777), bytes, length);
}

}  // namespace umi

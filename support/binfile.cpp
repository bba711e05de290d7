#include "support/binfile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/checked.h"

namespace {

// Below 65536, so that a failed write of a whole buffer still names a 16-bit byte count.
constexpr std::size_t buffer_size = 1 << 15;

// Reads up to count bytes, retrying on interruption; returns how many arrived (0 at the end).
std::size_t read_some(int fd, unsigned char* into, std::size_t count) {
  for (;;) {
    ssize_t got = ::read(fd, into, count);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return 0;
  }
}

}  // namespace

std::size_t write_unbuffered(int fd, const void* bytes, std::size_t count) {
  const auto* from = static_cast<const unsigned char*>(bytes);
  while (count > 0) {
    ssize_t put = ::write(fd, from, count);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return count;
    from += put;
    count -= static_cast<std::size_t>(put);
  }
  return 0;
}

std::size_t write_unbuffered_no_sigpipe(int fd, const void* bytes, std::size_t count) {
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  ::sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, &previous);
  std::size_t left = write_unbuffered(fd, bytes, count);
  ::sigaction(SIGPIPE, &previous, nullptr);
  return left;
}

namespace {

void flush_pending(BinFile& file) {
  if (file.pos == 0) return;
  std::size_t left = write_unbuffered(file.fd, file.buffer.get(), file.pos);
  if (left != 0) fatal("ERROR - Can't write %zu bytes to file", left);
  file.pos = 0;
}

}  // namespace

BinFile checked_open(const char* name) {
  BinFile file;
  file.fd = ::open(name, O_RDONLY);
  // A directory opens read-only but holds no file to read.
  struct stat info {};
  if (file.fd >= 0 && (::fstat(file.fd, &info) != 0 || S_ISDIR(info.st_mode))) {
    ::close(file.fd);
    file.fd = -1;
  }
  if (file.fd < 0) fatal("ERROR - Can't open file %s", name);
  file.buffer = std::make_unique_for_overwrite<unsigned char[]>(buffer_size);
  return file;
}

BinFile checked_create(const char* name) {
  BinFile file;
  // The buffer first: running out of memory must not leave an empty or truncated file behind.
  file.buffer = std::make_unique_for_overwrite<unsigned char[]>(buffer_size);
  file.fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (file.fd < 0) fatal("ERROR - Can't create file %s", name);
  file.writing = true;
  return file;
}

void refill_and_read(BinFile& file, void* buffer, std::size_t count) {
  auto* into = static_cast<unsigned char*>(buffer);
  std::size_t wanted = count;
  while (count > 0) {
    if (file.pos == file.len) {
      file.pos = 0;
      file.len = 0;
      // Large reads bypass the buffer; small ones refill it.
      if (count >= buffer_size) {
        std::size_t got = read_some(file.fd, into, count);
        if (got == 0) fatal("ERROR - Can't read %zu bytes from file", wanted);
        into += got;
        count -= got;
        continue;
      }
      file.len = read_some(file.fd, file.buffer.get(), buffer_size);
      if (file.len == 0) fatal("ERROR - Can't read %zu bytes from file", wanted);
    }
    std::size_t take = std::min(count, file.len - file.pos);
    std::memcpy(into, file.buffer.get() + file.pos, take);
    file.pos += take;
    into += take;
    count -= take;
  }
}

void checked_write(BinFile& file, const void* buffer, std::size_t count) {
  const auto* from = static_cast<const unsigned char*>(buffer);
  if (file.pos + count > buffer_size) {
    flush_pending(file);
    if (count >= buffer_size) {
      std::size_t left = write_unbuffered(file.fd, from, count);
      if (left != 0) fatal("ERROR - Can't write %zu bytes to file", left);
      return;
    }
  }
  std::memcpy(file.buffer.get() + file.pos, from, count);
  file.pos += count;
}

void checked_write_items(BinFile& file, const void* bytes, std::size_t count, std::size_t item_size) {
  const auto* from = static_cast<const unsigned char*>(bytes);
  while (count > 0) {
    // As many whole items as fit; an item that does not fit sends the pending bytes first.
    std::size_t fit = (buffer_size - file.pos) / item_size * item_size;
    if (fit == 0) {
      flush_pending(file);
      continue;
    }
    std::size_t take = std::min(fit, count);
    std::memcpy(file.buffer.get() + file.pos, from, take);
    file.pos += take;
    from += take;
    count -= take;
  }
}

void checked_close(BinFile& file) {
  if (file.fd < 0) return;
  if (file.writing) flush_pending(file);
  int fd = file.fd;
  file.fd = -1;
  if (::close(fd) != 0 && file.writing) fatal("ERROR - Can't write %zu bytes to file", std::size_t{0});
}

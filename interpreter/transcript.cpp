#include "interpreter/transcript.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "support/binfile.h"

namespace umi {

bool Transcript::start(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  stop();
  fd_ = fd;
  path_ = path;
  return true;
}

void Transcript::stop() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
}

void Transcript::record(std::string_view bytes) {
  if (fd_ < 0) return;
  // A transcript on a FIFO whose reader has gone fails the write instead of ending the game.
  if (write_unbuffered_no_sigpipe(fd_, bytes.data(), bytes.size()) == 0) return;
  // A full disk, a file-size limit or a reader gone: the transcript cannot go on, the game can.
  std::fprintf(stderr, "ERROR - Can't write transcript file %s; the transcript is stopped\n", path_.c_str());
  stop();
}

}  // namespace umi

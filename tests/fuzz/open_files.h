// The file descriptors that one input's run leaves open, closed when the input is done.
//
// The kit's programs end at a fatal message, so a file that a routine has open at that moment
// (the game file being read, say) is closed by the end of the process. In a harness the run
// unwinds instead and the process goes on: without this, every refused input would keep a
// descriptor, until the process could open no more files.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <set>

namespace umvir_fuzz {

class OpenFiles {
 public:
  // Notes the descriptors open now.
  OpenFiles() : before_(open_now()) {}
  OpenFiles(const OpenFiles&) = delete;
  OpenFiles& operator=(const OpenFiles&) = delete;
  // Closes every descriptor opened since.
  ~OpenFiles() {
    for (int fd : open_now())
      if (!before_.contains(fd)) close(fd);
  }

 private:
  static std::set<int> open_now() {
    std::set<int> fds;
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) std::abort();
    const int own = dirfd(dir);
    while (dirent* entry = readdir(dir)) {
      if (entry->d_name[0] == '.') continue;
      int fd = std::atoi(entry->d_name);
      if (fd != own) fds.insert(fd);
    }
    closedir(dir);
    return fds;
  }

  std::set<int> before_;
};

}  // namespace umvir_fuzz

/*
 * Answers from stat and the /proc link; a failed call comes back as false or an empty string.
 */
#include "support/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>

bool is_folder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string program_folder() {
  char exe[PATH_MAX];
  // readlink writes no terminator, so one byte is held back for it.
  ssize_t length = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (length <= 0) return {};
  exe[length] = '\0';
  std::string folder = exe;
  folder.resize(folder.rfind('/') + 1);
  return folder;
}

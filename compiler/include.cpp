#include "compiler/include.h"

#include <sys/stat.h>

#include <cstdlib>

#include "support/paths.h"

namespace {

// The folder part of a path, with its final '/', or "" for a name without one.
std::string folder_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string joined(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// The path a file is known by for reading it once: its real path, or the path itself when it
// has none (it vanished, say).
std::string real_path(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return path;
  std::string result = real;
  std::free(real);
  return result;
}

// The file at path opened for reading, when it opens and is not a folder; else null.
std::FILE* open_file(const std::string& path) {
  std::FILE* stream = std::fopen(path.c_str(), "r");
  if (stream == nullptr) return nullptr;
  struct stat info {};
  if (::fstat(::fileno(stream), &info) != 0 || S_ISDIR(info.st_mode)) {
    std::fclose(stream);
    return nullptr;
  }
  return stream;
}

}  // namespace

std::string library_folder() {
  std::string bin = program_folder();
  if (bin.empty()) return {};
  for (const char* relative : {"../share/umvir/lib", "../../lib"}) {
    std::string candidate = bin + relative;
    if (is_folder(candidate)) return real_path(candidate);
  }
  return {};
}

FoundInclude find_include(const IncludeSettings& settings, const SourceName* including, const std::string& name) {
  FoundInclude found;
  auto attempt = [&](const std::string& path, const std::string& label) {
    found.stream = open_file(path);
    if (found.stream != nullptr) found.name = SourceName{path, label};
    return found.stream != nullptr;
  };
  if (!name.empty() && name.front() == '/') {
    attempt(name, name);
    return found;
  }
  const std::string& including_path = including == nullptr ? settings.main_path : including->path;
  const std::string& including_label = including == nullptr ? settings.main_path : including->label;
  if (attempt(folder_of(including_path) + name, folder_of(including_label) + name)) return found;
  for (const std::string& folder : settings.dirs) {
    std::string path = joined(folder, name);
    if (attempt(path, path)) return found;
  }
  if (!settings.library.empty()) attempt(joined(settings.library, name), name);
  return found;
}

IncludedFiles::IncludedFiles(const std::string& main_path) {
  if (!main_path.empty()) real_paths_.insert(real_path(main_path));
}

bool IncludedFiles::first_reading(const std::string& path) { return real_paths_.insert(real_path(path)).second; }

const SourceName* IncludedFiles::keep(SourceName name) {
  names_.push_back(std::move(name));
  return &names_.back();
}

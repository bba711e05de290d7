// `#include "NAME"`: where the named file is looked for, and which files a compilation has
// read.
//
// NAME is looked for beside the file that holds the directive, then in each folder given with
// -I, in order, then in the kit's library folder; an absolute NAME only as it is. The first
// candidate that opens for reading and is not a folder is the file. A file is read at most
// once per compilation, known by its real path; the main source counts as read.
#pragma once

#include <cstdio>
#include <deque>
#include <string>
#include <unordered_set>
#include <vector>

#include "compiler/source.h"

// What the command line and the kit's layout give the search.
struct IncludeSettings {
  std::string main_path;          // the main source as umc opened it; empty for a text in memory
  std::vector<std::string> dirs;  // the -I folders, in order
  std::string library;            // the kit's library folder; empty when there is none
};

// The kit's library folder for the running program: share/umvir/lib under the prefix of an
// installed program (PREFIX/bin/umc), else lib/ of the source tree for a program built into
// build/bin/; empty when neither is a folder.
std::string library_folder();

// A file found for a directive: its stream (null when nothing opened) and its names.
struct FoundInclude {
  std::FILE* stream = nullptr;
  SourceName name;
};

// Looks for NAME, named by a directive in the given included file, or in the main source when
// it is null. A file found beside another is named as that one is, with its own name in place
// of the other's: by its path, or by its path under the library folder.
FoundInclude find_include(const IncludeSettings& settings, const SourceName* including, const std::string& name);

// The files a compilation has read, and the names of the included ones, which stay in place
// for as long as the compilation lives (the lexer and its messages point at them).
class IncludedFiles {
 public:
  // Records the main source, which counts as read.
  explicit IncludedFiles(const std::string& main_path);
  // Whether the file at path is read for the first time; it counts as read from now on.
  bool first_reading(const std::string& path);
  // Keeps the names of a file about to be read.
  const SourceName* keep(SourceName name);

 private:
  std::unordered_set<std::string> real_paths_;
  std::deque<SourceName> names_;
};

// case_bytes DIR CASE...: writes every game file that the golden cases spell in the byte
// notation ("=== bytes NAME" sections whose bytes start with the game magic) into DIR, one file
// each, named after the case file, the case and the section's name; the seeds of the game file
// harnesses. Saved positions and other binary fixtures are left out.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "format/gamefile.h"
#include "tests/golden/bytes.h"
#include "tests/golden/case_file.h"

namespace {

// The name without its folders and its ".case".
std::string stem_of(const std::string& path) {
  std::string name = path.substr(path.find_last_of('/') + 1);
  if (name.ends_with(".case")) name.resize(name.size() - 5);
  return name;
}

bool is_game_file(const std::string& bytes) {
  return bytes.size() >= game_magic.size() && std::equal(game_magic.begin(), game_magic.end(), bytes.begin());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: case_bytes DIR CASE...\n";
    return 2;
  }
  const std::string dir = argv[1];
  int status = 0;
  for (int i = 2; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    CaseFile file;
    std::string error;
    if (!in || !parse_case(argv[i], text.str(), file, error)) {
      std::cerr << argv[i] << ": " << (error.empty() ? "cannot be read" : error) << "\n";
      status = 1;
      continue;
    }
    for (const auto& [name, one] : split_cases(file)) {
      for (const CaseSection& section : one.sections) {
        std::string bytes;
        if (section.kind != "bytes" || !assemble_bytes(section.content, bytes, error) || !is_game_file(bytes)) continue;
        std::string out = dir + "/" + stem_of(argv[i]) + (name.empty() ? "" : "_" + name) + "_" + section.name;
        std::ofstream(out, std::ios::binary) << bytes;
      }
    }
  }
  return status;
}

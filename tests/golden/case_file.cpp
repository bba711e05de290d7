/*
 * Reads the text of a case file into sections and derives from them the single cases to run.
 * parse_case goes line by line, opens a section at each header and adds the other lines to the
 * section opened last. split_cases works on that parsed form and gives back the whole file or one
 * merged CaseFile for each "case" section. split_command stands apart from both and cuts one
 * command line into words.
 */
#include "tests/golden/case_file.h"

#include <algorithm>
#include <array>
#include <sstream>
#include <string_view>

namespace {

// Every section kind the runner acts on: a misspelt kind would otherwise be ignored, and the
// check it was meant to make would silently pass.
constexpr std::array<std::string_view, 22> known_kinds = {
    "comment", "file",   "bytes",  "copy",   "run",          "stdin",   "stdout",         "stderr",
    "status",  "exists", "absent", "files",  "expect-bytes", "listing", "code",   "filesize-limit",
    "memory-limit", "stack-limit", "case", "same", "link", "closed",
};

}  // namespace

// Returns the first section of the kind in file order, or null. The pointer leads into sections
// and is good only while that vector is unchanged.
const CaseSection* CaseFile::find(const std::string& kind) const {
  for (const CaseSection& section : sections)
    if (section.kind == kind) return &section;
  return nullptr;
}

bool parse_case(const std::string& path, const std::string& text, CaseFile& out, std::string& error) {
  out.path = path;
  out.sections.clear();
  CaseSection* current = nullptr;
  bool noeol = false;
  // Closes the current section. At most one line feed is taken off, so under noeol "a\n\n" becomes
  // "a\n".
  auto finish = [&] {
    if (current != nullptr && noeol && !current->content.empty() && current->content.back() == '\n')
      current->content.pop_back();
  };
  std::size_t at = 0;
  int lineno = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    std::size_t next = end == std::string::npos ? text.size() : end + 1;
    // The line keeps its line feed, so the content is the file's own text, byte for byte.
    std::string line = text.substr(at, next - at);
    ++lineno;
    if (line.rfind("=== ", 0) == 0) {
      // This must run before noeol is reset below, as the flag still belongs to the section being
      // closed.
      finish();
      std::istringstream words(line.substr(4));
      CaseSection section;
      section.line = lineno;
      words >> section.kind;
      if (std::find(known_kinds.begin(), known_kinds.end(), section.kind) == known_kinds.end()) {
        error = "line " + std::to_string(lineno) + ": unknown section kind \"" + section.kind + "\"";
        return false;
      }
      noeol = false;
      std::string word;
      while (words >> word) {
        if (word == "noeol")
          noeol = true;
        else if (section.name.empty())
          section.name = word;
        else if (section.index.empty())
          section.index = word;
        else {
          error = "line " + std::to_string(lineno) + ": too many words in section header";
          return false;
        }
      }
      out.sections.push_back(section);
      // push_back may move the sections in memory, so current is taken afresh after each one.
      current = &out.sections.back();
    } else if (current == nullptr) {
      if (line.find_first_not_of(" \t\r\n") != std::string::npos) {
        error = "line " + std::to_string(lineno) + ": text before the first section";
        return false;
      }
    } else {
      current->content += line;
    }
    at = next;
  }
  finish();
  return true;
}

std::vector<std::string> split_command(const std::string& line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    std::string word;
    // A quote counts only at the start of a word. Without a closing quote the word runs to the end
    // of the line.
    if (line[i] == '"') {
      std::size_t close = line.find('"', i + 1);
      if (close == std::string::npos) close = line.size();
      word = line.substr(i + 1, close - i - 1);
      i = close + 1;
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') word += line[i++];
    }
    words.push_back(word);
  }
  return words;
}

std::vector<std::pair<std::string, CaseFile>> split_cases(const CaseFile& file) {
  std::vector<std::pair<std::string, CaseFile>> cases;
  std::vector<CaseSection> shared;
  std::size_t i = 0;
  for (; i < file.sections.size() && file.sections[i].kind != "case"; ++i) shared.push_back(file.sections[i]);
  if (i == file.sections.size()) {
    cases.emplace_back("", file);
    return cases;
  }
  while (i < file.sections.size()) {
    std::string name = file.sections[i].name;
    std::vector<CaseSection> own;
    for (++i; i < file.sections.size() && file.sections[i].kind != "case"; ++i) own.push_back(file.sections[i]);
    CaseFile one;
    one.path = file.path;
    for (const CaseSection& s : shared) {
      bool replaced = false;
      // All three parts must match: a case's own "code game 1" leaves a shared "code game 2" in
      // place.
      for (const CaseSection& o : own) replaced = replaced || (o.kind == s.kind && o.name == s.name && o.index == s.index);
      if (!replaced) one.sections.push_back(s);
    }
    // find returns the first section of a kind, so a case's own run section takes effect only
    // because the shared one was left out above.
    one.sections.insert(one.sections.end(), own.begin(), own.end());
    cases.emplace_back(name, std::move(one));
  }
  return cases;
}

#include "tests/golden/doc_pages.h"

#include <array>
#include <map>
#include <sstream>
#include <string_view>

namespace {

// The interpreter's prompts after which the player types, as they open a line at a terminal.
// The file-name question carries its default name in brackets.
constexpr std::array<std::string_view, 3> fixed_prompts = {
    ">",
    "Are you sure? (Y/N)",
    "Would you like to play again? (Y/N)",
};

// The length of the prompt that opens the line, or 0 when the line holds no typed input.
std::size_t prompt_length(std::string_view line) {
  if (line.rfind("File name? [", 0) == 0) {
    std::size_t close = line.find(']');
    if (close != std::string_view::npos) return close + 1;
  }
  for (std::string_view prompt : fixed_prompts)
    if (line.rfind(prompt, 0) == 0) return prompt.size();
  return 0;
}

struct Block {
  std::string kind;  // umvir, umc, play, or empty for prose
  std::string name;
  std::string copy_of;  // for umvir: the repository file the laid file must equal
  std::string body;
  int line = 0;
};

std::string file_of(const std::string& name) {
  return name.find('.') == std::string::npos ? name + ".s" : name;
}

CaseSection section(const std::string& kind, const std::string& name, std::string content, int line) {
  CaseSection s;
  s.kind = kind;
  s.name = name;
  s.content = std::move(content);
  s.line = line;
  return s;
}

// Splits a page into its fenced blocks; prose between them is dropped.
bool blocks_of(const std::string& text, std::vector<Block>& out, std::string& error) {
  std::istringstream in(text);
  std::string line;
  int lineno = 0;
  Block* open = nullptr;
  while (std::getline(in, line)) {
    ++lineno;
    std::size_t indent = line.find_first_not_of(' ');
    bool fence = indent != std::string::npos && line.compare(indent, 3, "```") == 0;
    if (open != nullptr) {
      if (fence && line.find_first_not_of(' ', indent + 3) == std::string::npos) {
        open = nullptr;
      } else {
        open->body += line;
        open->body += '\n';
      }
      continue;
    }
    if (!fence) continue;
    std::istringstream words(line.substr(indent + 3));
    Block block;
    block.line = lineno;
    words >> block.kind >> block.name;
    std::string extra;
    bool checked = block.kind == "umvir" || block.kind == "umc" || block.kind == "play";
    if (!checked) block.kind.clear();
    if (block.kind == "umvir" && !block.name.empty()) words >> block.copy_of;
    if (checked && indent > 0) {
      error = "line " + std::to_string(lineno) + ": a checked block must not be indented";
      return false;
    }
    if (checked && (words >> extra)) {
      error = "line " + std::to_string(lineno) + ": unexpected \"" + extra + "\" after the block's name";
      return false;
    }
    if ((block.kind == "umc" || block.kind == "play") && block.name.empty()) {
      error = "line " + std::to_string(lineno) + ": a " + block.kind + " block names its game";
      return false;
    }
    out.push_back(std::move(block));
    open = &out.back();
  }
  if (open != nullptr) {
    error = "line " + std::to_string(open->line) + ": block not closed";
    return false;
  }
  return true;
}

}  // namespace

Transcript split_transcript(const std::string& shown) {
  Transcript t;
  std::size_t at = 0;
  while (at < shown.size()) {
    std::size_t end = shown.find('\n', at);
    bool last = end == std::string::npos || end + 1 == shown.size();
    std::size_t next = end == std::string::npos ? shown.size() : end + 1;
    std::string_view line(shown.data() + at, (end == std::string::npos ? shown.size() : end) - at);
    std::size_t prompt = prompt_length(line);
    if (prompt == 0) {
      t.output.append(shown, at, next - at);
    } else {
      t.output.append(line.substr(0, prompt));
      std::string_view typed = line.substr(prompt);
      if (!(last && typed.empty())) {
        t.input.append(typed);
        t.input += '\n';
      }
    }
    at = next;
  }
  return t;
}

bool cases_of_page(const std::string& path, const std::string& text, std::vector<std::pair<std::string, CaseFile>>& out,
                   std::string& error) {
  std::vector<Block> blocks;
  if (!blocks_of(text, blocks, error)) return false;
  std::map<std::string, std::string> files;  // every file laid so far, by its name
  // The games whose latest text no check has compiled, with the line of that text's block.
  std::map<std::string, int> unchecked;
  std::map<std::string, std::string> copies;  // file name: repository file it must equal next
  const std::string banner = "UMVIR compiler version 1.0\n";

  auto add_case = [&](const std::string& kind, const std::string& game, int line,
                      std::vector<CaseSection> checks) {
    CaseFile c;
    c.path = path;
    for (const auto& [name, content] : files) c.sections.push_back(section("file", name, content, line));
    for (const auto& [name, original] : copies) {
      CaseSection same = section("same", name, "", line);
      same.index = original;
      c.sections.push_back(std::move(same));
    }
    copies.clear();
    for (CaseSection& s : checks) c.sections.push_back(std::move(s));
    std::string game_part = game;
    for (char& ch : game_part)
      if (ch == '/' || ch == '.') ch = '_';
    out.emplace_back(kind + "_" + game_part + "_L" + std::to_string(line), std::move(c));
  };
  auto compile_check = [&](const std::string& game, int line) {
    add_case("compile", game, line,
             {section("run", "", "umc " + game + "\n", line), section("stdout", "", banner, line)});
  };

  for (const Block& block : blocks) {
    if (block.kind == "umvir") {
      if (block.name.empty()) {
        // A lone game, laid after the page's files (the runner writes sections in order), so
        // that it is compiled as it stands, and kept for no later block.
        add_case("compile", "example", block.line,
                 {section("file", "example.s", block.body, block.line),
                  section("run", "", "umc example\n", block.line), section("stdout", "", banner, block.line)});
        continue;
      }
      files[file_of(block.name)] += block.body;
      if (!block.copy_of.empty()) copies[file_of(block.name)] = block.copy_of;
      if (block.name.find('.') == std::string::npos) {
        unchecked[block.name] = block.line;
      }
    } else if (block.kind == "umc") {
      if (!files.count(file_of(block.name))) {
        error = "line " + std::to_string(block.line) + ": no source for " + block.name;
        return false;
      }
      add_case("umc", block.name, block.line,
               {section("run", "", "umc " + block.name + "\n", block.line), section("stdout", "", block.body, block.line),
                section("status", "", block.body == banner ? "0" : "1", block.line)});
      unchecked.erase(block.name);
    } else if (block.kind == "play") {
      if (!files.count(file_of(block.name))) {
        error = "line " + std::to_string(block.line) + ": no source for " + block.name;
        return false;
      }
      Transcript t = split_transcript(block.body);
      add_case("play", block.name, block.line,
               {section("run", "", "umc " + block.name + "\numi " + block.name + "\n", block.line),
                section("stdin", "", t.input, block.line), section("stdout", "", t.output, block.line)});
      unchecked.erase(block.name);
    }
  }
  for (const auto& [game, line] : unchecked) compile_check(game, line);
  return true;
}

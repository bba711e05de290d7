#include "interpreter/check_file.h"

#include <climits>

namespace umi {

namespace {

// libstdc++ matches a regular expression by recursive backtracking unless told to keep a set
// of states instead; backtracking recurses once for each character a repeat takes in, so a long
// line of output (a game that never wraps prints a paragraph as one line) would overflow the
// stack. Its polynomial mode needs a stack that follows the pattern alone, and refuses
// back-references at compile time.
#if defined(__GLIBCXX__)
constexpr std::regex::flag_type pattern_flags = std::regex::ECMAScript | std::regex_constants::__polynomial;
#else
constexpr std::regex::flag_type pattern_flags = std::regex::ECMAScript;
#endif

struct RegexReason {
  std::regex_constants::error_type code;
  const char* reason;
};

// The reasons in words of our own, the same with any library.
constexpr RegexReason regex_reasons[] = {
    {std::regex_constants::error_collate, "unknown collating element"},
    {std::regex_constants::error_ctype, "unknown character class"},
    {std::regex_constants::error_escape, "bad escape"},
    {std::regex_constants::error_backref, "back-reference to no group"},
    {std::regex_constants::error_brack, "unmatched [ or ]"},
    {std::regex_constants::error_paren, "unmatched ( or )"},
    {std::regex_constants::error_brace, "unmatched { or }"},
    {std::regex_constants::error_badbrace, "bad repeat count in { }"},
    {std::regex_constants::error_range, "bad character range"},
    {std::regex_constants::error_space, "too large"},
    {std::regex_constants::error_badrepeat, "repeat of nothing"},
    {std::regex_constants::error_complexity, "too complex (back-references are not supported)"},
    {std::regex_constants::error_stack, "too complex"},
};

const char* regex_reason(const std::regex_error& error) {
  for (const RegexReason& r : regex_reasons)
    if (r.code == error.code()) return r.reason;
  return "not a regular expression";
}

// plain = { "\" ANY | ANY }, where a "\" that ends the line stands for itself.
std::string unescaped(std::string_view text) {
  std::string plain;
  plain.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) ++i;
    plain.push_back(text[i]);
  }
  return plain;
}

// The largest repeat count the regular expression library reads correctly: it reads a count
// into a long without a bound, so a long run of digits overflows there, and it cuts a count
// that does not fit an int to a wrong one (a{123456789012345678} matched any text). A count
// far smaller than that already needs more states than a pattern may have ("too large").
constexpr unsigned long MAX_REPEAT = INT_MAX;

// Why the pattern must be refused before it is compiled, or null: a repeat count above
// MAX_REPEAT, refused as the library refuses any count that is too large, and a back-reference
// (whose number the library reads in the same way), refused as it refuses every other.
const char* refused_before_compiling(std::string_view pattern) {
  bool in_class = false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    if (c == '\\') {
      if (i + 1 < pattern.size() && !in_class && pattern[i + 1] >= '1' && pattern[i + 1] <= '9')
        return "too complex (back-references are not supported)";
      ++i;
    } else if (in_class) {
      in_class = c != ']';
    } else if (c == '[') {
      in_class = true;
    } else if (c == '{') {
      // { DIGITS [ "," [ DIGITS ] ] }: each number, saturated above the largest count.
      for (std::size_t j = i + 1; j < pattern.size(); ++j) {
        if (pattern[j] == ',') continue;
        if (pattern[j] < '0' || pattern[j] > '9') break;
        unsigned long value = 0;
        for (; j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9'; ++j)
          if (value <= MAX_REPEAT) value = value * 10 + static_cast<unsigned long>(pattern[j] - '0');
        if (value > MAX_REPEAT) return "too large";
        --j;
      }
    }
  }
  return nullptr;
}

// pattern = "/" RE "/", RE taken as it stands (slashes in it included).
void parse_pattern(std::string_view line, CheckItem& item) {
  auto refuse = [&](std::string reason) {
    item.kind = CheckKind::refused;
    item.text = line;
    item.reason = std::move(reason);
  };
  if (line.size() < 2 || line.back() != '/') return refuse("no closing /");
  std::string_view pattern = line.substr(1, line.size() - 2);
  if (pattern.size() > MAX_PATTERN) return refuse("longer than " + std::to_string(MAX_PATTERN) + " characters");
  if (const char* reason = refused_before_compiling(pattern)) return refuse(reason);
  try {
    item.pattern.emplace(pattern.begin(), pattern.end(), pattern_flags);
    item.kind = CheckKind::matches;
    item.text = pattern;
  } catch (const std::regex_error& error) {
    refuse(regex_reason(error));
  }
}

// item = "> " TYPED | ">" | "!" PLAIN | pattern | PLAIN   (comments and blank lines: none)
bool parse_item(std::string_view line, CheckItem& item) {
  if (line.find_first_not_of(" \t") == std::string_view::npos || line.front() == '#') return false;
  if (line == ">" || line.starts_with("> ")) {
    item.kind = CheckKind::type;
    item.text = line.substr(line.size() > 1 ? 2 : 1);
  } else if (line.front() == '!') {
    item.kind = CheckKind::lacks;
    item.text = unescaped(line.substr(1));
  } else if (line.front() == '/') {
    parse_pattern(line, item);
  } else {
    item.kind = CheckKind::contains;
    item.text = unescaped(line);
  }
  return true;
}

bool pattern_matches_a_line(const std::regex& pattern, std::string_view output) {
  while (!output.empty()) {
    std::size_t end = output.find('\n');
    std::string_view line = output.substr(0, end);
    if (std::regex_search(line.begin(), line.end(), pattern)) return true;
    if (end == std::string_view::npos) break;
    output.remove_prefix(end + 1);
  }
  return false;
}

// Whether the text appears in the output, in time linear in both: a plain line may be long,
// and a search that starts again after each partial match (std::string_view::find; the
// library's Boyer-Moore searcher is no better on a run of one letter) would be quadratic.
// Short texts cost such a search little, so only longer ones get a Knuth-Morris-Pratt table.
bool appears(std::string_view text, std::string_view output) {
  if (text.size() > output.size()) return false;
  if (text.size() < 16) return output.find(text) != std::string_view::npos;
  // border[i]: the length of the longest proper prefix of text[0..i] that is also its suffix.
  std::vector<std::size_t> border(text.size(), 0);
  for (std::size_t i = 1, k = 0; i < text.size(); ++i) {
    while (k > 0 && text[i] != text[k]) k = border[k - 1];
    if (text[i] == text[k]) ++k;
    border[i] = k;
  }
  for (std::size_t i = 0, k = 0; i < output.size(); ++i) {
    while (k > 0 && output[i] != text[k]) k = border[k - 1];
    if (output[i] == text[k] && ++k == text.size()) return true;
  }
  return false;
}

}  // namespace

// file = { line "\n" } [ line ], each line without a final "\r"
std::vector<CheckItem> parse_check_file(std::string_view text) {
  std::vector<CheckItem> items;
  int number = 0;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    CheckItem item;
    item.line = number;
    if (parse_item(line, item)) items.push_back(std::move(item));
  }
  return items;
}

std::optional<std::string> check_failure(const CheckItem& item, std::string_view output) {
  switch (item.kind) {
    case CheckKind::contains:
      if (appears(item.text, output)) return std::nullopt;
      return "expected " + quoted(item.text) + " in " + quoted(output);
    case CheckKind::lacks:
      if (!appears(item.text, output)) return std::nullopt;
      return "expected no " + quoted(item.text) + " in " + quoted(output);
    case CheckKind::matches:
      try {
        if (pattern_matches_a_line(*item.pattern, output)) return std::nullopt;
      } catch (const std::regex_error& error) {
        return "refused /" + item.text + "/: " + regex_reason(error);
      }
      return "expected a line matching /" + item.text + "/ in " + quoted(output);
    case CheckKind::refused:
      return "refused " + item.text + ": " + item.reason;
    case CheckKind::type:
      break;
  }
  return std::nullopt;
}

std::string quoted(std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  for (char c : text) {
    unsigned char byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
      case '\\':
        out.push_back('\\');
        out.push_back(c);
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (byte < 0x20 || byte == 0x7f) {
          out += "\\x";
          out.push_back(hex[byte >> 4]);
          out.push_back(hex[byte & 15]);
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
  return out;
}

}  // namespace umi

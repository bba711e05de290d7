// Walkthrough test files, as `umi --check FILE GAME` reads them, and the checks they make.
//
// A test file is plain text, one item a line (a carriage return that ends a line is dropped
// with it, so a file written with CR LF line ends reads the same):
//
//   # TEXT     a comment, ignored; so is a line of nothing but spaces and tabs
//   > TEXT     TEXT, as it stands after "> ", is typed at whatever waits for a line: the
//              command prompt, a yes/no question or the file-name question. A ">" alone
//              types an empty line.
//   !TEXT      TEXT must not appear in the output since the last typed line
//   /RE/       the ECMAScript regular expression RE must match a part of one line of it
//   TEXT       TEXT must appear in it
//
// Before the first typed line, "the output since the last typed line" is the opening text.
// In the TEXT of a plain line and of a ! line a backslash keeps the character after it
// literal: "\>", "\!", "\/", "\#" and "\\" start a plain text with >, !, /, # and \, and "\\"
// anywhere stands for one backslash (a backslash that ends the line stands for itself). A
// typed line and a regular expression are taken as they stand, backslashes and all.
//
// A /RE/ line that cannot be used (no closing slash, a pattern that does not compile, one
// longer than MAX_PATTERN characters) is kept as a refused check: it fails, with the reason,
// when its turn comes, and the other checks go on. Parsing takes time in proportion to the
// text, whatever its bytes.
//
// A failed check is described on one line, its texts quoted (see quoted()):
//
//   expected "TEXT" in "OUTPUT"
//   expected no "TEXT" in "OUTPUT"
//   expected a line matching /RE/ in "OUTPUT"
//   refused LINE: REASON          (LINE as it stands in the file)
#pragma once

#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace umi {

// The longest pattern a /RE/ line may hold: compiling a regular expression recurses over its
// nesting, so the stack it needs follows the pattern's length.
inline constexpr std::size_t MAX_PATTERN = 1000;

enum class CheckKind { type, contains, lacks, matches, refused };

struct CheckItem {
  int line = 0;  // counted from 1
  CheckKind kind = CheckKind::contains;
  // The line to type, the text to look for, the pattern between the slashes, or a refused line
  // as it stands.
  std::string text;
  std::string reason;          // why a refused line is refused
  std::optional<std::regex> pattern;  // for matches
};

// The items of a test file, comments and blank lines left out, in the order they stand.
std::vector<CheckItem> parse_check_file(std::string_view text);

// Why the check fails on the output (one line, as above), or nothing when it passes. The item
// is not a typed line.
std::optional<std::string> check_failure(const CheckItem& item, std::string_view output);

// The text in double quotes, one line however many it spans: a double quote and a backslash
// get a backslash before them, a line feed, a carriage return and a tab are \n, \r and \t, any
// other control character and DEL are \xHH (two lowercase hex digits); every other byte, those
// of UTF-8 text included, stands as it is.
std::string quoted(std::string_view text);

}  // namespace umi

// Walkthrough test files: how each line is read, how each check judges an output, the one-line
// quoting of the report, parsing that stays safe and linear on hostile input, and a typed line
// longer than any stream buffer reaching the game whole (umi run on a compiled game).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "interpreter/check_file.h"

namespace {

using umi::CheckItem;
using umi::CheckKind;
using umi::check_failure;
using umi::parse_check_file;

CheckItem only_item(const std::string& line) {
  std::vector<CheckItem> items = parse_check_file(line);
  EXPECT_EQ(items.size(), 1u) << line;
  return items.empty() ? CheckItem{} : items.front();
}

TEST(CheckFile, EachLineIsReadAsItsKind) {
  const struct {
    const char* line;
    CheckKind kind;
    const char* text;
  } cases[] = {
      {"> take lantern", CheckKind::type, "take lantern"},
      {">  two spaces", CheckKind::type, " two spaces"},
      {"> ", CheckKind::type, ""},
      {">", CheckKind::type, ""},
      {"> a \\n\\\\ b", CheckKind::type, "a \\n\\\\ b"},  // typed as it stands
      {">take", CheckKind::contains, ">take"},          // no space: a plain text
      {"Taken.", CheckKind::contains, "Taken."},
      {"  Taken.  ", CheckKind::contains, "  Taken.  "},
      {"!You can't", CheckKind::lacks, "You can't"},
      {"!", CheckKind::lacks, ""},
      {"/^You have [0-9]+ points/", CheckKind::matches, "^You have [0-9]+ points"},
      {"/a/b/", CheckKind::matches, "a/b"},
      {"//", CheckKind::matches, ""},
      {"/\\d\\//", CheckKind::matches, "\\d\\/"},  // a slash in it needs no backslash, but may have one
      {"\\>", CheckKind::contains, ">"},
      {"\\> take", CheckKind::contains, "> take"},
      {"\\!x", CheckKind::contains, "!x"},
      {"\\/x/", CheckKind::contains, "/x/"},
      {"\\#x", CheckKind::contains, "#x"},
      {"\\\\x", CheckKind::contains, "\\x"},
      {"a\\b\\\\c\\", CheckKind::contains, "ab\\c\\"},  // a final backslash stands for itself
      {"!\\!\\\\", CheckKind::lacks, "!\\"},
      {"/abc", CheckKind::refused, "/abc"},
      {"/", CheckKind::refused, "/"},
      {"/(a/", CheckKind::refused, "/(a/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    CheckItem item = only_item(c.line);
    EXPECT_EQ(item.kind, c.kind);
    EXPECT_EQ(item.text, c.text);
    EXPECT_EQ(item.line, 1);
    EXPECT_EQ(item.pattern.has_value(), c.kind == CheckKind::matches);
  }
}

TEST(CheckFile, CommentsAndBlankLinesAreSkippedButCounted) {
  std::vector<CheckItem> items =
      parse_check_file("# heading\n\n \t \nOne\r\n#> not typed\n> two\r\n  # not a comment\nlast\\\r");
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].line, 4);
  EXPECT_EQ(items[0].text, "One");  // the carriage return of a CR LF line end is dropped
  EXPECT_EQ(items[1].line, 6);
  EXPECT_EQ(items[1].kind, CheckKind::type);
  EXPECT_EQ(items[1].text, "two");
  EXPECT_EQ(items[2].line, 7);
  EXPECT_EQ(items[2].text, "  # not a comment");
  EXPECT_EQ(items[3].line, 8);  // no line end after the last line
  EXPECT_EQ(items[3].text, "last\\");
  EXPECT_TRUE(parse_check_file("").empty());
  EXPECT_TRUE(parse_check_file("\n\n# only comments\n").empty());
}

TEST(CheckFile, RefusedPatternsSayWhy) {
  const struct {
    const char* line;
    const char* failure;
  } cases[] = {
      {"/abc", "refused /abc: no closing /"},
      {"/(a/", "refused /(a/: unmatched ( or )"},
      {"/[a/", "refused /[a/: unmatched [ or ]"},
      {"/a{3,2}/", "refused /a{3,2}/: bad repeat count in { }"},
      {"/[z-a]/", "refused /[z-a]/: bad character range"},
      {"/(a)\\1/", "refused /(a)\\1/: too complex (back-references are not supported)"},
      // Numbers too long for the library to read: refused before it overflows or cuts them.
      {"/a{123456789012345678}/", "refused /a{123456789012345678}/: too large"},
      {"/a{2,1222222222222222222}/", "refused /a{2,1222222222222222222}/: too large"},
      {"/a{0012345678901234567890}/", "refused /a{0012345678901234567890}/: too large"},
      {"/(a)\\12222222222222222222/", "refused /(a)\\12222222222222222222/: too complex (back-references are not supported)"},
      {"/a{100001}/", "refused /a{100001}/: too large"},
      // A count the library reads correctly keeps the library's own reason for the pattern.
      {"/[z-a]a{200000}/", "refused /[z-a]a{200000}/: bad character range"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    CheckItem item = only_item(c.line);
    EXPECT_EQ(item.kind, CheckKind::refused);
    EXPECT_EQ(check_failure(item, "anything at all"), std::optional<std::string>(c.failure));
  }
  // Digits inside a class or after an escaped brace are only characters.
  EXPECT_EQ(check_failure(only_item("/[a{12345678901234567890}]/"), "a"), std::nullopt);
  EXPECT_EQ(check_failure(only_item("/\\{12345678901234567890\\}/"), "{12345678901234567890}"), std::nullopt);
  EXPECT_EQ(check_failure(only_item("/a{2,5}b/"), "xaaab"), std::nullopt);
  std::string longest = "/" + std::string(umi::MAX_PATTERN, 'a') + "/";
  EXPECT_EQ(only_item(longest).kind, CheckKind::matches);
  std::string too_long = "/" + std::string(umi::MAX_PATTERN + 1, 'a') + "/";
  EXPECT_EQ(check_failure(only_item(too_long), ""), "refused " + too_long + ": longer than 1000 characters");
}

TEST(CheckFile, ChecksJudgeTheOutput) {
  const std::string output = "Lamp Room\nGlass on every side.\n\n>";
  const struct {
    const char* line;
    const char* output;
    const char* failure;  // null: passes
  } cases[] = {
      {"Lamp Room", nullptr, nullptr},
      {"Glass on every side.", nullptr, nullptr},
      {"Room\nGlass", nullptr, nullptr},  // two lines in the file: "Room" and "Glass" each appear
      {"Lamp room", nullptr, "expected \"Lamp room\" in \"Lamp Room\\nGlass on every side.\\n\\n>\""},
      {"!Taken.", nullptr, nullptr},
      {"!every side", nullptr, "expected no \"every side\" in \"Lamp Room\\nGlass on every side.\\n\\n>\""},
      {"/^Glass/", nullptr, nullptr},  // ^ and $ hold at the ends of each line
      {"/side\\.$/", nullptr, nullptr},
      {"/^$/", nullptr, nullptr},       // the empty line between the text and the prompt
      {"/^>$/", nullptr, nullptr},      // the last line has no line end
      {"/Room.Glass/", nullptr,         // a pattern never spans two lines
       "expected a line matching /Room.Glass/ in \"Lamp Room\\nGlass on every side.\\n\\n>\""},
      {"/[0-9]+/", nullptr, "expected a line matching /[0-9]+/ in \"Lamp Room\\nGlass on every side.\\n\\n>\""},
      {"//", "", "expected a line matching // in \"\""},  // no output: no line to match
      {"!", "x", "expected no \"\" in \"x\""},
      {"x", "", "expected \"x\" in \"\""},
      // A long text is searched for in linear time; it must still be found anywhere.
      {"0123456789abcdefghij", "..0123456789abcdefghi 0123456789abcdefghij..", nullptr},
      {"0123456789abcdefghij", "..0123456789abcdefghi", "expected \"0123456789abcdefghij\" in \"..0123456789abcdefghi\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::string seen = c.output != nullptr ? c.output : output;
    for (const CheckItem& item : parse_check_file(c.line)) {
      std::optional<std::string> failure = check_failure(item, seen);
      if (c.failure == nullptr)
        EXPECT_FALSE(failure.has_value()) << *failure;
      else
        EXPECT_EQ(failure, std::optional<std::string>(c.failure));
    }
  }
}

TEST(CheckFile, QuotedOnOneLine) {
  const struct {
    std::string text;
    const char* shown;
  } cases[] = {
      {"plain text", "\"plain text\""},
      {"a \"b\" \\c", "\"a \\\"b\\\" \\\\c\""},
      {"one\ntwo\r\n\tthree", "\"one\\ntwo\\r\\n\\tthree\""},
      {std::string("\0\x01\x1f\x7f", 4), "\"\\x00\\x01\\x1f\\x7f\""},
      {"caf\xc3\xa9 \xff", "\"caf\xc3\xa9 \xff\""},  // bytes of 128 and above stand as they are
      {"", "\"\""},
  };
  for (const auto& c : cases) EXPECT_EQ(umi::quoted(c.text), c.shown);
}

TEST(CheckFile, HostileInputIsSafeAndLinear) {
  // Every byte value, NULs included, on lines of every kind.
  std::string bytes;
  for (int i = 0; i < 256; ++i) {
    bytes += static_cast<char>(i);
    bytes += (i % 7 == 0) ? "\n/" : (i % 5 == 0) ? "\n> " : (i % 3 == 0) ? "\n!" : "";
  }
  std::vector<CheckItem> items = parse_check_file(bytes);
  for (const CheckItem& item : items)
    if (item.kind != CheckKind::type) (void)check_failure(item, bytes);
  EXPECT_EQ(items.back().line, 1 + static_cast<int>(std::count(bytes.begin(), bytes.end(), '\n')));

  // Very long lines: a deeply nested pattern is refused by its length before the regular
  // expression compiler could recurse over it; a long plain text is searched for in linear
  // time (a quadratic search would not end here), and a pattern with a repeat matches a long
  // line of output without recursing once a character (which would overflow the stack).
  const std::size_t n = 1 << 20;
  std::string nested = "/" + std::string(n, '(') + std::string(n, ')') + "/\n";
  std::string plain = std::string(n, 'a') + "b\n";
  items = parse_check_file(nested + plain + "/^(a|b)*$/\n");
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].kind, CheckKind::refused);
  EXPECT_FALSE(check_failure(items[1], std::string(n + n / 2, 'a') + "b").has_value());
  EXPECT_TRUE(check_failure(items[1], std::string(2 * n, 'a')).has_value());
  EXPECT_FALSE(check_failure(items[2], "x\n" + std::string(n, 'a') + "\ny").has_value());
  EXPECT_TRUE(check_failure(items[2], "x\n" + std::string(n, 'a') + "c").has_value());
}

}  // namespace

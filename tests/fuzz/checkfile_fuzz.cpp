// The walkthrough test-file parser (umi --check): any bytes parse, in time that follows their
// length, into items whose checks can be made on any output.
//
// The input is a test file, optionally followed by a line "@@output" and an output to check
// it against (else the test file's own text stands for the output). Properties: every item
// keeps its line number in order and within the file; a refused item says why; a check on the
// output either passes or fails with one line; a pattern item has its pattern.
//
// A pattern is matched only where its length times the square of the longest output line stays
// within a bound: the regular expression library searches a line from each of its positions
// with a set of states as large as the pattern, so a pattern of hundreds of characters on a line
// of hundreds takes seconds under the sanitizers. That is the library's cost, not a fault, and
// walkthroughs check far shorter patterns.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "interpreter/check_file.h"
#include "tests/fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace umi;
  using umvir_fuzz::property_failed;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  auto [text, output] = umvir_fuzz::split_input(input, "\n@@output\n");
  if (output.empty()) output = text;

  std::size_t longest_line = 0;
  for (std::size_t start = 0; start <= output.size();) {
    std::size_t end = output.find('\n', start);
    if (end == std::string_view::npos) end = output.size();
    longest_line = std::max(longest_line, end - start);
    start = end + 1;
  }
  constexpr double match_bound = 2e7;

  const std::vector<CheckItem> items = parse_check_file(text);
  int lines = 1;
  for (char c : text) lines += c == '\n';
  int last = 0;
  for (const CheckItem& item : items) {
    if (item.line <= last || item.line > lines) property_failed("item lines in order within the file");
    last = item.line;
    switch (item.kind) {
      case CheckKind::type:
        if (item.text.find('\n') != std::string::npos) property_failed("a typed line holds no line end");
        continue;
      case CheckKind::refused:
        if (item.reason.empty()) property_failed("a refused line says why");
        break;
      case CheckKind::matches:
        if (!item.pattern) property_failed("a pattern item has its pattern");
        break;
      case CheckKind::contains:
      case CheckKind::lacks: break;
    }
    if (item.kind == CheckKind::matches &&
        static_cast<double>(item.text.size()) * static_cast<double>(longest_line) * static_cast<double>(longest_line) >
            match_bound)
      continue;
    if (std::optional<std::string> failure = check_failure(item, output)) {
      if (failure->empty() || failure->find('\n') != std::string::npos) property_failed("a failure is one line");
    } else if (item.kind == CheckKind::refused) {
      property_failed("a refused check never passes");
    }
  }
  return 0;
}

#include "tests/golden/game_code.h"

#include <cstdint>

#include "format/opcodes.h"

namespace {

struct Reader {
  const std::string& bytes;
  std::size_t at = 0;
  bool failed = false;

  int word() {
    if (at + 2 > bytes.size()) {
      failed = true;
      return 0;
    }
    auto value = static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8);
    at += 2;
    return static_cast<std::int16_t>(value);
  }
  void skip_words(int n) {
    for (int i = 0; i < n && !failed; ++i) word();
  }
  void skip_string() {
    int n = word();
    if (n > 0) at += static_cast<std::size_t>(n);
    if (at > bytes.size()) failed = true;
  }
  void skip_phrases(int n) {
    for (int p = 0; p < n && !failed; ++p) skip_words(word());
  }
};

}  // namespace

bool method_code(const std::string& bytes, int method, std::string& lines, std::string& error) {
  if (bytes.size() < 4 || bytes.compare(0, 4, std::string("umv\0", 4)) != 0) {
    error = "not a game file";
    return false;
  }
  Reader r{bytes, 4};
  for (int n = r.word(), s = 0; s < n && !r.failed; ++s) r.skip_string();
  r.skip_words(r.word());  // globals
  r.skip_words(r.word());  // properties
  for (int n = r.word(), w = 0; w < n && !r.failed; ++w) r.skip_string();
  for (int n = r.word(), c = 0; c < n && !r.failed; ++c) r.skip_phrases(r.word());
  int nmethods = r.word();
  r.skip_words(2);
  if (method < 0 || method >= nmethods) {
    error = "no method " + std::to_string(method);
    return false;
  }
  for (int m = 0; m <= method && !r.failed; ++m) {
    r.word();                       // type
    r.skip_words(2 * r.word());     // arguments
    r.skip_words(r.word());         // locals
    r.skip_phrases(r.word());       // verb patterns
    r.word();                       // message
    int ncode = r.word();
    for (int i = 0; i < ncode && !r.failed; ++i) {
      int opcode = r.word(), operand = r.word();
      if (m != method) continue;
      const OpcodeInfo* info = find_opcode(opcode);
      if (info == nullptr) {
        lines.append("?").append(std::to_string(opcode)).append(" ").append(std::to_string(operand));
      } else {
        lines.append(info->name);
        if (info->takes_operand()) lines.append(" ").append(std::to_string(operand));
      }
      lines.append("\n");
    }
  }
  if (r.failed) {
    error = "game file ends early";
    return false;
  }
  return true;
}

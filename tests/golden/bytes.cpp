/*
 * Turns a hand-written text notation into the bytes of a binary fixture, in one pass from left to
 * right. assemble_bytes looks at the character at i and skips it, hands a quoted text to
 * read_quoted, or cuts a token at the next white space and tries the token forms in a fixed order.
 * Bytes are only ever appended to the caller's string, so after a failure it still holds what was
 * made before the bad token. An instruction that takes an operand sets needs_operand, and the next
 * token is then read as a number and nothing else.
 */
#include "tests/golden/bytes.h"

#include <cctype>
#include <cstdlib>

#include "format/gamefile.h"
#include "format/opcodes.h"

namespace {

// The instruction of that name, or null.
const OpcodeInfo* instruction_named(const std::string& token) {
  for (const OpcodeInfo& info : opcode_table)
    if (info.name == token) return &info;
  return nullptr;
}

// A number token: a word's value from -32768 to 65535.
bool number_token(const std::string& token, long& value) {
  char* stop = nullptr;
  // Base 0 accepts decimal, hexadecimal after 0x and octal after a leading 0, so 010 gives 8.
  value = std::strtol(token.c_str(), &stop, 0);
  // A token with no digits or with a tail, such as 12x, is refused. When a number overflows,
  // strtol returns the largest or smallest long, which the range test then refuses.
  return stop != token.c_str() && *stop == '\0' && value >= -32768 && value <= 65535;
}

// Appends the low 16 bits, low byte first: -2 is 0xFFFE and gives FE FF, the same bytes as 65534.
void put_word(std::string& bytes, long value) {
  auto bits = static_cast<unsigned>(value) & 0xFFFFu;
  bytes += static_cast<char>(bits & 0xFF);
  bytes += static_cast<char>(bits >> 8);
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a quoted text starting at the opening quote; advances i past the closing quote.
bool read_quoted(const std::string& text, std::size_t& i, std::string& out, std::string& error) {
  ++i;
  while (i < text.size() && text[i] != '"') {
    char c = text[i++];
    if (c != '\\') {
      out += c;
      continue;
    }
    // A backslash that ends the whole text leaves the loop here and is reported below as an
    // unterminated quote.
    if (i >= text.size()) break;
    char e = text[i++];
    switch (e) {
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case '0': out += '\0'; break;
      case '\\': out += '\\'; break;
      case '"': out += '"'; break;
      case 'x': {
        // The escape takes exactly two digits, so \x4a gives 4 * 16 + 10 = 74. A text that ends
        // too early yields -1 and fails like a wrong digit.
        int hi = i < text.size() ? hex_value(text[i]) : -1;
        int lo = i + 1 < text.size() ? hex_value(text[i + 1]) : -1;
        if (hi < 0 || lo < 0) {
          error = "bad \\x escape";
          return false;
        }
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        break;
      }
      default: error = std::string("unknown escape \\") + e; return false;
    }
  }
  if (i >= text.size()) {
    error = "unterminated quote";
    return false;
  }
  ++i;
  return true;
}

}  // namespace

bool assemble_bytes(const std::string& text, std::string& bytes, std::string& error) {
  std::size_t i = 0;
  const OpcodeInfo* needs_operand = nullptr;  // the instruction whose operand comes next
  while (i < text.size()) {
    // White space and comments still reach the code below while an operand is due, so it may stand
    // on a later line.
    if (needs_operand != nullptr && !std::isspace(static_cast<unsigned char>(text[i])) && text[i] != '#') {
      std::size_t end = i;
      while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
      std::string token = text.substr(i, end - i);
      long value = 0;
      if (!number_token(token, value)) {
        error = std::string(needs_operand->name) + " needs a number as its operand, not '" + token + "'";
        return false;
      }
      put_word(bytes, value);
      needs_operand = nullptr;
      i = end;
      continue;
    }
    char c = text[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (c == '#') {
      while (i < text.size() && text[i] != '\n') ++i;
    } else if (c == '"') {
      std::string s;
      if (!read_quoted(text, i, s, error)) return false;
      // The count is that of the decoded text, so the escapes must be resolved into s first: "a\n"
      // gives 02 00 61 0A.
      put_word(bytes, static_cast<long>(s.size()));
      bytes += s;
    } else if (c == 'r' && i + 1 < text.size() && text[i + 1] == '"') {
      // Steps over the r, because read_quoted expects i on the opening quote.
      ++i;
      if (!read_quoted(text, i, bytes, error)) return false;
    } else {
      std::size_t end = i;
      while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
      std::string token = text.substr(i, end - i);
      i = end;
      if (token == "magic") {
        bytes.append(reinterpret_cast<const char*>(game_magic.data()), game_magic.size());
      } else if (token.size() == 3 && token[0] == '=' && hex_value(token[1]) >= 0 && hex_value(token[2]) >= 0) {
        bytes += static_cast<char>(hex_value(token[1]) * 16 + hex_value(token[2]));
      } else if (token.rfind("fill:", 0) == 0 && token.size() > 8 && token[token.size() - 3] == ':' &&
                 hex_value(token[token.size() - 2]) >= 0 && hex_value(token.back()) >= 0) {
        // In fill:3:ff the count starts at character 5 and strtoul stops at the second colon; the
        // last two characters make the byte, giving FF FF FF.
        bytes.append(std::strtoul(token.c_str() + 5, nullptr, 10),
                     static_cast<char>(hex_value(token[token.size() - 2]) * 16 + hex_value(token.back())));
      } else if (token.rfind("pad:", 0) == 0) {
        bytes.append(std::strtoul(token.c_str() + 4, nullptr, 10), '\0');
      } else if (const OpcodeInfo* info = instruction_named(token)) {
        put_word(bytes, static_cast<long>(info->code));
        if (info->takes_operand())
          needs_operand = info;
        else
          put_word(bytes, 0);
      } else {
        long value = 0;
        if (!number_token(token, value)) {
          error = "bad token '" + token + "'";
          return false;
        }
        put_word(bytes, value);
      }
    }
  }
  // The text ended with an operand still due; without this test the output would be one word
  // short.
  if (needs_operand != nullptr) {
    error = std::string(needs_operand->name) + " needs an operand";
    return false;
  }
  return true;
}

// The byte notation of the golden cases: what each kind of token assembles to, and the
// malformed texts it refuses.
#include <gtest/gtest.h>

#include <string>

#include "tests/golden/bytes.h"

namespace {

struct Assembled {
  const char* notation;
  std::string bytes;
};

TEST(ByteNotation, TokensAssembleToTheirBytes) {
  using namespace std::string_literals;
  const Assembled cases[] = {
      {"5 -1 0x7fff", "\x05\x00\xff\xff\xff\x7f"s},
      {"\"ab\" r\"cd\" =4a", "\x02\x00" "abcd\x4a"s},
      {"magic pad:2 fill:3:ee", "umv\0\0\0\xee\xee\xee"s},
      {"1 # a comment\n2", "\x01\x00\x02\x00"s},
      // An instruction by name: opcode word and operand word; 0 for one that takes none.
      {"INT -3 PRINTSTR", "\x03\x00\xfd\xff\x19\x00\x00\x00"s},
      {"JMP # back to the start\n -1", "\x00\x00\xff\xff"s},
      {"CALLFUNC 2 RETFUNC NEXT", "\x0d\x00\x02\x00\x15\x00\x00\x00\x2c\x00\x00\x00"s},
  };
  for (const Assembled& c : cases) {
    SCOPED_TRACE(c.notation);
    std::string bytes, error;
    EXPECT_TRUE(assemble_bytes(c.notation, bytes, error)) << error;
    EXPECT_EQ(bytes, c.bytes);
  }
}

struct Refused {
  const char* notation;
  std::string error;
};

TEST(ByteNotation, MalformedTextsAreRefused) {
  const Refused cases[] = {
      {"INT", "INT needs an operand"},
      {"INT PRINTSTR", "INT needs a number as its operand, not 'PRINTSTR'"},
      {"JF \"x\"", "JF needs a number as its operand, not '\"x\"'"},
      {"int 1", "bad token 'int'"},
      {"70000", "bad token '70000'"},
      {"\"open", "unterminated quote"},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.notation);
    std::string bytes, error;
    EXPECT_FALSE(assemble_bytes(c.notation, bytes, error));
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace

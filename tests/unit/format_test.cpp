// Game file primitives: the bytes they write and what reading them back gives.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "format/gamefile.h"
#include "format/opcodes.h"

namespace {

std::string temp_path(const char* tag) {
  return (std::filesystem::temp_directory_path() / (std::string("umvir-") + tag + "-" + std::to_string(getpid())))
      .string();
}

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(GameFile, WritesLittleEndianWordsStringsAndInstructions) {
  std::string path = temp_path("write");
  BinFile out = checked_create(path.c_str());
  write_word(out, 5);
  write_word(out, -1);
  write_word(out, ~2);  // the slot of the third argument
  write_counted_string(out, "key");
  write_instruction(out, {static_cast<std::uint16_t>(Op::INT), 5});
  write_instruction(out, {static_cast<std::uint16_t>(Op::JT), -3});
  checked_close(out);
  EXPECT_EQ(file_bytes(path), std::string("\x05\x00\xFF\xFF\xFD\xFF\x03\x00key\x03\x00\x05\x00\x02\x00\xFD\xFF", 19));

  BinFile in = checked_open(path.c_str());
  EXPECT_EQ(read_word(in), 5);
  EXPECT_EQ(read_word(in), -1);
  EXPECT_EQ(read_word(in), -3);
  EXPECT_EQ(read_counted_string(in), "key");
  unsigned char code[8];
  checked_read(in, code, 8);
  Instruction first = decode_instruction(code), second = decode_instruction(code + 4);
  EXPECT_EQ(first.opcode, static_cast<std::uint16_t>(Op::INT));
  EXPECT_EQ(first.operand, 5);
  EXPECT_EQ(second.opcode, static_cast<std::uint16_t>(Op::JT));
  EXPECT_EQ(second.operand, -3);
  checked_close(in);
  std::filesystem::remove(path);
}

TEST(GameFile, ReadsAcrossBufferRefillsAndLargeBlocks) {
  // More than one buffer's worth, read in pieces of odd sizes and one large block.
  std::string path = temp_path("large");
  std::string data(300000, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 256);
  {
    BinFile out = checked_create(path.c_str());
    checked_write(out, data.data(), 3);
    checked_write(out, data.data() + 3, 100000);
    checked_write(out, data.data() + 100003, data.size() - 100003);
    checked_close(out);
  }
  ASSERT_EQ(file_bytes(path), data);
  BinFile in = checked_open(path.c_str());
  std::string back(data.size(), '\0');
  std::size_t at = 0;
  for (std::size_t piece : {1u, 2u, 65535u, 70000u, 5u}) {
    checked_read(in, back.data() + at, piece);
    at += piece;
  }
  checked_read(in, back.data() + at, back.size() - at);
  EXPECT_EQ(back, data);
  checked_close(in);
  std::filesystem::remove(path);
}

TEST(GameFile, TypeNames) {
  EXPECT_STREQ(type_name(0), "VOID");
  EXPECT_STREQ(type_name(1), "INT");
  EXPECT_STREQ(type_name(2), "STR");
  EXPECT_STREQ(type_name(3), "OBJECT");
  EXPECT_EQ(type_name(4), nullptr);
  EXPECT_EQ(type_name(-1), nullptr);
}

TEST(Opcodes, LookupRange) {
  EXPECT_EQ(find_opcode(45), nullptr);
  EXPECT_EQ(find_opcode(-1), nullptr);
  EXPECT_EQ(find_opcode(44)->name, "NEXT");
}

}  // namespace

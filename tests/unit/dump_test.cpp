// The listing of things too large for a golden case: a string far beyond the 10240-byte
// text buffer of the original design is listed whole, without overflow.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "disassembler/dump.h"
#include "format/gamefile.h"

TEST(Dump, ListsStringLongerThanTextBuffer) {
  std::string path = (std::filesystem::temp_directory_path() / ("umvir-long-" + std::to_string(getpid()))).string();
  std::string text(20000, 'a');
  text[15000] = '\n';
  {
    BinFile out = checked_create(path.c_str());
    checked_write(out, game_magic.data(), 4);
    write_word(out, 1);
    write_counted_string(out, text);
    for (int word : {0, 0, 0, 0, 0, 0, -1}) write_word(out, static_cast<std::int16_t>(word));
    checked_close(out);
  }
  std::FILE* listing = std::tmpfile();
  ASSERT_NE(listing, nullptr);
  dump_game(path.c_str(), listing);
  std::rewind(listing);
  std::string got;
  for (int c; (c = std::fgetc(listing)) != EOF;) got += static_cast<char>(c);
  std::fclose(listing);
  std::string expected_line = "\"" + std::string(15000, 'a') + "*" + std::string(4999, 'a') + "\"\n";
  EXPECT_EQ(got.substr(0, got.find("\n\n") + 2), "1 strings\n\n");
  EXPECT_NE(got.find(expected_line), std::string::npos);
  EXPECT_NE(got.find("Select addressee method = -1\n\n"), std::string::npos);
  std::filesystem::remove(path);
}

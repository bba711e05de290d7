// Listing speed: a game file of about 8 MB (400 methods of 5000 instructions and a large
// string table and vocabulary) listed to /dev/null.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "disassembler/dump.h"
#include "tests/support/game_file.h"

namespace {

// Builds the description in memory only; the benchmark below turns it into a file. The 400 methods
// of 5000 instructions give 2,000,000 instructions, so they outweigh the strings and words.
gamefile::GameFile big_game() {
  gamefile::GameFile game;
  for (int s = 0; s < 20000; ++s) game.strings.push_back("You see nothing special about the thing " + std::to_string(s));
  game.globals = {3};
  game.properties = {1};
  for (int w = 0; w < 20000; ++w) game.vocabulary.push_back("word" + std::to_string(100000 + w));
  for (int c = 0; c < 1000; ++c) {
    gamefile::Class& k = game.classes.emplace_back();
    // Class 7 gets the pairs {7, 8} and {7, 9}; the highest number used is 1001, well under the
    // 20000 words.
    for (int p = 0; p < 2; ++p) k.phrases.push_back({static_cast<std::int16_t>(c), static_cast<std::int16_t>(c + p + 1)});
  }
  for (int m = 0; m < 400; ++m) {
    gamefile::Method& method = game.methods.emplace_back();
    // Opcodes cycle through 0 to 44 and operands run from 0 to 4999, with no regard for whether
    // the sequence would make sense when executed.
    for (int i = 0; i < 5000; ++i)
      method.code.push_back({static_cast<std::uint16_t>(i % 45), static_cast<std::int16_t>(i)});
  }
  return game;
}

void BM_ListBigGame(benchmark::State& state) {
  // Static, so the file is built once even when the library calls this function again to settle
  // the iteration count.
  static const umvir_test::GameFileOnDisk file(big_game());
  const std::string& path = file.path();
  std::FILE* sink = std::fopen("/dev/null", "w");
  static char buffer[1 << 16];
  // Must come before the first write to the stream.
  std::setvbuf(sink, buffer, _IOFBF, sizeof buffer);
  for (auto _ : state) dump_game(path.c_str(), sink);
  std::fclose(sink);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_ListBigGame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// Command speed of a large game: 3000 classes of two phrases each, 3000 command methods of two
// patterns each, and 3000 objects for the selectors. Commands that only the last method
// understands, and commands that no pattern fits, both try every pattern of the game, the
// worst case for a player's command.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <memory>

#include "interpreter/driver.h"
#include "interpreter/game.h"
#include "interpreter/loader.h"
#include "interpreter/match.h"

namespace fs = std::filesystem;

namespace {

constexpr int nthings = 3000;
constexpr int nlines = 1000;

struct ScratchDir {
  fs::path path = fs::temp_directory_path() / ("umvir-bench-match-" + std::to_string(getpid()));
  ScratchDir() { fs::create_directories(path); }
  ~ScratchDir() { fs::remove_all(path); }
};

// Writes, compiles, loads and starts the game once; its console prints nothing.
umi::Game& big_game() {
  static ScratchDir dir;
  static std::unique_ptr<umi::Game> game;
  if (game) return *game;
  std::ofstream out(dir.path / "big.s");
  out << "property int weight\nmethod int any { return this weight == 0 }\n";
  for (int i = 0; i < nthings; ++i) {
    out << "class thing" << i << " { {thing" << i << "} {small thing" << i << "} }\n";
    out << "method verb" << i << " object o any verbs { {verb" << i << " o} {verb" << i << " o now} } { }\n";
  }
  out << "method init { int i object o while i < " << nthings << " { o = create thing" << nthings - 1
      << " i = i + 1 } player = object 1 }\n";
  out.close();
  std::string command = "cd '" + dir.path.string() + "' && '" UMVIR_BIN_DIR "/umc' big > /dev/null";
  if (std::system(command.c_str()) != 0) std::abort();
  game = std::make_unique<umi::Game>(umi::load_program((dir.path / "big").string().c_str()));
  game->console.set_io(umi::ConsoleIo{[](std::string_view) {}, [] {}});
  umi::start_game(*game);
  return *game;
}

// Each match_command call reads lines until one matches: `misses` lines that match nothing,
// then one that the last method understands.
void run_lines(benchmark::State& state, int misses) {
  umi::Game& game = big_game();
  std::string last = "verb" + std::to_string(nthings - 1) + " small thing" + std::to_string(nthings - 1) + " now\n";
  std::FILE* input = std::tmpfile();
  for (int i = 0; i < nlines; ++i) {
    for (int m = 0; m < misses; ++m) std::fputs("thing5 verb5 thing7\n", input);
    std::fputs(last.c_str(), input);
  }
  std::fflush(input);
  for (auto _ : state) {
    std::rewind(input);
    game.console.set_input(input);
    for (int i = 0; i < nlines; ++i) umi::match_command(game);
  }
  game.console.set_input(nullptr);
  std::fclose(input);
  state.SetItemsProcessed(state.iterations() * nlines * (misses + 1));
}

void BM_CommandForLastMethod(benchmark::State& state) { run_lines(state, 0); }
BENCHMARK(BM_CommandForLastMethod)->Unit(benchmark::kMillisecond);

void BM_CommandThatNothingFits(benchmark::State& state) { run_lines(state, 1); }
BENCHMARK(BM_CommandThatNothingFits)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

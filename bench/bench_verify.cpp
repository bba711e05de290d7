// Load time of a game whose init method is 16000 instructions long, checks and translation
// included: plain straight-line code against code where two long paths, each holding a few
// thousand values, meet at one join that many jumps reach. The checks settle each
// instruction's stack once, so the join-heavy method should cost about what the plain one does,
// whatever the number of jumps.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "interpreter/loader.h"
#include "interpreter/program.h"
#include "tests/support/game_file.h"

namespace {

using namespace umvir_test;
using O = Op;

constexpr int method_size = 16000;

// INT 1; PRINTINT, again and again.
std::vector<Ins> plain_code() {
  std::vector<Ins> code;
  while (static_cast<int>(code.size()) < method_size) code.insert(code.end(), {{O::INT, 1}, {O::PRINTINT}});
  return code;
}

// QUIT padding to the exact size; INT 0; JF to path B; path A: depth values, then JMP to the
// join; path B: depth values, then `jumps` times INT 0; JF to the join; the join pops every
// value. Path A reaches the join first, so that every jump of path B arrives with a stack of
// the same depth built by other instructions.
std::vector<Ins> join_code(int jumps) {
  const int depth = (method_size - 3 - 2 * jumps) / 3;
  std::vector<Ins> code(static_cast<std::size_t>(method_size - 3 - 2 * jumps - 3 * depth), Ins{O::QUIT});
  const int join = static_cast<int>(code.size()) + 3 + 2 * depth + 2 * jumps;
  auto jump_to = [&](O op, int target) { code.push_back({op, target - static_cast<int>(code.size()) - 1}); };
  code.push_back({O::INT, 0});
  jump_to(O::JF, static_cast<int>(code.size()) + 2 + depth);
  code.insert(code.end(), static_cast<std::size_t>(depth), Ins{O::INT, 1});
  jump_to(O::JMP, join);
  code.insert(code.end(), static_cast<std::size_t>(depth), Ins{O::INT, 1});
  for (int j = 0; j < jumps; ++j) {
    code.push_back({O::INT, 0});
    jump_to(O::JF, join);
  }
  code.insert(code.end(), static_cast<std::size_t>(depth), Ins{O::PRINTINT});
  return code;
}

// Writes the game once, then loads and frees it on every iteration.
void run_load(benchmark::State& state, std::vector<Ins> code) {
  if (static_cast<int>(code.size()) != method_size) {
    state.SkipWithError("the method is not of the benchmark's size");
    return;
  }
  const GameFileOnDisk file(game_with_init(code));
  for (auto _ : state) {
    auto program = umi::load_program(file.path().c_str());
    benchmark::DoNotOptimize(program->methods[0].maxdepth);
  }
  state.SetItemsProcessed(state.iterations() * method_size);
}

void BM_LoadPlainCode(benchmark::State& state) { run_load(state, plain_code()); }
BENCHMARK(BM_LoadPlainCode);

void BM_LoadJoinHeavyCode(benchmark::State& state) { run_load(state, join_code(static_cast<int>(state.range(0)))); }
BENCHMARK(BM_LoadJoinHeavyCode)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000);

}  // namespace

BENCHMARK_MAIN();

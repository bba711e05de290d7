// Virtual machine speed on tight loops: a counting loop over a local, arithmetic on locals,
// property updates on an object, and method calls (a doubly recursive Fibonacci).
#include <benchmark/benchmark.h>

#include "interpreter/vm.h"
#include "tests/support/loaded_game.h"

namespace {

using namespace umvir_test;
using namespace umi;
using O = Op;

// init's local 0 counts from 0 to 30000 around body; the body must keep the stack balanced.
gamefile::GameFile counting_loop(std::vector<Ins> body, std::vector<std::int16_t> vars = {INT}) {
  std::vector<Ins> code = {{O::REFLOCALVAR, 0}, {O::DEREF}, {O::INT, 30000}, {O::LT}, {O::JF, 0}};
  code.insert(code.end(), body.begin(), body.end());
  for (Ins i : std::vector<Ins>{{O::REFLOCALVAR, 0}, {O::REFLOCALVAR, 0}, {O::DEREF}, {O::INT, 1}, {O::ADD}, {O::ASSIGN}})
    code.push_back(i);
  code.push_back({O::JMP, -static_cast<int>(code.size()) - 1});
  code[4].arg = static_cast<int>(code.size()) - 5;
  gamefile::GameFile g = small_game();
  g.methods[0].locals = std::move(vars);
  g.methods[0].code = instructions(code);
  return g;
}

void run(benchmark::State& state, const gamefile::GameFile& description, std::int64_t items) {
  Loaded loaded(description);
  Game& game = loaded.game;
  for (auto _ : state) {
    game.sp = 0;
    Cell result = run_method(game, 0, game.code().initmethod, nullptr);
    benchmark::DoNotOptimize(result);
  }
  state.SetItemsProcessed(state.iterations() * items);
}

void BM_CountingLoop(benchmark::State& state) { run(state, counting_loop({}), 30000); }
BENCHMARK(BM_CountingLoop);

void BM_Arithmetic(benchmark::State& state) {
  // s = (s + i * 3) % 7919
  std::vector<Ins> body = {{O::REFLOCALVAR, 1}, {O::REFLOCALVAR, 1}, {O::DEREF}, {O::REFLOCALVAR, 0}, {O::DEREF},
                           {O::INT, 3},         {O::MUL},            {O::ADD},   {O::INT, 7919},      {O::MOD},
                           {O::ASSIGN}};
  run(state, counting_loop(body, {INT, INT}), 30000);
}
BENCHMARK(BM_Arithmetic);

void BM_PropertyUpdate(benchmark::State& state) {
  // o.0 = o.0 + 1, with o in local 1 created before the loop.
  gamefile::GameFile g = counting_loop({{O::REFLOCALVAR, 1}, {O::DEREF}, {O::REFPROPERTY, 0}, {O::REFLOCALVAR, 1},
                                        {O::DEREF}, {O::REFPROPERTY, 0}, {O::DEREF}, {O::INT, 1}, {O::ADD}, {O::ASSIGN}},
                                       {INT, OBJECT});
  auto& code = g.methods[0].code;
  const std::vector<Instruction> create = instructions({{O::REFLOCALVAR, 1}, {O::CREATE, 0}, {O::ASSIGN}});
  code.insert(code.begin(), create.begin(), create.end());
  run(state, g, 30000);
}
BENCHMARK(BM_PropertyUpdate);

void BM_Calls(benchmark::State& state) {
  // fib n: if n < 2 return n; return this fib (n - 1) + this fib (n - 2); init: new object fib 20,
  // its result dropped
  gamefile::GameFile g = small_game();
  g.methods[0].code = instructions({{O::CREATE, 0}, {O::INT, 20}, {O::CALLFUNC, 1}, {O::JF, 0}});
  gamefile::Method fib;
  fib.type = INT;
  fib.arguments = {{INT, -1}};
  fib.code = instructions({{O::REFARG, 0}, {O::DEREF},      {O::INT, 2},  {O::LT},       {O::JF, 3},  {O::REFARG, 0},
                           {O::DEREF},     {O::RETFUNC},    {O::THIS},    {O::REFARG, 0}, {O::DEREF},  {O::INT, 1},
                           {O::SUB},       {O::CALLFUNC, 1}, {O::THIS},   {O::REFARG, 0}, {O::DEREF},  {O::INT, 2},
                           {O::SUB},       {O::CALLFUNC, 1}, {O::ADD},    {O::RETFUNC}});
  g.methods.push_back(fib);
  run(state, g, 21891);  // calls of fib for n = 20
}
BENCHMARK(BM_Calls);

}  // namespace

BENCHMARK_MAIN();

// Compile speed: umc on generated sources, run as the user runs it. Sorted and shuffled names
// must cost about the same (interning is balanced), and a game twice as large about twice as
// long (compiling is linear).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;
extern char** environ;

namespace {

// A scratch directory for the generated sources, removed when the benchmarks end.
struct ScratchDir {
  fs::path path = fs::temp_directory_path() / ("umvir-bench-umc-" + std::to_string(getpid()));
  ScratchDir() { fs::create_directories(path); }
  ~ScratchDir() { fs::remove_all(path); }
};

fs::path bench_dir() {
  static ScratchDir dir;
  return dir.path;
}

void run_umc(const std::string& name) {
  std::string umc = UMVIR_BIN_DIR "/umc";
  std::string arg = (bench_dir() / name).string();
  char* argv[] = {umc.data(), arg.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  posix_spawn(&pid, umc.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  int status;
  waitpid(pid, &status, 0);
}

// 30000 global declarations (as many as a game may have), named in sorted or shuffled order.
void write_globals(const std::string& name, bool shuffled) {
  std::vector<std::string> names;
  for (int i = 0; i < 30000; ++i) names.push_back("room" + std::to_string(100000 + i));
  if (shuffled) std::shuffle(names.begin(), names.end(), std::mt19937(1));
  std::ofstream out(bench_dir() / (name + ".s"));
  out << "property int p class c { {w} } method init {}\n";
  for (const std::string& n : names) out << "int " << n << "\n";
}

// A game of n classes and n methods with loops, calls and properties.
void write_game(const std::string& name, int n) {
  std::ofstream out(bench_dir() / (name + ".s"));
  out << "property int weight\nproperty object holder\nmethod init {}\n";
  for (int i = 0; i < n; ++i) {
    out << "class thing" << i << " { {thing" << i << "} {small thing" << i << "} }\n";
    out << "method int near" << i << " { return this weight > " << i << " }\n";
    out << "method take" << i << " object o near" << i << " verbs { {take o} {get thing" << i << "} } {\n"
        << "  int k while k < 10 { if k == 5 break print \"hello\" k = k + 1 }\n"
        << "  o holder = this o weight = o weight + " << i << "\n}\n";
  }
}

void BM_CompileGlobals(benchmark::State& state) {
  bool shuffled = state.range(0) != 0;
  std::string name = shuffled ? "shuffled" : "sorted";
  write_globals(name, shuffled);
  for (auto _ : state) run_umc(name);
  state.SetLabel(name + " names");
}
BENCHMARK(BM_CompileGlobals)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CompileGame(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  std::string name = "game" + std::to_string(n);
  write_game(name, n);
  for (auto _ : state) run_umc(name);
  state.SetComplexityN(n);
}
BENCHMARK(BM_CompileGame)->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond)->UseRealTime()->Complexity(benchmark::oN);

// A small game, where starting the program (and the compiler's own stack) is most of the cost.
void BM_CompileSmallGame(benchmark::State& state) {
  write_game("small", 20);
  for (auto _ : state) run_umc("small");
}
BENCHMARK(BM_CompileSmallGame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

// The side-by-side bench suite that `make bench` runs:
//   umvir_suite --bin DIR --workloads DIR --example FILE --work DIR [--runs N] [--only NAMES]
//               [--cpu N]
// DIR of --bin holds umc and umi; --workloads the pairs NAME.s and NAME.lua; --example the small
// game that the startup figure loads; --work a scratch directory (created) for compiled games,
// generated sources and the outputs of the checks. --runs sets the runs per figure (default
// 7); --only takes section names (speed, compiler, memory, save) and workload names, separated
// by commas; --cpu keeps every command on that processor. lua5.4, luac5.4 and luajit are looked
// up in PATH; without lua5.4 only umi's figures are printed. Exits 1 when a program failed or a
// pair printed different results.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>

#include "suite.h"

namespace fs = std::filesystem;

namespace {

void usage() {
  std::fprintf(stderr,
               "usage: umvir_suite --bin DIR --workloads DIR --example FILE --work DIR [--runs N] [--only NAMES]\n"
               "                   [--cpu N]\n");
  std::exit(2);
}

std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  while (from <= text.size()) {
    std::size_t comma = text.find(',', from);
    if (comma == std::string::npos) comma = text.size();
    if (comma > from) parts.push_back(text.substr(from, comma - from));
    from = comma + 1;
  }
  return parts;
}

void parse(int argc, char** argv, bench::Suite& suite, int* cpu) {
  for (int i = 1; i < argc; ++i) {
    std::string option = argv[i];
    if (i + 1 == argc) usage();
    std::string value = argv[++i];
    if (option == "--bin") suite.bin = fs::absolute(value);
    else if (option == "--workloads") suite.workloads = fs::absolute(value);
    else if (option == "--example") suite.example = fs::absolute(value);
    else if (option == "--work") suite.work = fs::absolute(value);
    else if (option == "--runs") suite.runs = std::atoi(value.c_str());
    else if (option == "--only") suite.only = split(value);
    else if (option == "--cpu") *cpu = std::atoi(value.c_str());
    else usage();
  }
  if (suite.bin.empty() || suite.workloads.empty() || suite.example.empty() || suite.work.empty() || suite.runs < 1)
    usage();
}

std::string cpu_model() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  for (std::string line; std::getline(cpuinfo, line);)
    if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
  return "unknown";
}

// The name and version a program prints first (its first two words), without the notice
// that follows them.
std::string version_of(bench::Suite& suite, std::vector<std::string> argv) {
  bench::Command command;
  command.argv = std::move(argv);
  command.output = (suite.work / "version.out").string();
  command.errors = command.output;
  suite.launcher.run(command);
  std::string text = bench::read_file(command.output);
  text = text.substr(0, text.find('\n'));
  std::size_t second = text.find(' ', text.find_first_not_of(' ', text.find(' ')));
  return text.substr(0, second);
}

}  // namespace

int main(int argc, char** argv) {
  bench::Suite suite;
  int cpu = -1;
  parse(argc, argv, suite, &cpu);
  suite.launcher.start(cpu);  // before this process grows: see process.h
  std::error_code error;
  fs::create_directories(suite.work, error);
  if (error) {
    std::fprintf(stderr, "umvir_suite: cannot create %s: %s\n", suite.work.c_str(), error.message().c_str());
    return 1;
  }
  suite.lua = bench::have_program("lua5.4") && bench::have_program("luac5.4");
  suite.luajit = bench::have_program("luajit");
  std::time_t now = std::time(nullptr);
  char date[32];
  std::strftime(date, sizeof date, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
  std::printf("UMVIR bench suite, %s: %u processors, %s\n", date, std::thread::hardware_concurrency(),
              cpu_model().c_str());
  std::printf("Figures are CPU time (user + system) of whole processes; each is the minimum of %d runs, the\n"
              "median in brackets, and a ratio is of the minima, taken from runs made in turn.\n",
              suite.runs);
  if (suite.lua) std::printf("Peers: %s", version_of(suite, {"lua5.4", "-v"}).c_str());
  else std::printf("Lua is missing (lua5.4 or luac5.4 not found): umi's and umc's figures only, no ratios");
  if (suite.luajit) std::printf("; %s, run with -joff", version_of(suite, {"luajit", "-v"}).c_str());
  std::printf("\n");
  if (cpu >= 0) std::printf("Every command is kept to processor %d.\n", cpu);
  std::fflush(stdout);

  if (bench::wants_speed(suite)) bench::run_speed(suite);
  if (suite.selected("compiler")) bench::run_compiler(suite);
  if (suite.selected("memory")) bench::run_memory(suite);
  if (suite.selected("save")) bench::run_save(suite);

  if (suite.noisy > 0)
    std::printf("\nwarning: %d figure%s (marked !) had a median more than %.0f%% above the minimum: the machine\n"
                "was too noisy to trust %s. Run again with more runs (BENCH_RUNS=n) or on a quieter machine.\n",
                suite.noisy, suite.noisy == 1 ? "" : "s", bench::kNoisySpread * 100, suite.noisy == 1 ? "it" : "them");
  if (suite.failures > 0) {
    std::printf("\n%d check%s failed (see above): the figures concerned are not valid.\n", suite.failures,
                suite.failures == 1 ? "" : "s");
    return 1;
  }
  return 0;
}

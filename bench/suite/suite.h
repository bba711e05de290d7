// What the sections of the bench suite share: where the programs and inputs are, how many runs
// each figure takes, which peers are installed, and the figures themselves. A figure is the
// CPU time (or peak memory) of whole processes over several runs: its minimum, the value the
// suite compares, with the median and maximum beside it to show the spread.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "process.h"

namespace bench {

struct Suite {
  std::filesystem::path bin;        // umc and umi
  std::filesystem::path workloads;  // the pairs NAME.s and NAME.lua
  std::filesystem::path example;    // the small game that startup loads
  std::filesystem::path work;       // scratch: compiled games, generated sources, outputs
  int runs = 7;
  std::vector<std::string> only;    // section or workload names to run; empty for all
  bool lua = false;                 // lua5.4 and luac5.4 found
  bool luajit = false;              // luajit found
  int noisy = 0;                    // figures whose spread was too large to trust
  int failures = 0;                 // programs that failed, pairs that printed different results
  Launcher launcher;                // starts every command

  std::string umi() const { return (bin / "umi").string(); }
  std::string umc() const { return (bin / "umc").string(); }
  bool selected(const std::string& name) const;
};

// The spread beyond which a figure is marked: the median more than this far above the minimum.
inline constexpr double kNoisySpread = 0.10;

struct Figure {
  double min = 0, median = 0, max = 0;
  bool valid = false;
  bool noisy() const { return valid && min > 0 && (median - min) / min > kNoisySpread; }
};

Figure summarize(std::vector<double> values);

// Runs the commands in turn, A B C A B C ..., suite.runs rounds, each command `repeat` times
// in a row per round; one list of usages per command, in the commands' order. Taking turns
// keeps a drift of the machine's speed from favouring one side.
std::vector<std::vector<Usage>> measure(Suite& suite, const std::vector<Command>& commands, int repeat = 1);

std::vector<double> cpu_of(const std::vector<Usage>& usages);
std::vector<double> peak_of(const std::vector<Usage>& usages);
bool all_ok(const std::vector<Usage>& usages);

// Compiles NAME.s in the work directory into the game NAME there; false, saying why and
// counting a failure, when umc fails.
bool compile_game(Suite& suite, const std::string& name);

// Copies a file into the work directory under a new name; a failure is said and counted.
bool copy_to_work(Suite& suite, const std::filesystem::path& from, const std::string& name);

// A whole file, or empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);

// "12.3 (12.5)" in milliseconds, with "!" after a figure whose spread is too large (and the
// suite's count of such figures raised); "-" for no figure.
std::string format_ms(Suite& suite, const Figure& figure);

// A ratio a / b of two figures' minima as "0.52", or "-".
std::string format_ratio(const Figure& a, const Figure& b);

// The sections, each printing its own table. The speed section runs when it or one of its
// workloads is selected.
bool wants_speed(const Suite& suite);
void run_speed(Suite& suite);
void run_compiler(Suite& suite);
void run_memory(Suite& suite);
void run_save(Suite& suite);

}  // namespace bench

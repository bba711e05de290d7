// The compiler section: umc against luac5.4 -p on the same generated program at two sizes,
// CPU time, lines per second, the growth from the smaller size to the larger, and peak memory.
#include <cstdio>
#include <string>
#include <vector>

#include "generate.h"
#include "suite.h"

namespace bench {

namespace {

constexpr int kSizes[] = {100000, 1000000};
constexpr double kTimeTarget = 0.5;    // umc's time at most this times luac's: twice its speed
constexpr double kGrowthTarget = 10;   // ten times the source at most ten times the time

// One row of the table. Without Lua the two luac figures stay as constructed, and their valid flag
// is what later turns their columns into dashes.
struct Size {
  int lines = 0;
  Figure umc, luac, umc_peak, luac_peak;
};

// Thousands of lines per second, from a time in seconds: 1000000 lines in 0.5 s print as "2000k".
// A minimum of zero gives a dash instead of a division by zero.
std::string per_second(int lines, const Figure& figure) {
  if (!figure.valid || figure.min <= 0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.0fk", lines / figure.min / 1e3);
  return text;
}

// Peaks are held in KiB, so one division by 1024 gives MiB.
std::string mib(const Figure& figure) {
  if (!figure.valid) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", figure.min / 1024);
  return text;
}

std::string growth(const Figure& small, const Figure& large) {
  if (!small.valid || !large.valid || small.min <= 0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", large.min / small.min);
  return text;
}

// Generates and compiles the source, proves that luac accepts its half, and only then takes
// timings. Returns false as soon as a step fails, leaving the figures in *size unset.
bool measure_size(Suite& suite, int nominal, Size* size) {
  std::string name = "source_" + std::to_string(nominal);
  // The generator reports the real number of lines, which may differ from the nominal one; the
  // rates are worked out from the real number.
  if (!write_compile_source(suite.work, name.c_str(), nominal, &size->lines)) {
    std::printf("cannot write %s in %s\n", name.c_str(), suite.work.c_str());
    ++suite.failures;
    return false;
  }
  if (!compile_game(suite, name)) return false;
  std::vector<Command> commands(1);
  commands[0].argv = {suite.umc(), name};
  commands[0].cwd = suite.work.string();
  if (suite.lua) {
    Command luac;
    luac.argv = {"luac5.4", "-p", name + ".lua"};
    luac.cwd = suite.work.string();
    // An untimed trial run keeps luac's messages in a file that the failure notice can point to.
    // The timed runs reuse the same command with its messages discarded.
    luac.errors = (suite.work / (name + ".luac.err")).string();
    if (!suite.launcher.run(luac).ok) {
      std::printf("luac5.4 -p failed on %s.lua: see %s\n", name.c_str(), luac.errors.c_str());
      ++suite.failures;
      return false;
    }
    luac.errors = "/dev/null";
    commands.push_back(luac);
  }
  // The results follow the order of commands: umc is at 0, and luac is at 1 only when Lua was
  // found.
  std::vector<std::vector<Usage>> usages = measure(suite, commands);
  size->umc = summarize(cpu_of(usages[0]));
  size->umc_peak = summarize(peak_of(usages[0]));
  if (suite.lua) {
    size->luac = summarize(cpu_of(usages[1]));
    size->luac_peak = summarize(peak_of(usages[1]));
  }
  return true;
}

}  // namespace

void run_compiler(Suite& suite) {
  std::printf("\nCompiler: umc NAME vs luac5.4 -p NAME.lua, CPU ms min (median) of %d runs, peak MiB;\n"
              "targets: umc/luac time <= %.2f (twice the lines per second), umc peak <= luac peak\n",
              suite.runs, kTimeTarget);
  std::printf("%-8s %17s %17s %9s %5s %9s %9s %8s %8s %5s\n", "lines", "umc", "luac5.4 -p", "umc/luac", "met",
              "umc l/s", "luac l/s", "umc MiB", "luac MiB", "met");
  std::vector<Size> sizes;
  for (int nominal : kSizes) {
    Size size;
    // Giving up at the first failed size also means that sizes holds every entry by the time
    // front() and back() are used below.
    if (!measure_size(suite, nominal, &size)) return;
    std::string time_met = "-", peak_met = "-";
    if (size.luac.valid) {
      // With luac at 0.40 s, umc meets the target at 0.20 s or less.
      time_met = size.umc.min <= kTimeTarget * size.luac.min ? "yes" : "no";
      peak_met = size.umc_peak.min <= size.luac_peak.min ? "yes" : "no";
    }
    std::printf("%-8d %17s %17s %9s %5s %9s %9s %8s %8s %5s\n", size.lines, format_ms(suite, size.umc).c_str(),
                format_ms(suite, size.luac).c_str(), format_ratio(size.umc, size.luac).c_str(), time_met.c_str(),
                per_second(size.lines, size.umc).c_str(), per_second(size.lines, size.luac).c_str(),
                mib(size.umc_peak).c_str(), mib(size.luac_peak).c_str(), peak_met.c_str());
    std::fflush(stdout);
    sizes.push_back(size);
  }
  const Size& small = sizes.front();
  const Size& large = sizes.back();
  // Judges umc alone: if the small source takes 0.05 s, the large one may take up to 0.5 s. luac's
  // growth is printed only for comparison.
  std::string met = large.umc.valid && small.umc.valid && large.umc.min <= kGrowthTarget * small.umc.min ? "yes" : "no";
  std::printf("growth, time at %d lines / time at %d: umc %s, luac5.4 -p %s; target umc <= %.0f: %s\n", large.lines,
              small.lines, growth(small.umc, large.umc).c_str(), growth(small.luac, large.luac).c_str(),
              kGrowthTarget, met.c_str());
}

}  // namespace bench

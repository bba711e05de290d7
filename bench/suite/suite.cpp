// What the sections share; see suite.h.
#include "suite.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

namespace fs = std::filesystem;

namespace bench {

// Names are compared whole, and an empty list selects everything.
bool Suite::selected(const std::string& name) const {
  return only.empty() || std::find(only.begin(), only.end(), name) != only.end();
}

// Takes its own copy because it sorts. No values give a Figure with valid false, which the
// formatters print as "-".
Figure summarize(std::vector<double> values) {
  Figure figure;
  if (values.empty()) return figure;
  std::sort(values.begin(), values.end());
  std::size_t n = values.size();
  figure.min = values.front();
  figure.max = values.back();
  // Seven values give the one at index 3; four give the mean of those at 1 and 2.
  figure.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  figure.valid = true;
  return figure;
}

std::vector<std::vector<Usage>> measure(Suite& suite, const std::vector<Command>& commands, int repeat) {
  // Each list ends with suite.runs entries, and each entry is already the total of `repeat`
  // starts.
  std::vector<std::vector<Usage>> usages(commands.size());
  for (int round = 0; round < suite.runs; ++round)
    for (std::size_t c = 0; c < commands.size(); ++c) usages[c].push_back(suite.launcher.run_repeated(commands[c], repeat));
  return usages;
}

std::vector<double> cpu_of(const std::vector<Usage>& usages) {
  std::vector<double> values;
  for (const Usage& u : usages) values.push_back(u.cpu_seconds);
  return values;
}

std::vector<double> peak_of(const std::vector<Usage>& usages) {
  std::vector<double> values;
  for (const Usage& u : usages) values.push_back(static_cast<double>(u.peak_kib));
  return values;
}

// An empty list counts as ok.
bool all_ok(const std::vector<Usage>& usages) {
  return std::all_of(usages.begin(), usages.end(), [](const Usage& u) { return u.ok; });
}

// The compiler runs inside the work directory, so the bare name is enough; its output is kept
// beside the game for the failure message to point to.
bool compile_game(Suite& suite, const std::string& name) {
  Command command;
  command.argv = {suite.umc(), name};
  command.cwd = suite.work.string();
  command.output = (suite.work / (name + ".umc.out")).string();
  command.errors = command.output + ".err";
  if (suite.launcher.run(command).ok) return true;
  std::printf("umc failed on %s: see %s\n", (suite.work / (name + ".s")).c_str(), command.output.c_str());
  ++suite.failures;
  return false;
}

bool copy_to_work(Suite& suite, const fs::path& from, const std::string& name) {
  std::error_code error;
  // The error_code overload reports failure through error instead of throwing, and a file left by
  // an earlier run is replaced.
  fs::copy_file(from, suite.work / name, fs::copy_options::overwrite_existing, error);
  if (!error) return true;
  std::printf("cannot copy %s: %s\n", from.c_str(), error.message().c_str());
  ++suite.failures;
  return false;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string format_ms(Suite& suite, const Figure& figure) {
  if (!figure.valid) return "-";
  char text[64];
  bool noisy = figure.noisy();
  // The count rises on every call, so format each figure only once. A minimum of 0.100 s and a
  // median of 0.112 s spread by 0.12, over kNoisySpread, and print "100.0 (112.0)!".
  if (noisy) ++suite.noisy;
  std::snprintf(text, sizeof text, "%.1f (%.1f)%s", figure.min * 1e3, figure.median * 1e3, noisy ? "!" : "");
  return text;
}

std::string format_ratio(const Figure& a, const Figure& b) {
  // A zero minimum in b would divide by zero, so it yields "-" as a missing figure does.
  if (!a.valid || !b.valid || b.min <= 0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", a.min / b.min);
  return text;
}

}  // namespace bench

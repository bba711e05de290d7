// The memory and save sections. Memory: the peak resident memory of a game with 20,000 live
// objects of 8 properties beyond that of the same game with none, per object. Save and
// restore: whole games driven by standard input that save, or save once and restore, many
// times; the cost of one save or restore is the difference from the game run without them.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "generate.h"
#include "suite.h"

namespace fs = std::filesystem;

namespace bench {

namespace {

constexpr int kObjects = 20000;
constexpr int kProperties = 8;
// With 8 properties this comes to 96 bytes.
constexpr double kBytesPerObject = 8.0 * kProperties + 32;  // the target: 8 per property, 32 per object

// Bytes per object between two peaks in KiB.
double per_object(const Figure& empty, const Figure& full, int objects) {
  // Subtracting the empty game cancels what the program needs before it holds any object. The
  // factor 1024 turns KiB into bytes: a difference of 1875 KiB over 20000 objects is exactly 96
  // bytes each.
  return (full.min - empty.min) * 1024 / objects;
}

// Times in the three figures are CPU seconds of whole games, so the cost of a single save or
// restore has to be derived from their differences.
struct Saving {
  int objects = 0, times = 0;
  Figure none, save, restore;
  std::uintmax_t file_bytes = 0;
};

// Runs the restore game once, untimed, and counts its "restored" lines, since a game whose
// restores fail could still end normally and give a meaningless time. It works on a copy of the
// command, so the timed runs do not write to the checked output file.
bool count_restores(Suite& suite, const Command& restore, int times) {
  Command checked = restore;
  checked.output = checked.input + ".out";
  Usage usage = suite.launcher.run(checked);
  std::string output = read_file(checked.output);
  int found = 0;
  // Stepping one character past each match keeps find from returning the same one forever.
  for (std::size_t at = 0; (at = output.find("restored\n", at)) != std::string::npos; ++at) ++found;
  if (usage.ok && found == times) return true;
  std::printf("  the restores did not all succeed (%d of %d): see %s\n", found, times, checked.output.c_str());
  ++suite.failures;
  return false;
}

// Fills *saving for one game size. The steps depend on each other: the sources must exist before
// compiling, and the checked restore run comes before the timings.
bool measure_saving(Suite& suite, int objects, Saving* saving) {
  std::string name = "save_" + std::to_string(objects);
  saving->objects = objects;
  // 1000 objects are saved 800 times and 20000 objects 40 times.
  saving->times = 800000 / objects;  // the same number of objects saved at every size
  if (!write_save_game(suite.work, name.c_str(), objects, saving->times)) {
    std::printf("cannot write %s in %s\n", name.c_str(), suite.work.c_str());
    ++suite.failures;
    return false;
  }
  if (!compile_game(suite, name)) return false;
  std::vector<Command> commands(3);
  const char* inputs[] = {".none", ".save", ".restore"};
  for (std::size_t i = 0; i < commands.size(); ++i) {
    commands[i].argv = {suite.umi(), name};
    commands[i].cwd = suite.work.string();
    commands[i].input = (suite.work / (name + inputs[i])).string();
  }
  // The restore input begins with a save, so this run also leaves behind the position file whose
  // size is read next.
  if (!count_restores(suite, commands[2], saving->times)) return false;
  std::error_code error;
  saving->file_bytes = fs::file_size(suite.work / (name + ".pos"), error);
  std::vector<std::vector<Usage>> usages = measure(suite, commands);
  saving->none = summarize(cpu_of(usages[0]));
  saving->save = summarize(cpu_of(usages[1]));
  saving->restore = summarize(cpu_of(usages[2]));
  return true;
}

double save_seconds(const Saving& s) { return (s.save.min - s.none.min) / s.times; }
double restore_seconds(const Saving& s) { return (s.restore.min - s.none.min - save_seconds(s)) / s.times; }

}  // namespace

void run_memory(Suite& suite) {
  std::printf("\nMemory: peak resident memory of %d live objects of %d properties beyond the empty game;\n"
              "target <= %.0f bytes per object (8 per property + 32)\n",
              kObjects, kProperties, kBytesPerObject);
  std::vector<Command> commands;
  // The empty game goes first, so the commands end up as umi empty, lua empty, umi full, lua full,
  // or just the two umi runs without Lua. The indexes into usages below rely on this order.
  for (int objects : {0, kObjects}) {
    std::string name = "memory_" + std::to_string(objects);
    if (!write_memory_game(suite.work, name.c_str(), objects)) {
      std::printf("cannot write %s in %s\n", name.c_str(), suite.work.c_str());
      ++suite.failures;
      return;
    }
    if (!compile_game(suite, name)) return;
    Command umi;
    umi.argv = {suite.umi(), name};
    umi.cwd = suite.work.string();
    commands.push_back(umi);
    if (suite.lua) {
      Command lua;
      lua.argv = {"lua5.4", name + ".lua"};
      lua.cwd = suite.work.string();
      commands.push_back(lua);
    }
  }
  std::vector<std::vector<Usage>> usages = measure(suite, commands);
  // Distance from the empty umi run to the full one.
  std::size_t step = suite.lua ? 2 : 1;
  Figure umi_empty = summarize(peak_of(usages[0])), umi_full = summarize(peak_of(usages[step]));
  double umi_bytes = per_object(umi_empty, umi_full, kObjects);
  std::printf("umi: empty game %.0f KiB, with %d objects %.0f KiB: %.1f bytes per object; met: %s\n", umi_empty.min,
              kObjects, umi_full.min, umi_bytes, umi_bytes <= kBytesPerObject ? "yes" : "no");
  if (suite.lua) {
    Figure lua_empty = summarize(peak_of(usages[1])), lua_full = summarize(peak_of(usages[3]));
    std::printf("lua5.4, tables of %d fields, for comparison: %.1f bytes per table\n", kProperties,
                per_object(lua_empty, lua_full, kObjects));
  }
}

void run_save(Suite& suite) {
  std::printf("\nSave and restore: whole games, CPU ms min (median) of %d runs: the game alone, with its saves,\n"
              "and with one save and its restores; one save or restore is the difference, divided by their number\n",
              suite.runs);
  std::printf("%-8s %6s %8s %17s %17s %17s %9s %9s %8s %8s\n", "objects", "times", "file", "game alone",
              "with saves", "with restores", "ms/save", "ms/rest.", "ns/obj s", "ns/obj r");
  std::vector<Saving> savings;
  for (int objects : {1000, 20000}) {
    Saving s;
    // A failure ends the section, so both sizes are present when the summary compares them.
    if (!measure_saving(suite, objects, &s)) return;
    // Seconds are scaled to milliseconds per operation and nanoseconds per object: 1 ms for a save
    // of 1000 objects shows as 1000 ns.
    std::printf("%-8d %6d %8ju %17s %17s %17s %9.3f %9.3f %8.1f %8.1f\n", s.objects, s.times, s.file_bytes,
                format_ms(suite, s.none).c_str(), format_ms(suite, s.save).c_str(),
                format_ms(suite, s.restore).c_str(), save_seconds(s) * 1e3, restore_seconds(s) * 1e3,
                save_seconds(s) / s.objects * 1e9, restore_seconds(s) / s.objects * 1e9);
    // Shows each row as soon as it is ready, before the next size is measured.
    std::fflush(stdout);
    savings.push_back(s);
  }
  const Saving& small = savings.front();
  const Saving& large = savings.back();
  // Divides the large game's cost per object by the small game's: 1200 ns against 1500 ns prints
  // 0.80, while a result above 1 means the cost grows faster than the number of objects.
  std::printf("cost per object at %d objects / at %d (at most 1: linear or better): save %.2f, restore %.2f\n",
              large.objects,
              small.objects, save_seconds(large) / large.objects / (save_seconds(small) / small.objects),
              restore_seconds(large) / large.objects / (restore_seconds(small) / small.objects));
}

}  // namespace bench

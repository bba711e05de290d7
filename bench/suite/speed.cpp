// The speed section: each workload run as a game by umi and as a plain program by lua5.4 (and
// by luajit -joff when it is installed), side by side. Before any timing, one run of each side
// is checked: the game's output, with its pager's MORE lines taken out, must be the Lua
// program's byte for byte (each Lua program ends by printing the game's last prompt, ">").
#include <cstdio>
#include <string>
#include <vector>

#include "generate.h"
#include "suite.h"

namespace fs = std::filesystem;

namespace bench {

namespace {

struct Workload {
  const char* name;
  const char* what;
  const char* input;  // standard input, a file of the work directory; nullptr for /dev/null
  int repeat;         // starts of the command per figure
  bool startup;       // the example game against an empty Lua chunk: no output to compare
};

constexpr double kTarget = 0.5;  // umi's CPU time at most this times lua5.4's

constexpr Workload kWorkloads[] = {
    {"count", "counting loop with %: 30M iterations in nested loops", nullptr, 1, false},
    {"fib", "naive recursive fib 35 through method calls (30M calls)", nullptr, 1, false},
    {"calls", "15M method calls with three arguments", nullptr, 1, false},
    {"props", "1000 objects x 8 properties: 10M visits reading and writing all 8", nullptr, 1, false},
    {"churn", "create/destroy churn, 1M objects, no other object alive", nullptr, 1, false},
    {"churn_alive", "create/destroy churn, 1M objects, 1000 objects alive", nullptr, 1, false},
    {"print", "printing 1M six-word lines to /dev/null", nullptr, 1, false},
    {"match", "matching 100k commands in a 200-class, 320-pattern game", "match.in", 1, false},
    {"startup", "start, load a small game, end at end of input (100 starts) vs lua5.4 -e ''", nullptr, 100, true},
};

// The game's output without the pager's lines: after every 24 line ends it writes "MORE...",
// then "\r       \r" once the key is pressed (at once when nobody is at a terminal).
std::string without_pager(std::string text) {
  static const std::string more = "MORE...\r       \r";
  std::string kept;
  kept.reserve(text.size());
  std::size_t from = 0;
  for (std::size_t at; (at = text.find(more, from)) != std::string::npos; from = at + more.size())
    kept.append(text, from, at - from);
  kept.append(text, from);
  return kept;
}

struct Sides {
  Command umi, lua, luajit;
};

Sides commands_for(const Suite& suite, const Workload& w) {
  Sides sides;
  std::string work = suite.work.string();
  std::string input = w.input ? (suite.work / w.input).string() : "/dev/null";
  std::string script = (suite.work / (std::string(w.name) + ".lua")).string();
  sides.umi.argv = {suite.umi(), w.name};
  sides.lua.argv = {"lua5.4", script};
  sides.luajit.argv = {"luajit", "-joff", script};
  if (w.startup) {
    sides.lua.argv = {"lua5.4", "-e", ""};
    sides.luajit.argv = {"luajit", "-joff", "-e", ""};
  }
  for (Command* c : {&sides.umi, &sides.lua, &sides.luajit}) {
    c->cwd = work;
    c->input = input;
  }
  return sides;
}

// Runs the command once with its output kept in NAME.SIDE.out; the output, or why there is
// none.
bool output_of(Suite& suite, Command command, const std::string& file, std::string* output) {
  command.output = (suite.work / file).string();
  command.errors = command.output + ".err";
  Usage usage = suite.launcher.run(command);
  if (!usage.ok) {
    std::printf("  %s failed (status %d): see %s and %s.err\n", command.argv[0].c_str(), usage.status,
                command.output.c_str(), command.output.c_str());
    ++suite.failures;
    return false;
  }
  *output = read_file(command.output);
  return true;
}

// Whether both sides print the same; says what differs when they do not.
bool same_output(Suite& suite, const Workload& w, const Sides& sides) {
  std::string name = w.name, umi, lua, luajit;
  if (!output_of(suite, sides.umi, name + ".umi.out", &umi)) return false;
  if (!suite.lua) return true;
  if (!output_of(suite, sides.lua, name + ".lua.out", &lua)) return false;
  bool same = true;
  if (without_pager(umi) != lua) {
    std::printf("  %s: umi and lua5.4 print different results (%s.umi.out, %s.lua.out)\n", w.name, name.c_str(),
                name.c_str());
    same = false;
  }
  if (suite.luajit && output_of(suite, sides.luajit, name + ".luajit.out", &luajit) && luajit != lua) {
    std::printf("  %s: luajit and lua5.4 print different results (%s.luajit.out, %s.lua.out)\n", w.name,
                name.c_str(), name.c_str());
    same = false;
  }
  if (!same) ++suite.failures;
  return same;
}

bool prepare(Suite& suite, const Workload& w) {
  std::string name = w.name;
  if (w.startup) return copy_to_work(suite, suite.example, "startup.s") && compile_game(suite, name);
  if (name == "match") {
    if (!write_match_game(suite.work)) {
      std::printf("cannot write the matching game in %s\n", suite.work.c_str());
      ++suite.failures;
      return false;
    }
  } else if (!copy_to_work(suite, suite.workloads / (name + ".s"), name + ".s") ||
             !copy_to_work(suite, suite.workloads / (name + ".lua"), name + ".lua")) {
    return false;
  }
  return compile_game(suite, name);
}

bool wanted(const Suite& suite, const Workload& w) { return suite.selected("speed") || suite.selected(w.name); }

}  // namespace

bool wants_speed(const Suite& suite) {
  for (const Workload& w : kWorkloads)
    if (wanted(suite, w)) return true;
  return false;
}

void run_speed(Suite& suite) {
  std::printf("\nSpeed: CPU ms, min (median) of %d runs; target umi/lua <= %.2f\n", suite.runs, kTarget);
  for (const Workload& w : kWorkloads)
    if (wanted(suite, w)) std::printf("  %-12s %s\n", w.name, w.what);
  std::printf("%-12s %17s %17s %8s %7s", "workload", "umi", "lua5.4", "umi/lua", "met");
  if (suite.luajit) std::printf(" %17s %9s %10s", "luajit -joff", "jit/lua", "umi/jit");
  std::printf("\n");
  for (const Workload& w : kWorkloads) {
    if (!wanted(suite, w)) continue;
    if (!prepare(suite, w)) continue;
    Sides sides = commands_for(suite, w);
    bool checked = w.startup || same_output(suite, w, sides);
    std::vector<Command> commands{sides.umi};
    if (suite.lua) commands.push_back(sides.lua);
    if (suite.lua && suite.luajit) commands.push_back(sides.luajit);
    std::vector<std::vector<Usage>> usages = measure(suite, commands, w.repeat);
    for (std::size_t c = 0; c < commands.size(); ++c)
      if (!all_ok(usages[c])) {
        std::printf("  %s: a timed run of %s failed\n", w.name, commands[c].argv[0].c_str());
        ++suite.failures;
        checked = false;
      }
    Figure umi = summarize(cpu_of(usages[0]));
    Figure lua = suite.lua ? summarize(cpu_of(usages[1])) : Figure{};
    Figure jit = suite.lua && suite.luajit ? summarize(cpu_of(usages[2])) : Figure{};
    std::string met = "-";
    if (!checked) met = "invalid";
    else if (lua.valid) met = umi.min <= kTarget * lua.min ? "yes" : "no";
    std::printf("%-12s %17s %17s %8s %7s", w.name, format_ms(suite, umi).c_str(), format_ms(suite, lua).c_str(),
                format_ratio(umi, lua).c_str(), met.c_str());
    if (suite.luajit)
      std::printf(" %17s %9s %10s", format_ms(suite, jit).c_str(), format_ratio(jit, lua).c_str(),
                  format_ratio(umi, jit).c_str());
    std::printf("\n");
    std::fflush(stdout);
  }
}

}  // namespace bench

#include "tests/support/loaded_game.h"

#include <cstdio>

#include "interpreter/loader.h"
#include "interpreter/vm.h"
#include "support/checked.h"

namespace umvir_test {

namespace {

// The file of the load in progress. A refused game ends the process through fatal(), which runs
// no destructors, so the file is removed by fatal's cleanup instead (tests check refusals in
// child processes, one refusal each).
std::string loading;

void remove_loading_file() { std::remove(loading.c_str()); }

}  // namespace

std::shared_ptr<const umi::Program> load_test_program(const gamefile::GameFile& game, bool fuse) {
  GameFileOnDisk file(game);
  loading = file.path();
  set_fatal_cleanup(remove_loading_file);
  auto program = umi::load_program(file.path().c_str(), fuse);
  set_fatal_cleanup(nullptr);
  return program;
}

void capture_console(umi::Game& game, Capture& capture) {
  game.console.set_io(umi::ConsoleIo{[&capture](std::string_view bytes) { capture.text.append(bytes); },
                                     [&capture] { ++capture.key_waits; }});
}

Loaded::Loaded(const gamefile::GameFile& description, bool fuse) : game(load_test_program(description, fuse)) {
  capture_console(game, out);
}

std::string Loaded::run_init() {
  umi::zero_globals(game);
  umi::run_method(game, 0, game.code().initmethod, nullptr);
  game.console.putc('\n');
  std::string text = out.text;
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace umvir_test

#include "tests/support/loaded_game.h"

#include "interpreter/loader.h"
#include "interpreter/vm.h"

namespace umvir_test {

std::shared_ptr<const umi::Program> load_test_program(const gamefile::GameFile& game, bool fuse) {
  GameFileOnDisk file(game);
  return umi::load_program(file.path().c_str(), fuse);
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

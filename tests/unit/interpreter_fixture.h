// Building small games in memory for the interpreter's unit tests: a game is described with
// C++ values, written to a temporary game file, loaded with load_program, and played with its
// console output captured in a string.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "format/opcodes.h"
#include "interpreter/game.h"
#include "interpreter/loader.h"
#include "interpreter/vm.h"

namespace umvir_test {

using namespace umi;

struct Ins {
  Op op;
  int arg = 0;
};

struct TestMethod {
  std::int16_t type = VOID;
  std::vector<std::pair<std::int16_t, std::int16_t>> args;  // type code, selector
  std::vector<std::int16_t> vars;
  std::vector<std::vector<std::int16_t>> verbs;
  std::int16_t message = -1;
  std::vector<Ins> code;
  // Raw instruction words, used instead of code when not empty (for opcodes outside Op).
  std::vector<std::pair<int, int>> raw;
};

struct TestGame {
  std::vector<std::string> strings = {"*NULL STRING*"};
  std::vector<std::int16_t> globals = {OBJECT};
  std::vector<std::int16_t> props = {INT};
  std::vector<std::string> vocab = {"word"};
  std::vector<std::vector<std::vector<std::int16_t>>> classes = {{{0}}};
  std::vector<TestMethod> methods = {TestMethod{}};
  std::int16_t init = 0;
  std::int16_t select = -1;

  // Index of a new string-table entry.
  int string(const std::string& text) {
    strings.push_back(text);
    return static_cast<int>(strings.size()) - 1;
  }

  std::string bytes() const {
    std::string out("umv\0", 4);
    auto word = [&](int v) {
      out += static_cast<char>(v & 0xFF);
      out += static_cast<char>((v >> 8) & 0xFF);
    };
    auto text = [&](const std::string& s) {
      word(static_cast<int>(s.size()));
      out += s;
    };
    word(static_cast<int>(strings.size()));
    for (const auto& s : strings) text(s);
    word(static_cast<int>(globals.size()));
    for (auto t : globals) word(t);
    word(static_cast<int>(props.size()));
    for (auto t : props) word(t);
    word(static_cast<int>(vocab.size()));
    for (const auto& w : vocab) text(w);
    word(static_cast<int>(classes.size()));
    for (const auto& c : classes) {
      word(static_cast<int>(c.size()));
      for (const auto& p : c) {
        word(static_cast<int>(p.size()));
        for (auto w : p) word(w);
      }
    }
    word(static_cast<int>(methods.size()));
    word(init);
    word(select);
    for (const auto& m : methods) {
      word(m.type);
      word(static_cast<int>(m.args.size()));
      for (auto [t, s] : m.args) {
        word(t);
        word(s);
      }
      word(static_cast<int>(m.vars.size()));
      for (auto t : m.vars) word(t);
      word(static_cast<int>(m.verbs.size()));
      for (const auto& p : m.verbs) {
        word(static_cast<int>(p.size()));
        for (auto e : p) word(e);
      }
      word(m.message);
      if (!m.raw.empty()) {
        word(static_cast<int>(m.raw.size()));
        for (auto [op, arg] : m.raw) {
          word(op);
          word(arg);
        }
      } else {
        word(static_cast<int>(m.code.size()));
        for (const Ins& i : m.code) {
          word(static_cast<int>(i.op));
          word(i.arg);
        }
      }
    }
    return out;
  }
};

inline std::string temp_game_path() {
  static int counter = 0;
  return (std::filesystem::temp_directory_path() /
          ("umvir-umi-" + std::to_string(getpid()) + "-" + std::to_string(counter++)))
      .string();
}

// Writes the game to a temporary file and loads it as umi would.
inline std::shared_ptr<const Program> load_test_program(const TestGame& game, bool fuse = true) {
  std::string path = temp_game_path();
  {
    std::ofstream out(path, std::ios::binary);
    out << game.bytes();
  }
  auto program = load_program(path.c_str(), fuse);
  std::filesystem::remove(path);
  return program;
}

// Where a game's console output goes in a test, and how many MORE pauses waited for a key.
struct Capture {
  std::string text;
  int key_waits = 0;
};

// Routes the game's console output into capture and counts its MORE waits there.
inline void capture_console(Game& game, Capture& capture) {
  game.console.set_io(ConsoleIo{[&capture](std::string_view bytes) { capture.text.append(bytes); },
                                [&capture] { ++capture.key_waits; }});
}

// A game loaded from a description, its console captured.
struct Loaded {
  explicit Loaded(const TestGame& description, bool fuse = true) : game(load_test_program(description, fuse)) {
    capture_console(game, out);
  }
  Loaded(const Loaded&) = delete;
  Loaded& operator=(const Loaded&) = delete;

  // Runs the init method as a new game does; returns what the console printed (pending word
  // included, so that a text without a final space still shows).
  std::string run_init() {
    zero_globals(game);
    run_method(game, 0, game.code().initmethod, nullptr);
    game.console.putc('\n');
    std::string text = out.text;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }

  Capture out;
  Game game;
};

// A game whose init method is the code given, with locals of the given types.
inline TestGame game_with_init(std::vector<Ins> code, std::vector<std::int16_t> vars = {}) {
  TestGame g;
  g.methods[0].code = std::move(code);
  g.methods[0].vars = std::move(vars);
  return g;
}

}  // namespace umvir_test

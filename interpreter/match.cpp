#include "interpreter/match.h"

#include <algorithm>
#include <string>

#include "interpreter/game.h"
#include "interpreter/vm.h"

namespace umi {

namespace {

// The first class, in table order, with a phrase equal to the n entries at run; -1 for none.
int find_class(const Program& program, const std::int16_t* run, int n);

// The first live object of class c, oldest first, that selector s accepts (any object of the
// class when s is -1); null when none does. Selectors are game code and may create, destroy
// or restore objects: the walk goes on after the object just tried (after its place in
// creation order when the selector destroyed it), so objects created meanwhile are reached
// too, and it ends with null once a restore has replaced the list. An object that its own
// selector destroyed is not accepted.
Cell find_object(Game& game, int s, int c);

// A phrase as a key: its entries' bytes.
std::string phrase_key(const std::int16_t* words, int n) {
  return std::string(reinterpret_cast<const char*>(words), static_cast<std::size_t>(n) * sizeof(std::int16_t));
}

// Tries one pattern of method m against the command entries; fills the game's cmdargs and
// bound. Most attempts fail on a plain word before they name any argument, so bound is
// cleared only once the attempt names one or succeeds.
bool try_pattern(Game& game, const Method& m, const Phrase& pattern, const std::int16_t* command, int ncommand) {
  bool cleared = false;
  auto clear_bound = [&] {
    if (!cleared) std::fill(game.bound.begin(), game.bound.begin() + m.nargs, 0);
    cleared = true;
  };
  const int nwords = static_cast<int>(pattern.size());
  int p = 0, left = ncommand;
  for (int k = 0;; ++k) {
    if (left == 0) {
      if (k != nwords) return false;
      clear_bound();
      return true;
    }
    if (k == nwords) return false;
    int e = pattern[static_cast<std::size_t>(k)];
    int rest = nwords - k - 1;
    if (e >= 0) {
      if (command[p] != e) return false;
      ++p;
      --left;
      continue;
    }
    auto a = static_cast<std::size_t>(~e);
    if (m.argtypes[a] == INT) {
      if (command[p] >= 0) return false;  // a word, or NUMBER_OUT_OF_RANGE
      game.cmdargs[a] = make_int(~command[p]);
      ++p;
      --left;
    } else {
      int c = -1, len = 1;
      for (; len + rest <= left; ++len)
        if ((c = find_class(game.code(), command + p, len)) != -1) break;
      if (c == -1) return false;
      game.cmdargs[a] = make_int(c);
      p += len;
      left -= len;
    }
    clear_bound();
    game.bound[a] = 1;
  }
}

void print_message(Game& game, int method, const char* otherwise) {
  const Program& program = game.code();
  int message = method >= 0 ? program.methods[static_cast<std::size_t>(method)].message : -1;
  if (message >= 0 && message < program.nstrings())
    game.console.puts(program.strings[static_cast<std::size_t>(message)]);
  else if (otherwise != nullptr)
    game.console.puts(otherwise);
}

void dispatch_command(Game& game, int m, int addressee_class) {
  const Program& program = game.code();
  const Method& method = program.methods[static_cast<std::size_t>(m)];
  Cell receiver = game.globals[0];
  if (addressee_class != -1) {
    if (program.selectmethod == -1) {
      game.console.puts("You can't talk to that.\n");
      return;
    }
    receiver = find_object(game, program.selectmethod, addressee_class);
    if (!game.objects.exists(receiver)) {
      print_message(game, program.selectmethod, "You can't talk to that.\n");
      return;
    }
  }
  for (int i = 0; i < method.nargs; ++i) {
    auto a = static_cast<std::size_t>(i);
    Cell& cell = game.cmdargs[a];
    if (!game.bound[a]) {
      cell = 0;  // INT 0, string 0 and null at once
    } else if (method.argtypes[a] == OBJECT) {
      int selector = method.selectors[a];
      cell = find_object(game, selector, int_of(cell));
      if (!game.objects.exists(cell)) {
        print_message(game, selector, nullptr);
        return;
      }
    }
  }
  run_method(game, receiver, m, method.nargs > 0 ? game.cmdargs.data() : nullptr);
}

int find_class(const Program& program, const std::int16_t* run, int n) {
  auto found = program.class_of_phrase.find(phrase_key(run, n));
  return found == program.class_of_phrase.end() ? -1 : found->second;
}

Cell find_object(Game& game, int s, int c) {
  ObjectStore& objects = game.objects;
  std::uint32_t epoch = objects.replaced();
  std::uint32_t n = objects.first();
  while (n != 0) {
    if (objects.class_of(n) != c) {
      n = objects.next(n);
      continue;
    }
    Cell candidate = objects.handle_of(n);
    if (s == -1) return candidate;
    std::uint64_t serial = objects.serial_of(n);
    Cell result = run_method(game, candidate, s, nullptr);
    // The selector ran game code: it may have created, destroyed or restored objects. Nothing
    // of the walk's old place is trusted until checked.
    if (objects.replaced() != epoch) return 0;  // a restore or a new game replaced the list
    if (std::uint32_t still = objects.slot_of(candidate)) {
      if (int_of(result) != 0) return candidate;
      n = objects.next(still);
    } else {
      // The candidate itself is gone: go on with the first object created after it.
      n = objects.first();
      while (n != 0 && objects.serial_of(n) < serial) n = objects.next(n);
    }
  }
  return 0;
}

}  // namespace

void index_phrases(Program& program) {
  program.class_of_phrase.clear();
  for (int c = 0; c < program.nclasses(); ++c)
    for (const Phrase& phrase : program.classes[static_cast<std::size_t>(c)].phrases)
      program.class_of_phrase.emplace(phrase_key(phrase.data(), static_cast<int>(phrase.size())), c);  // keeps the first
}

void match_command(Game& game) {
  const Program& program = game.code();
  for (;;) {
    read_command(game);
    const Command& typed = game.command;
    const std::int16_t* command = typed.words.data();
    int ncommand = typed.nwords;
    int addressee_class = -1;
    if (typed.commapos != -1) {
      if (typed.commapos > 0) addressee_class = find_class(program, typed.words.data(), typed.commapos);
      if (addressee_class == -1) {
        game.console.puts("I don't know who you're trying to talk to.\n");
        continue;
      }
      command = typed.words.data() + typed.commapos;
      ncommand = typed.nwords - typed.commapos;
    }
    for (const Method& method : program.methods) {
      if (static_cast<std::size_t>(method.nargs) > game.cmdargs.size()) {
        game.cmdargs.resize(static_cast<std::size_t>(method.nargs));
        game.bound.resize(static_cast<std::size_t>(method.nargs));
      }
      for (const Phrase& pattern : method.verbs) {
        if (try_pattern(game, method, pattern, command, ncommand)) {
          game.history.record(game);
          dispatch_command(game, static_cast<int>(&method - program.methods.data()), addressee_class);
          game.history.settle(game);
          return;
        }
      }
    }
    game.console.puts("I don't understand you.\n");
  }
}

}  // namespace umi

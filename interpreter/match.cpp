#include "interpreter/match.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "interpreter/console.h"
#include "interpreter/reader.h"
#include "interpreter/vm.h"

namespace umi {

namespace {

// Phrases as keys: their entries' bytes. Each phrase maps to the first class that has it, so a
// look-up costs the length of the run, however many classes the game has.
std::unordered_map<std::string, int> class_of_phrase;
bool class_index_built = false;

std::string phrase_key(const std::int16_t* words, int n) {
  return std::string(reinterpret_cast<const char*>(words), static_cast<std::size_t>(n) * sizeof(std::int16_t));
}

void build_class_index() {
  class_of_phrase.clear();
  for (int c = 0; c < nclasses; ++c)
    for (int p = 0; p < classes[c].nphrases; ++p) {
      const Phrase& phrase = classes[c].phrases[p];
      class_of_phrase.emplace(phrase_key(phrase.words, phrase.nwords), c);  // keeps the first class
    }
  class_index_built = true;
}

// The state of one pattern attempt: the argument cells it fills and which of them it named.
std::vector<Cell> cmdargs;
std::vector<char> bound;

// Tries one pattern of method m against the command entries; fills cmdargs and bound.
bool try_pattern(const Method& m, const Phrase& pattern, const std::int16_t* command, int ncommand) {
  std::fill(bound.begin(), bound.begin() + m.nargs, 0);
  int p = 0, left = ncommand;
  for (int k = 0;; ++k) {
    if (left == 0) return k == pattern.nwords;
    if (k == pattern.nwords) return false;
    int e = pattern.words[k];
    int rest = pattern.nwords - k - 1;
    if (e >= 0) {
      if (command[p] != e) return false;
      ++p;
      --left;
      continue;
    }
    int a = ~e;
    if (m.argtypes[a] == INT) {
      if (command[p] >= 0) return false;  // a word, or NUMBER_OUT_OF_RANGE
      cmdargs[static_cast<std::size_t>(a)] = make_int(~command[p]);
      ++p;
      --left;
    } else {
      int c = -1, len = 1;
      for (; len + rest <= left; ++len)
        if ((c = find_class(command + p, len)) != -1) break;
      if (c == -1) return false;
      cmdargs[static_cast<std::size_t>(a)] = make_int(c);
      p += len;
      left -= len;
    }
    bound[static_cast<std::size_t>(a)] = 1;
  }
}

void print_message(int method, const char* otherwise) {
  int message = method >= 0 ? methods[method].message : -1;
  if (message >= 0 && message < nstrings)
    console_puts(strings[message]);
  else if (otherwise != nullptr)
    console_puts(otherwise);
}

void dispatch_command(int m, int addressee_class) {
  const Method& method = methods[m];
  Cell receiver = globals[0];
  if (addressee_class != -1) {
    if (selectmethod == -1) {
      console_puts("You can't talk to that.\n");
      return;
    }
    receiver = find_object(selectmethod, addressee_class);
    if (object_of(receiver) == nullptr) {
      print_message(selectmethod, "You can't talk to that.\n");
      return;
    }
  }
  for (int i = 0; i < method.nargs; ++i) {
    Cell& cell = cmdargs[static_cast<std::size_t>(i)];
    if (!bound[static_cast<std::size_t>(i)]) {
      cell = 0;  // INT 0, string 0 and null at once
    } else if (method.argtypes[i] == OBJECT) {
      int selector = method.selectors[i];
      cell = find_object(selector, int_of(cell));
      if (object_of(cell) == nullptr) {
        print_message(selector, nullptr);
        return;
      }
    }
  }
  Cell result;
  run_method(receiver, m, method.nargs > 0 ? cmdargs.data() : nullptr, &result);
}

}  // namespace

void forget_class_index() {
  class_of_phrase.clear();
  class_index_built = false;
}

int find_class(const std::int16_t* run, int n) {
  if (!class_index_built) build_class_index();
  auto found = class_of_phrase.find(phrase_key(run, n));
  return found == class_of_phrase.end() ? -1 : found->second;
}

Cell find_object(int s, int c) {
  std::uint32_t epoch = objects_replaced;
  ring_node* n = objects.next;
  while (n != &objects) {
    const Object* o = reinterpret_cast<const Object*>(n);
    if (o->cls != c) {
      n = n->next;
      continue;
    }
    if (s == -1) return o->handle;
    Cell candidate = o->handle;
    std::uint64_t serial = o->serial;
    Cell result = 0;
    run_method(candidate, s, nullptr, &result);
    // The selector ran game code: it may have created, destroyed or restored objects. Nothing
    // of the walk's old place is trusted until checked.
    if (objects_replaced != epoch) return 0;  // a restore or a new game replaced the list
    if (const Object* still = object_of(candidate)) {
      if (int_of(result) != 0) return candidate;
      n = still->link.next;
    } else {
      // The candidate itself is gone: go on with the first object created after it.
      n = objects.next;
      while (n != &objects && reinterpret_cast<const Object*>(n)->serial < serial) n = n->next;
    }
  }
  return 0;
}

void match_command() {
  for (;;) {
    read_command();
    const std::int16_t* command = cmdwords;
    int ncommand = ncmdwords;
    int addressee_class = -1;
    if (commapos != -1) {
      if (commapos > 0) addressee_class = find_class(cmdwords, commapos);
      if (addressee_class == -1) {
        console_puts("I don't know who you're trying to talk to.\n");
        continue;
      }
      command = cmdwords + commapos;
      ncommand = ncmdwords - commapos;
    }
    for (int m = 0; m < nmethods; ++m) {
      const Method& method = methods[m];
      if (static_cast<std::size_t>(method.nargs) > cmdargs.size()) {
        cmdargs.resize(static_cast<std::size_t>(method.nargs));
        bound.resize(static_cast<std::size_t>(method.nargs));
      }
      for (int v = 0; v < method.nverbs; ++v) {
        if (try_pattern(method, method.verbs[v], command, ncommand)) {
          dispatch_command(m, addressee_class);
          return;
        }
      }
    }
    console_puts("I don't understand you.\n");
  }
}

}  // namespace umi

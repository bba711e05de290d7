#include "compiler/writer.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "compiler/diagnostics.h"
#include "compiler/placeholders.h"
#include "compiler/tables.h"
#include "format/writer.h"
#include "support/checked.h"
#include "support/text.h"

namespace {

BinFile out;
std::string out_name;
std::vector<const char*> vocab;  // the vocabulary in ascending order

void remove_partial_file() { remove_game_file(out_name.c_str()); }

// The records of the game file, made from the compiler's tables.

int vocabulary_index(const Name* word) {
  const char* key = word->text;
  auto* result = static_cast<const char**>(std::bsearch(&key, vocab.data(), vocab.size(), sizeof vocab[0], compare_word_ptrs));
  UMC_CHECK(result);
  return static_cast<int>(result - vocab.data());
}

// Fills the vocabulary array by an in-order walk of the tree.
void sort_vocabulary() {
  std::size_t nvocab = vocabulary.items.size();
  vocab.clear();
  vocab.reserve(nvocab);
  std::size_t i = 0;
  for (void* item : vocabulary.items) {
    vocab.push_back(static_cast<const Name*>(item)->text);
    ++i;
  }
  UMC_CHECK(i == nvocab);
}

std::vector<std::int16_t> type_codes(const std::vector<Variable>& variables) {
  std::vector<std::int16_t> codes;
  codes.reserve(variables.size());
  for (const Variable& v : variables) codes.push_back(static_cast<std::int16_t>(v.type));
  return codes;
}

// A pattern word that names one of the method's arguments is that argument's slot.
int pattern_entry(const MethodRecord& method, const Name* word) {
  for (std::size_t a = 0; a < method.arguments.size(); ++a)
    if (method.arguments[a].name == word) return ~static_cast<int>(a);
  return vocabulary_index(word);
}

// The method's code is taken, not copied: the writer is the last to need it, and the game's
// largest table must not be held twice.
gamefile::Method method_record(MethodRecord& method) {
  gamefile::Method m;
  m.type = static_cast<std::int16_t>(method.type);
  m.arguments.reserve(method.arguments.size());
  for (const Argument& a : method.arguments)
    m.arguments.push_back({static_cast<std::int16_t>(a.type), static_cast<std::int16_t>(a.selector)});
  m.locals = type_codes(method.locals);
  m.patterns.reserve(method.verbs.size());
  for (const Phrase& pattern : method.verbs) {
    gamefile::Phrase& entries = m.patterns.emplace_back();
    entries.reserve(pattern.words.size());
    for (const Name* word : pattern.words) entries.push_back(static_cast<std::int16_t>(pattern_entry(method, word)));
  }
  m.message = static_cast<std::int16_t>(method.message);
  m.code = std::move(method.code);
  return m;
}

// The first method of that name, or null.
const MethodRecord* first_method(Keyword keyword) {
  int index = keywords[keyword]->method;
  return index < 0 ? nullptr : &methods[static_cast<std::size_t>(index)];
}

gamefile::GameFile game_records() {
  gamefile::GameFile game;
  game.strings.assign(strings.begin(), strings.end());
  game.globals = type_codes(globals);
  game.properties = type_codes(properties);
  game.vocabulary.assign(vocab.begin(), vocab.end());
  game.classes.reserve(classes.size());
  for (const ClassRecord& c : classes) {
    gamefile::Class& record = game.classes.emplace_back();
    record.phrases.reserve(c.phrases.size());
    for (const Phrase& phrase : c.phrases) {
      gamefile::Phrase& words = record.phrases.emplace_back();
      words.reserve(phrase.words.size());
      for (const Name* word : phrase.words) words.push_back(static_cast<std::int16_t>(vocabulary_index(word)));
    }
  }
  // The first method of each name, -1 for none (a missing init is reported by the checks, and
  // the file is then not kept).
  game.init = static_cast<std::int16_t>(keywords[K_INIT]->method);
  game.select_addressee = static_cast<std::int16_t>(keywords[K_SELECT_ADDRESSEE]->method);
  game.methods.reserve(methods.size());
  for (MethodRecord& method : methods) game.methods.push_back(method_record(method));
  return game;
}

// The checks of the whole program, in file order. Each reports an ordinary error and the
// checks go on.

// A count the readers could not read back.
void check_count(std::size_t count, const char* what) {
  if (count > max_count) compile_error("Too many %s (%zu, at most 32767)", what, count);
}

void check_method(const MethodRecord& method, const gamefile::Method& record) {
  bool command = !method.verbs.empty();
  bool selector_method = method.type == static_cast<int>(Type::INT) && method.arguments.empty();
  const char* name = method.name->text;

  if (method.arguments.size() > max_count) compile_error("Too many arguments in method \"%s\"", name);
  for (const Argument& a : method.arguments) {
    if (command && a.selector == -1 && a.type == static_cast<int>(Type::OBJECT))
      compile_error("Command method \"%s\" has no selector on object argument", name);
    if (!command && a.selector != -1) compile_error("Non-command method \"%s\" has selector on argument", name);
  }
  if (method.locals.size() > max_count) compile_error("Too many local variables in method \"%s\"", name);
  if (method.verbs.size() > max_count) compile_error("Too many verb patterns in method \"%s\"", name);
  for (const Phrase& pattern : method.verbs)
    if (pattern.words.size() > max_count) compile_error("Too many words in a verb pattern of method \"%s\"", name);
  if (method.message != -1 && !selector_method) compile_error("Non-selector method \"%s\" should not have message", name);
  for (const Instruction& instruction : record.code) {
    if (instruction.opcode == BREAK_PLACEHOLDER) compile_error("BREAK outside loop");
    if (instruction.opcode == CONTINUE_PLACEHOLDER) compile_error("CONTINUE outside loop");
  }
}

void check_game(const gamefile::GameFile& game) {
  check_count(strings.size(), "strings");
  check_count(globals.size(), "global variables");
  check_count(properties.size(), "properties");
  if (properties.empty()) compile_error("No properties defined");
  check_count(vocab.size(), "vocabulary words");
  if (vocab.empty()) compile_error("No vocabulary defined");

  check_count(classes.size(), "classes");
  for (const ClassRecord& c : classes) {
    if (c.phrases.size() > max_count) compile_error("Too many phrases in class \"%s\"", c.name->text);
    for (const Phrase& phrase : c.phrases)
      if (phrase.words.size() > max_count) compile_error("Too many words in a phrase of class \"%s\"", c.name->text);
  }

  check_count(methods.size(), "methods");
  if (const MethodRecord* init = first_method(K_INIT)) {
    if (init->type != static_cast<int>(Type::VOID)) compile_error("Init method should not return a value");
    if (!init->arguments.empty()) compile_error("Init method should not take arguments");
  } else {
    compile_error("Init method not defined");
  }
  if (const MethodRecord* select = first_method(K_SELECT_ADDRESSEE)) {
    if (select->type != static_cast<int>(Type::INT)) compile_error("Select addressee method should return an int value");
    if (!select->arguments.empty()) compile_error("Select addressee method should not take arguments");
  }

  for (std::size_t m = 0; m < methods.size(); ++m) check_method(methods[m], game.methods[m]);
}

}  // namespace

void remove_game_file(const char* name) {
  // Only what can hold a game: never a device or other special file named as the output.
  struct stat info {};
  if (::lstat(name, &info) == 0 && (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode))) ::unlink(name);
}

void write_game_file(const char* name) {
  // Everything the writing needs is allocated before the file exists.
  out_name = name;
  sort_vocabulary();
  gamefile::GameFile game = game_records();
  out = checked_create(name);
  set_fatal_cleanup(remove_partial_file);
  check_game(game);
  gamefile::write_game(out, game);
  checked_close(out);
  set_fatal_cleanup(nullptr);
}

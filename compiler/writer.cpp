#include "compiler/writer.h"

#include <limits.h>

#include <algorithm>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "compiler/compiler.h"
#include "compiler/placeholders.h"
#include "format/writer.h"
#include "support/checked.h"

namespace {

// The name of the game file being written, for the fatal cleanup that removes a partial file:
// the cleanup runs from fatal(), which can reach nothing else.
std::string out_name;

void remove_partial_file() { remove_game_file(out_name.c_str()); }

// The vocabulary in ascending order, as the file lists it.
using SortedWords = std::vector<const char*>;

int vocabulary_index(const SortedWords& vocab, const Name* word) {
  UMC_CHECK(word->word >= 0 && static_cast<std::size_t>(word->word) < vocab.size());
  return word->word;
}

// The vocabulary's words in its order; each word's Name learns its position.
SortedWords sorted_vocabulary(const Tables& tables) {
  SortedWords vocab;
  vocab.reserve(tables.vocabulary.size());
  for (Name* word : tables.vocabulary) {
    word->word = static_cast<int>(vocab.size());
    vocab.push_back(word->text);
  }
  return vocab;
}

// The records of the game file, made from the compiler's tables.

std::vector<std::int16_t> type_codes(const std::vector<Variable>& variables) {
  std::vector<std::int16_t> codes;
  codes.reserve(variables.size());
  for (const Variable& v : variables) codes.push_back(static_cast<std::int16_t>(v.type));
  return codes;
}

// A pattern word that names one of the method's arguments is that argument's slot.
int pattern_entry(const SortedWords& vocab, const MethodRecord& method, const Name* word) {
  for (std::size_t a = 0; a < method.arguments.size(); ++a)
    if (method.arguments[a].name == word) return ~static_cast<int>(a);
  return vocabulary_index(vocab, word);
}

// Writes the methods one record at a time. The record is sized, before the file exists, for
// the largest of each of its parts over all methods (the n-th verb pattern for the longest
// n-th pattern), so that filling it for each method in turn allocates nothing, and the game's
// methods are never held as records all at once.
class MethodWriter {
 public:
  explicit MethodWriter(const Tables& tables) {
    std::size_t arguments = 0, locals = 0, code = 0;
    std::vector<std::size_t> pattern_words;
    for (const MethodRecord& method : tables.methods) {
      arguments = std::max(arguments, method.arguments.size());
      locals = std::max(locals, method.locals.size());
      code = std::max(code, method.packed.size());
      if (method.verbs.size() > pattern_words.size()) pattern_words.resize(method.verbs.size());
      for (std::size_t k = 0; k < method.verbs.size(); ++k)
        pattern_words[k] = std::max(pattern_words[k], method.verbs[k].words.size());
    }
    record_.arguments.reserve(arguments);
    record_.locals.reserve(locals);
    record_.code.reserve(code);
    record_.patterns.reserve(pattern_words.size());
    patterns_.resize(pattern_words.size());
    for (std::size_t k = 0; k < pattern_words.size(); ++k) patterns_[k].reserve(pattern_words[k]);
  }

  void write(BinFile& out, const SortedWords& vocab, const MethodRecord& method) {
    gamefile::Method& m = record_;
    m.type = static_cast<std::int16_t>(method.type);
    m.arguments.clear();
    for (const Argument& a : method.arguments)
      m.arguments.push_back({static_cast<std::int16_t>(a.type), static_cast<std::int16_t>(a.selector)});
    m.locals.clear();
    for (const Variable& v : method.locals) m.locals.push_back(static_cast<std::int16_t>(v.type));
    // The pattern vectors move into the record and back, keeping their room.
    m.patterns.clear();
    for (std::size_t k = 0; k < method.verbs.size(); ++k) {
      gamefile::Phrase& entries = m.patterns.emplace_back(std::move(patterns_[k]));
      entries.clear();
      for (const Name* word : method.verbs[k].words)
        entries.push_back(static_cast<std::int16_t>(pattern_entry(vocab, method, word)));
    }
    m.message = static_cast<std::int16_t>(method.message);
    method.packed.unpack(m.code);
    gamefile::write_method(out, m);
    for (std::size_t k = 0; k < m.patterns.size(); ++k) patterns_[k] = std::move(m.patterns[k]);
  }

 private:
  gamefile::Method record_;
  std::vector<gamefile::Phrase> patterns_;
};

// The first method of that name, or null.
const MethodRecord* first_method(const Compiler& compiler, Keyword keyword) {
  int index = compiler.names.keyword(keyword)->method;
  return index < 0 ? nullptr : &compiler.tables.methods[static_cast<std::size_t>(index)];
}

// The records of the whole game but its methods, which are made one at a time as they are
// written. The compiler's strings move into them: nothing reads that table afterwards.
gamefile::GameFile game_records(Compiler& compiler, const SortedWords& vocab) {
  Tables& tables = compiler.tables;
  gamefile::GameFile game;
  // The strings are taken, not copied: a game's text may be most of its size.
  game.strings = std::move(tables.strings);
  game.globals = type_codes(tables.globals);
  game.properties = type_codes(tables.properties);
  game.vocabulary.assign(vocab.begin(), vocab.end());
  game.classes.reserve(tables.classes.size());
  for (const ClassRecord& c : tables.classes) {
    gamefile::Class& record = game.classes.emplace_back();
    record.phrases.reserve(c.phrases.size());
    for (const Phrase& phrase : c.phrases) {
      gamefile::Phrase& words = record.phrases.emplace_back();
      words.reserve(phrase.words.size());
      for (const Name* word : phrase.words) words.push_back(static_cast<std::int16_t>(vocabulary_index(vocab, word)));
    }
  }
  // The first method of each name, -1 for none (a missing init is reported by the checks, and
  // the file is then not kept).
  game.init = static_cast<std::int16_t>(compiler.names.keyword(K_INIT)->method);
  game.select_addressee = static_cast<std::int16_t>(compiler.names.keyword(K_SELECT_ADDRESSEE)->method);
  return game;
}

// The checks of the whole program, in file order. Each reports an ordinary error and the
// checks go on.

// A count the readers could not read back.
void check_count(Compiler& compiler, std::size_t count, const char* what) {
  if (count > max_count) compiler.error("Too many %s (%zu, at most 32767)", what, count);
}

void check_method(Compiler& compiler, const MethodRecord& method) {
  bool command = !method.verbs.empty();
  bool selector_method = method.type == static_cast<int>(Type::INT) && method.arguments.empty();
  const char* name = method.name->text;

  if (method.arguments.size() > max_count) compiler.error("Too many arguments in method \"%s\"", name);
  for (const Argument& a : method.arguments) {
    if (command && a.selector == -1 && a.type == static_cast<int>(Type::OBJECT))
      compiler.error("Command method \"%s\" has no selector on object argument", name);
    if (!command && a.selector != -1) compiler.error("Non-command method \"%s\" has selector on argument", name);
  }
  if (method.locals.size() > max_count) compiler.error("Too many local variables in method \"%s\"", name);
  if (method.verbs.size() > max_count) compiler.error("Too many verb patterns in method \"%s\"", name);
  for (const Phrase& pattern : method.verbs)
    if (pattern.words.size() > max_count) compiler.error("Too many words in a verb pattern of method \"%s\"", name);
  if (method.message != -1 && !selector_method)
    compiler.error("Non-selector method \"%s\" should not have message", name);
  if (method.packed.has_placeholders()) method.packed.for_each([&compiler](Instruction instruction) {
    if (instruction.opcode == BREAK_PLACEHOLDER) compiler.error("BREAK outside loop");
    if (instruction.opcode == CONTINUE_PLACEHOLDER) compiler.error("CONTINUE outside loop");
  });
}

void check_game(Compiler& compiler, const gamefile::GameFile& game) {
  const Tables& tables = compiler.tables;
  check_count(compiler, game.strings.size(), "strings");
  check_count(compiler, tables.globals.size(), "global variables");
  check_count(compiler, tables.properties.size(), "properties");
  if (tables.properties.empty()) compiler.error("No properties defined");
  check_count(compiler, game.vocabulary.size(), "vocabulary words");
  if (game.vocabulary.empty()) compiler.error("No vocabulary defined");

  check_count(compiler, tables.classes.size(), "classes");
  for (const ClassRecord& c : tables.classes) {
    if (c.phrases.size() > max_count) compiler.error("Too many phrases in class \"%s\"", c.name->text);
    for (const Phrase& phrase : c.phrases)
      if (phrase.words.size() > max_count) compiler.error("Too many words in a phrase of class \"%s\"", c.name->text);
  }

  check_count(compiler, tables.methods.size(), "methods");
  if (const MethodRecord* init = first_method(compiler, K_INIT)) {
    if (init->type != static_cast<int>(Type::VOID)) compiler.error("Init method should not return a value");
    if (!init->arguments.empty()) compiler.error("Init method should not take arguments");
  } else {
    compiler.error("Init method not defined");
  }
  if (const MethodRecord* select = first_method(compiler, K_SELECT_ADDRESSEE)) {
    if (select->type != static_cast<int>(Type::INT)) compiler.error("Select addressee method should return an int value");
    if (!select->arguments.empty()) compiler.error("Select addressee method should not take arguments");
  }

  for (const MethodRecord& method : tables.methods) check_method(compiler, method);
}

}  // namespace

void remove_game_file(const char* name) {
  // Only what can hold a game: never a device or other special file named as the output. A
  // symbolic link is followed to the file it leads to, which is the one that was written; the
  // link stays as it was.
  struct stat info {};
  if (::stat(name, &info) != 0 || !S_ISREG(info.st_mode)) return;
  char target[PATH_MAX];
  if (::lstat(name, &info) == 0 && S_ISLNK(info.st_mode)) {
    if (::realpath(name, target) == nullptr) return;
    name = target;
  }
  ::unlink(name);
}

void write_game_file(Compiler& compiler, const char* name) {
  // Everything the writing needs is allocated before the file exists.
  out_name = name;
  SortedWords vocab = sorted_vocabulary(compiler.tables);
  gamefile::GameFile game = game_records(compiler, vocab);
  MethodWriter methods(compiler.tables);
  BinFile out = checked_create(name);
  set_fatal_cleanup(remove_partial_file);
  check_game(compiler, game);
  gamefile::write_game_head(out, game, compiler.tables.methods.size());
  for (const MethodRecord& method : compiler.tables.methods) methods.write(out, vocab, method);
  checked_close(out);
  set_fatal_cleanup(nullptr);
}

#include "compiler/writer.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "compiler/diagnostics.h"
#include "compiler/placeholders.h"
#include "compiler/tables.h"
#include "format/gamefile.h"
#include "format/opcodes.h"
#include "support/checked.h"
#include "support/text.h"

namespace {

// The readers take every count as a signed 16-bit number.
constexpr std::size_t max_count = 32767;

BinFile out;
std::string out_name;
std::vector<const char*> vocab;  // the vocabulary in ascending order

void remove_partial_file() { remove_game_file(out_name.c_str()); }

void put(int value) { write_word(out, static_cast<std::int16_t>(value)); }

// Writes a count, first reporting one the readers could not read back.
void put_count(std::size_t count, const char* what) {
  if (count > max_count) compile_error("Too many %s (%zu, at most 32767)", what, count);
  put(static_cast<int>(count));
}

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

void write_vocabulary() {
  std::size_t nvocab = vocab.size();
  put_count(nvocab, "vocabulary words");
  if (nvocab == 0) {
    compile_error("No vocabulary defined");
    return;
  }
  for (const char* word : vocab) write_counted_string(out, word);
}

// A pattern word that names one of the method's arguments is that argument's slot.
int pattern_entry(const MethodRecord& method, const Name* word) {
  for (std::size_t a = 0; a < method.arguments.size(); ++a)
    if (method.arguments[a].name == word) return ~static_cast<int>(a);
  return vocabulary_index(word);
}

void write_method(const MethodRecord& method) {
  bool command = !method.verbs.empty();
  bool selector_method = method.type == static_cast<int>(Type::INT) && method.arguments.empty();
  const char* name = method.name->text;

  put(method.type);
  if (method.arguments.size() > max_count) compile_error("Too many arguments in method \"%s\"", name);
  put(static_cast<int>(method.arguments.size()));
  for (const Argument& a : method.arguments) {
    put(a.type);
    if (command && a.selector == -1 && a.type == static_cast<int>(Type::OBJECT))
      compile_error("Command method \"%s\" has no selector on object argument", name);
    if (!command && a.selector != -1) compile_error("Non-command method \"%s\" has selector on argument", name);
    put(a.selector);
  }

  if (method.locals.size() > max_count) compile_error("Too many local variables in method \"%s\"", name);
  put(static_cast<int>(method.locals.size()));
  for (const Variable& v : method.locals) put(v.type);

  if (method.verbs.size() > max_count) compile_error("Too many verb patterns in method \"%s\"", name);
  put(static_cast<int>(method.verbs.size()));
  for (const Phrase& pattern : method.verbs) {
    if (pattern.words.size() > max_count) compile_error("Too many words in a verb pattern of method \"%s\"", name);
    put(static_cast<int>(pattern.words.size()));
    for (const Name* word : pattern.words) put(pattern_entry(method, word));
  }

  put(method.message);
  if (method.message != -1 && !selector_method) compile_error("Non-selector method \"%s\" should not have message", name);

  put(static_cast<int>(method.code.size()));
  for (const Instruction& instruction : method.code) {
    if (instruction.opcode == BREAK_PLACEHOLDER) compile_error("BREAK outside loop");
    if (instruction.opcode == CONTINUE_PLACEHOLDER) compile_error("CONTINUE outside loop");
    write_instruction(out, instruction);
  }
}

// The first method of that name, or null.
const MethodRecord* first_method(Keyword keyword) {
  int index = keywords[keyword]->method;
  return index < 0 ? nullptr : &methods[static_cast<std::size_t>(index)];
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
  out = checked_create(name);
  set_fatal_cleanup(remove_partial_file);

  checked_write(out, game_magic.data(), game_magic.size());

  put_count(strings.size(), "strings");
  for (const char* text : strings) write_counted_string(out, text);

  put_count(globals.size(), "global variables");
  for (const Variable& v : globals) put(v.type);

  put_count(properties.size(), "properties");
  if (properties.empty()) compile_error("No properties defined");
  for (const Variable& v : properties) put(v.type);

  write_vocabulary();

  put_count(classes.size(), "classes");
  for (const ClassRecord& c : classes) {
    if (c.phrases.size() > max_count) compile_error("Too many phrases in class \"%s\"", c.name->text);
    put(static_cast<int>(c.phrases.size()));
    for (const Phrase& phrase : c.phrases) {
      if (phrase.words.size() > max_count) compile_error("Too many words in a phrase of class \"%s\"", c.name->text);
      put(static_cast<int>(phrase.words.size()));
      for (const Name* word : phrase.words) put(vocabulary_index(word));
    }
  }

  put_count(methods.size(), "methods");

  if (const MethodRecord* init = first_method(K_INIT)) {
    if (init->type != static_cast<int>(Type::VOID)) compile_error("Init method should not return a value");
    if (!init->arguments.empty()) compile_error("Init method should not take arguments");
    put(keywords[K_INIT]->method);
  } else {
    compile_error("Init method not defined");
  }

  if (const MethodRecord* select = first_method(K_SELECT_ADDRESSEE)) {
    if (select->type != static_cast<int>(Type::INT)) compile_error("Select addressee method should return an int value");
    if (!select->arguments.empty()) compile_error("Select addressee method should not take arguments");
    put(keywords[K_SELECT_ADDRESSEE]->method);
  } else {
    put(-1);
  }

  for (const MethodRecord& method : methods) write_method(method);

  checked_close(out);
  set_fatal_cleanup(nullptr);
}

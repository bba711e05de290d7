#include "interpreter/loader.h"

#include <string>

#include "format/decoder.h"
#include "interpreter/checker.h"
#include "interpreter/console.h"
#include "interpreter/match.h"
#include "interpreter/translator.h"
#include "support/checked.h"

namespace umi {

namespace {

using gamefile::Count;

// What the refusal of a negative count or length calls it; null for a length.
const char* counted(Count what) {
  switch (what) {
    case Count::strings: return "strings";
    case Count::globals: return "global variables";
    case Count::properties: return "properties";
    case Count::vocabulary: return "vocabulary words";
    case Count::classes: return "classes";
    case Count::phrases: return "phrases";
    case Count::phrase_words: return "phrase words";
    case Count::methods: return "methods";
    case Count::arguments: return "arguments";
    case Count::locals: return "local variables";
    case Count::patterns: return "verb patterns";
    case Count::pattern_words: return "pattern entries";
    case Count::instructions: return "instructions";
    case Count::string_length:
    case Count::word_length: return nullptr;
  }
  return nullptr;
}

// A count or length cannot be negative when it comes from the compiler.
void refuse_negative(Count what, std::int16_t n) {
  if (n >= 0) return;
  if (const char* name = counted(what)) refuse_game("negative count of %s (%d)", name, n);
  refuse_game("negative length of %s (%d)", what == Count::string_length ? "a string" : "a vocabulary word", n);
}

// Room for one of the file's section tables (strings, globals, properties, vocabulary,
// methods). Such a table is requested even when its count is 0, and a request of 0 bytes is
// refused as checked_alloc refuses it.
template <typename T>
void alloc_table(std::vector<T>& table, std::int16_t n) {
  if (n == 0) fatal("ERROR - Can't allocate 0 bytes of memory");
  table.resize(static_cast<std::size_t>(n));
}

// Fills a program from the items of the game file. Each table is sized when its count is
// read, before its items arrive.
class ProgramBuilder final : public gamefile::Visitor {
 public:
  explicit ProgramBuilder(Program& program) : p_(program) {}

  void count(Count what, std::int16_t n) override {
    refuse_negative(what, n);
    auto size = static_cast<std::size_t>(n);
    switch (what) {
      case Count::strings: alloc_table(p_.strings, n); break;
      case Count::string_length:
      case Count::word_length:
        return;  // a length opens no list: the item count goes on
      case Count::globals:
        alloc_table(p_.globaltypes, n);
        types_ = p_.globaltypes.data();
        break;
      case Count::properties:
        alloc_table(p_.proptypes, n);
        types_ = p_.proptypes.data();
        break;
      case Count::vocabulary: alloc_table(p_.vocab, n); break;
      case Count::classes: p_.classes.resize(size); break;
      case Count::phrases: {
        Class& k = p_.classes[next_class_++];
        k.phrases.resize(size);
        phrase_ = k.phrases.data();
        break;
      }
      case Count::phrase_words:
      case Count::pattern_words: phrase_->resize(size); break;
      case Count::methods: alloc_table(p_.methods, n); break;
      case Count::arguments:
        method_->nargs = n;
        method_->argtypes.resize(size);
        method_->selectors.resize(size);
        break;
      case Count::locals:
        method_->nvars = n;
        method_->vartypes.resize(size);
        types_ = method_->vartypes.data();
        break;
      case Count::patterns:
        method_->verbs.resize(size);
        phrase_ = method_->verbs.data();
        break;
      case Count::instructions:
        method_->ncode = n;
        method_->code.reserve(size);
        break;
    }
    item_ = 0;
  }

  void end(Count what) override {
    if (what == Count::phrase_words || what == Count::pattern_words) ++phrase_;
  }

  void string(std::string_view text) override { p_.strings[item_++].assign(text); }
  void word(std::string_view text) override { p_.vocab[item_++].assign(text); }
  void type(Count, std::int16_t code) override { types_[item_++] = code; }
  void phrase_word(Count, std::int16_t entry) override { (*phrase_)[item_++] = entry; }
  void init_method(std::int16_t index) override { p_.initmethod = index; }
  void select_method(std::int16_t index) override { p_.selectmethod = index; }

  void method_type(std::int16_t type) override {
    method_ = &p_.methods[next_method_++];
    method_->type = type;
  }

  void argument(std::int16_t type, std::int16_t selector) override {
    method_->argtypes[item_] = type;
    method_->selectors[item_++] = selector;
  }

  void message(std::int16_t index) override { method_->message = index; }

  void code(std::span<const Instruction> code) override { method_->code.assign(code.begin(), code.end()); }

 private:
  Program& p_;
  std::size_t item_ = 0;  // the next item of the count read last (in a method, of its part)
  std::size_t next_class_ = 0;
  std::size_t next_method_ = 0;
  std::int16_t* types_ = nullptr;
  Phrase* phrase_ = nullptr;  // the phrase or pattern being read
  Method* method_ = nullptr;
};

}  // namespace

std::shared_ptr<const Program> load_program(const char* name, bool fuse) {
  auto program = std::make_shared<Program>();
  ProgramBuilder builder(*program);
  gamefile::decode_game(name, builder, gamefile::Runs::whole);
  check_program(*program);
  program->string_words = split_strings(program->strings);
  prepare_translation(*program, fuse);
  index_phrases(*program);
  return program;
}

}  // namespace umi

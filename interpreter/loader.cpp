#include "interpreter/loader.h"

#include <cstring>

#include "format/decoder.h"
#include "interpreter/model.h"
#include "interpreter/verify.h"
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

template <typename T>
T* alloc_table(std::int16_t n) {
  return static_cast<T*>(checked_alloc(static_cast<std::size_t>(n) * sizeof(T)));
}

// Fills the tables of the runtime model from the items of the game file. Each table is
// allocated when its count is read, before its items arrive; a phrase, a verb pattern or a
// method part of no items gets no table, and neither does a game of no classes.
class ModelBuilder final : public gamefile::Visitor {
 public:
  void count(Count what, std::int16_t n) override {
    refuse_negative(what, n);
    switch (what) {
      case Count::strings:
        nstrings = n;
        strings = alloc_table<char*>(n);
        break;
      case Count::string_length:
      case Count::word_length:
        text_ = static_cast<char*>(checked_alloc(static_cast<std::size_t>(n) + 1));
        return;  // a length opens no list: the item count goes on
      case Count::globals:
        nglobals = n;
        globals = alloc_table<Cell>(n);
        globaltypes = alloc_table<std::int16_t>(n);
        types_ = globaltypes;
        break;
      case Count::properties:
        nprops = n;
        proptypes = alloc_table<std::int16_t>(n);
        types_ = proptypes;
        break;
      case Count::vocabulary:
        nvocab = n;
        vocab = alloc_table<char*>(n);
        break;
      case Count::classes:
        nclasses = n;
        classes = n > 0 ? alloc_table<Class>(n) : nullptr;
        break;
      case Count::phrases: {
        Class& k = classes[next_class_++];
        k.nphrases = n;
        k.phrases = n > 0 ? alloc_table<Phrase>(n) : nullptr;
        phrase_ = k.phrases;
        break;
      }
      case Count::phrase_words:
      case Count::pattern_words:
        phrase_->nwords = n;
        phrase_->words = n > 0 ? alloc_table<std::int16_t>(n) : nullptr;
        break;
      case Count::methods:
        nmethods = n;
        methods = alloc_table<Method>(n);
        break;
      case Count::arguments:
        method_->nargs = n;
        if (n > 0) {
          method_->argtypes = alloc_table<std::int16_t>(n);
          method_->selectors = alloc_table<std::int16_t>(n);
        }
        break;
      case Count::locals:
        method_->nvars = n;
        if (n > 0) method_->vartypes = alloc_table<std::int16_t>(n);
        types_ = method_->vartypes;
        break;
      case Count::patterns:
        method_->nverbs = n;
        if (n > 0) method_->verbs = alloc_table<Phrase>(n);
        phrase_ = method_->verbs;
        break;
      case Count::instructions:
        method_->ncode = n;
        if (n > 0) method_->code = static_cast<std::int16_t*>(checked_alloc(static_cast<std::size_t>(n) * 4));
        break;
    }
    item_ = 0;
  }

  void end(Count what) override {
    if (what == Count::globals) zero_globals();
    if (what == Count::phrase_words || what == Count::pattern_words) ++phrase_;
  }

  void string(std::string_view text) override { strings[item_++] = keep(text); }
  void word(std::string_view text) override { vocab[item_++] = keep(text); }
  void type(Count, std::int16_t code) override { types_[item_++] = code; }
  void phrase_word(Count, std::int16_t entry) override { phrase_->words[item_++] = entry; }
  void init_method(std::int16_t index) override { initmethod = index; }
  void select_method(std::int16_t index) override { selectmethod = index; }

  void method_type(std::int16_t type) override {
    method_ = &methods[next_method_++];
    std::memset(method_, 0, sizeof *method_);
    method_->type = type;
  }

  void argument(std::int16_t type, std::int16_t selector) override {
    method_->argtypes[item_] = type;
    method_->selectors[item_++] = selector;
  }

  void message(std::int16_t index) override { method_->message = index; }

  // The code is kept as in the file, two words an instruction.
  void code(std::span<const Instruction> code) override {
    for (std::size_t i = 0; i < code.size(); ++i) {
      method_->code[2 * i] = static_cast<std::int16_t>(code[i].opcode);
      method_->code[2 * i + 1] = code[i].operand;
    }
  }

 private:
  // The text of a string or word in the block allocated at its length, with a NUL after it.
  char* keep(std::string_view text) {
    std::memcpy(text_, text.data(), text.size());
    text_[text.size()] = '\0';
    return text_;
  }

  int item_ = 0;  // the next item of the count read last (in a method, the count of its part)
  int next_class_ = 0;
  int next_method_ = 0;
  char* text_ = nullptr;
  std::int16_t* types_ = nullptr;
  Phrase* phrase_ = nullptr;  // the phrase or pattern being read
  Method* method_ = nullptr;
};

}  // namespace

void load_game(const char* name) {
  ModelBuilder builder;
  gamefile::decode_game(name, builder, gamefile::Runs::whole);
  check_game();
}

}  // namespace umi

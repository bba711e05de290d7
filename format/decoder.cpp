#include "format/decoder.h"

#include <cstring>
#include <string>
#include <vector>

#include "support/checked.h"

namespace gamefile {

namespace {

std::int16_t word_at(const unsigned char* bytes) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8));
}

Instruction instruction_at(const unsigned char* bytes) {
  return {static_cast<std::uint16_t>(word_at(bytes)), word_at(bytes + 2)};
}

// One pass over an open game file. The buffers only grow with what the file holds: a text
// buffer as long as the longest text read, a run buffer as long as the longest run read whole,
// the code of the largest method.
class Decoder {
 public:
  Decoder(BinFile& file, Visitor& visitor, Runs runs) : file_(file), visitor_(visitor), runs_(runs) {}

  // game = magic strings globals properties vocabulary classes methods
  void game() {
    unsigned char magic[4];
    checked_read(file_, magic, 4);
    if (std::memcmp(magic, game_magic.data(), 4) != 0) fatal("Not an UMVIR file");
    texts(Count::strings, Count::string_length);
    types(Count::globals);
    types(Count::properties);
    texts(Count::vocabulary, Count::word_length);
    classes();
    methods();
  }

 private:
  std::int16_t word() {
    unsigned char bytes[2];
    checked_read(file_, bytes, 2);
    return word_at(bytes);
  }

  std::int16_t count(Count what) {
    std::int16_t n = word();
    visitor_.count(what, n);
    return n;
  }

  // strings = count { text }; text = length bytes
  void texts(Count what, Count length) {
    std::int16_t n = count(what);
    for (int i = 0; i < n; ++i) {
      std::int16_t size = count(length);
      text_.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
      checked_read(file_, text_.data(), text_.size());
      if (what == Count::strings)
        visitor_.string(text_);
      else
        visitor_.word(text_);
    }
    visitor_.end(what);
  }

  // Hands on n words that follow without a count of their own, through item.
  template <typename Item>
  void run(int n, Item item) {
    if (n <= 0) return;
    if (runs_ == Runs::by_word) {
      for (int i = 0; i < n; ++i) item(word());
      return;
    }
    run_.resize(2 * static_cast<std::size_t>(n));
    checked_read(file_, run_.data(), run_.size());
    for (std::size_t at = 0; at < run_.size(); at += 2) item(word_at(&run_[at]));
  }

  // types = count { type }: the globals, the properties or a method's locals
  void types(Count list) {
    run(count(list), [&](std::int16_t code) { visitor_.type(list, code); });
    visitor_.end(list);
  }

  // phrase = count { word }: a class phrase or a verb pattern
  void phrases(Count what, Count words) {
    std::int16_t n = count(what);
    for (int p = 0; p < n; ++p) {
      run(count(words), [&](std::int16_t entry) { visitor_.phrase_word(words, entry); });
      visitor_.end(words);
    }
    visitor_.end(what);
  }

  // classes = count { count { phrase } }
  void classes() {
    std::int16_t n = count(Count::classes);
    for (int c = 0; c < n; ++c) phrases(Count::phrases, Count::phrase_words);
    visitor_.end(Count::classes);
  }

  // methods = count init select { method }
  void methods() {
    std::int16_t n = count(Count::methods);
    visitor_.init_method(word());
    visitor_.select_method(word());
    for (int m = 0; m < n; ++m) method();
    visitor_.end(Count::methods);
  }

  // method = type count { type selector } count { type } count { pattern } message count { instruction }
  void method() {
    visitor_.method_type(word());
    std::int16_t nargs = count(Count::arguments);
    for (int a = 0; a < nargs; ++a) {
      std::int16_t type = word();
      visitor_.argument(type, word());
    }
    visitor_.end(Count::arguments);
    types(Count::locals);
    phrases(Count::patterns, Count::pattern_words);
    visitor_.message(word());
    std::int16_t ncode = count(Count::instructions);
    // Read in one block straight into the instructions, then decoded in place.
    code_.resize(ncode > 0 ? static_cast<std::size_t>(ncode) : 0);
    checked_read(file_, code_.data(), code_.size() * sizeof(Instruction));
    for (Instruction& instruction : code_)
      instruction = instruction_at(reinterpret_cast<const unsigned char*>(&instruction));
    visitor_.code(code_);
    visitor_.end(Count::instructions);
  }

  BinFile& file_;
  Visitor& visitor_;
  Runs runs_;
  std::string text_;
  std::vector<unsigned char> run_;
  std::vector<Instruction> code_;
};

}  // namespace

void decode_game(const char* name, Visitor& visitor, Runs runs) {
  BinFile file = checked_open(name);
  Decoder(file, visitor, runs).game();
  checked_close(file);
}

}  // namespace gamefile

#include "format/writer.h"

#include <array>
#include <bit>

namespace gamefile {

namespace {

// Words are gathered in a block of the writer's own and handed on a block at a time, as a run
// of 2-byte items: the file receives them exactly as it would one word per write.
class Writer {
 public:
  explicit Writer(BinFile& out) : out_(out) {}
  ~Writer() { flush(); }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  void word(int value) {
    if (used_ == block_.size()) flush();
    auto bits = static_cast<std::uint16_t>(value);
    block_[used_] = static_cast<unsigned char>(bits & 0xFF);
    block_[used_ + 1] = static_cast<unsigned char>(bits >> 8);
    used_ += 2;
  }

  void count(std::size_t n) { word(static_cast<int>(n)); }

  void text(const std::string& text) {
    count(text.size());
    flush();
    checked_write(out_, text.data(), text.size());
  }

  // Hands on the words gathered so far.
  void flush() {
    if (used_ > 0) checked_write_items(out_, block_.data(), used_, 2);
    used_ = 0;
  }

  void words(const std::vector<std::int16_t>& list) {
    count(list.size());
    for (std::int16_t value : list) word(value);
  }

  void phrases(const std::vector<Phrase>& list) {
    count(list.size());
    for (const Phrase& phrase : list) words(phrase);
  }

  void method(const Method& m) {
    word(m.type);
    count(m.arguments.size());
    for (const Argument& a : m.arguments) {
      word(a.type);
      word(a.selector);
    }
    words(m.locals);
    phrases(m.patterns);
    word(m.message);
    count(m.code.size());
    if constexpr (std::endian::native == std::endian::little) {
      // An instruction in memory is its two words as the file holds them.
      flush();
      checked_write_items(out_, m.code.data(), m.code.size() * sizeof(Instruction), 2);
    } else {
      for (const Instruction& instruction : m.code) {
        word(instruction.opcode);
        word(instruction.operand);
      }
    }
  }

 private:
  BinFile& out_;
  std::array<unsigned char, 8192> block_;
  std::size_t used_ = 0;
};

}  // namespace

void write_game(BinFile& out, const GameFile& game) {
  write_game_head(out, game, game.methods.size());
  for (const Method& m : game.methods) write_method(out, m);
}

void write_method(BinFile& out, const Method& method) { Writer(out).method(method); }

void write_game_head(BinFile& out, const GameFile& game, std::size_t methods) {
  checked_write(out, game_magic.data(), game_magic.size());
  Writer w(out);
  w.count(game.strings.size());
  for (const std::string& text : game.strings) w.text(text);
  w.words(game.globals);
  w.words(game.properties);
  w.count(game.vocabulary.size());
  for (const std::string& word : game.vocabulary) w.text(word);
  w.count(game.classes.size());
  for (const Class& c : game.classes) w.phrases(c.phrases);
  w.count(methods);
  w.word(game.init);
  w.word(game.select_addressee);
}

}  // namespace gamefile

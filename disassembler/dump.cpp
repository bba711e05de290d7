#include "disassembler/dump.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "format/decoder.h"
#include "format/opcodes.h"

namespace {

using gamefile::Count;

// Prints a type code as its name, or "?" and the number for a code outside 0 to 3.
void print_type(std::FILE* out, int code) {
  if (const char* name = type_name(code))
    std::fputs(name, out);
  else
    std::fprintf(out, "?%d", code);
}

// Prints a string with every byte outside printable ASCII replaced by '*', up to the first NUL.
void print_quoted(std::FILE* out, std::string_view text) {
  std::fputc('"', out);
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte == 0) break;
    std::fputc(byte < 32 || byte > 126 ? '*' : byte, out);
  }
  std::fputs("\"\n", out);
}

void print_code(std::FILE* out, std::span<const Instruction> code) {
  for (Instruction instruction : code) {
    const OpcodeInfo* info = find_opcode(instruction.opcode);
    int width;
    bool show_operand;
    if (info != nullptr) {
      width = std::fprintf(out, "%.*s", static_cast<int>(info->name.size()), info->name.data());
      show_operand = info->takes_operand();
    } else {
      // An unknown opcode: its number, and its operand since nothing says it is unused.
      width = std::fprintf(out, "?%d", static_cast<std::int16_t>(instruction.opcode));
      show_operand = true;
    }
    if (show_operand) std::fprintf(out, "%*s%d", width < 16 ? 16 - width : 1, "", instruction.operand);
    std::fputc('\n', out);
  }
}

// Prints each item as the decoder hands it on. The listing keeps only the vocabulary, which
// the phrases name, and the words of the phrase line being read.
class Lister final : public gamefile::Visitor {
 public:
  explicit Lister(std::FILE* out) : out_(out) {}

  void count(Count what, std::int16_t n) override {
    switch (what) {
      case Count::strings: std::fprintf(out_, "%d strings\n\n", n); break;
      case Count::globals: std::fprintf(out_, "%d variables\n\n", n); break;
      case Count::properties: std::fprintf(out_, "%d properties\n\n", n); break;
      case Count::vocabulary: std::fprintf(out_, "%d words\n\n", n); break;
      case Count::classes: std::fprintf(out_, "%d classes\n\n", n); break;
      case Count::methods: std::fprintf(out_, "%d methods\n\n", n); break;
      case Count::arguments: std::fprintf(out_, "%d arguments\n\n", n); break;
      case Count::locals: std::fprintf(out_, "%d variables\n\n", n); break;
      case Count::phrases:
      case Count::patterns: record_.clear(); break;
      case Count::phrase_words:
      case Count::pattern_words: record_.push_back(n); break;
      case Count::string_length:
      case Count::word_length:
      case Count::instructions: break;
    }
    if (what == Count::arguments || what == Count::locals || what == Count::patterns) list_count_ = n;
  }

  void end(Count what) override {
    switch (what) {
      case Count::strings:
      case Count::globals:
      case Count::properties:
      case Count::vocabulary:
      case Count::classes:
      case Count::instructions: std::fputc('\n', out_); break;
      case Count::arguments:
      case Count::locals:
        if (list_count_ != 0) std::fputc('\n', out_);
        break;
      case Count::phrases: print_phrases(false); break;
      case Count::patterns:
        if (list_count_ != 0) {
          print_phrases(true);
          std::fputc('\n', out_);
        }
        break;
      default: break;
    }
  }

  void string(std::string_view text) override { print_quoted(out_, text); }

  void type(Count, std::int16_t code) override {
    print_type(out_, code);
    std::fputc('\n', out_);
  }

  void word(std::string_view text) override {
    // A word holds no NUL in a sound file; keep what a terminated copy would show.
    vocab_.emplace_back(text.substr(0, text.find('\0')));
    std::fprintf(out_, "%s\n", vocab_.back().c_str());
  }

  void phrase_word(Count, std::int16_t entry) override { record_.push_back(entry); }
  void init_method(std::int16_t index) override { std::fprintf(out_, "Init method = %d\n\n", index); }
  void select_method(std::int16_t index) override { std::fprintf(out_, "Select addressee method = %d\n\n", index); }

  void method_type(std::int16_t type) override {
    std::fputs("Method ", out_);
    print_type(out_, type);
    std::fputs("\n\n", out_);
  }

  void argument(std::int16_t type, std::int16_t selector) override {
    std::fputs("Type ", out_);
    print_type(out_, type);
    std::fprintf(out_, " Selector %d\n", selector);
  }

  void message(std::int16_t index) override { std::fprintf(out_, "Message %d\n\n", index); }
  void code(std::span<const Instruction> code) override { print_code(out_, code); }

 private:
  // Prints the vocabulary word that index names, or "?" and the index when it names none.
  void print_word(int index) {
    if (index >= 0 && static_cast<std::size_t>(index) < vocab_.size())
      std::fputs(vocab_[static_cast<std::size_t>(index)].c_str(), out_);
    else
      std::fprintf(out_, "?%d", index);
  }

  // Prints the phrases of the record on one line as {{w w}{w}}; negative entries are argument
  // slots when allowed. The line is printed only once all its words were read, so a file that
  // ends inside the phrases leaves no part of it. The record holds the file's own words (each
  // word count, then its entries), so it never outgrows the file, however long the words it
  // names.
  void print_phrases(bool slots) {
    std::fputc('{', out_);
    for (std::size_t at = 0; at < record_.size();) {
      int nwords = record_[at++];
      std::fputc('{', out_);
      for (int w = 0; w < nwords; ++w) {
        if (w > 0) std::fputc(' ', out_);
        int entry = record_[at++];
        if (slots && entry < 0)
          std::fprintf(out_, "<%d>", ~entry);
        else
          print_word(entry);
      }
      std::fputc('}', out_);
    }
    std::fputs("}\n", out_);
  }

  std::FILE* out_;
  std::vector<std::string> vocab_;
  std::vector<std::int16_t> record_;  // the words of one class or pattern line
  int list_count_ = 0;  // the count of the method's arguments, locals or patterns being listed
};

}  // namespace

void dump_game(const char* name, std::FILE* out) {
  Lister lister(out);
  gamefile::decode_game(name, lister, gamefile::Runs::by_word);
}

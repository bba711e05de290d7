#include "disassembler/dump.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "format/gamefile.h"
#include "format/opcodes.h"
#include "support/checked.h"

namespace {

// Prints a type code as its name, or "?" and the number for a code outside 0 to 3.
void print_type(std::FILE* out, int code) {
  if (const char* name = type_name(code))
    std::fputs(name, out);
  else
    std::fprintf(out, "?%d", code);
}

// Prints a string with every byte outside printable ASCII replaced by '*', up to the first NUL.
void print_quoted(std::FILE* out, const std::string& text) {
  std::fputc('"', out);
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte == 0) break;
    std::fputc(byte < 32 || byte > 126 ? '*' : byte, out);
  }
  std::fputs("\"\n", out);
}

// Prints the vocabulary word that index names, or "?" and the index when it names none.
void print_word(std::FILE* out, const std::vector<std::string>& vocab, int index) {
  if (index >= 0 && static_cast<std::size_t>(index) < vocab.size())
    std::fputs(vocab[static_cast<std::size_t>(index)].c_str(), out);
  else
    std::fprintf(out, "?%d", index);
}

// Prints phrases on one line as {{w w}{w}}; negative entries are argument slots when allowed.
// Every word count and entry of the line is read into record before anything is printed, so
// a file that ends inside the phrases leaves no part of the line on out. The record holds the
// file's own words (each word count, then its entries), so it never outgrows the file, however
// long the words it names.
void print_phrases(BinFile& file, std::FILE* out, const std::vector<std::string>& vocab, int nphrases,
                   bool slots, std::vector<std::int16_t>& record) {
  record.clear();
  for (int p = 0; p < nphrases; ++p) {
    int nwords = read_word(file);
    record.push_back(static_cast<std::int16_t>(nwords));
    for (int w = 0; w < nwords; ++w) record.push_back(static_cast<std::int16_t>(read_word(file)));
  }
  std::fputc('{', out);
  for (std::size_t at = 0; at < record.size();) {
    int nwords = record[at++];
    std::fputc('{', out);
    for (int w = 0; w < nwords; ++w) {
      if (w > 0) std::fputc(' ', out);
      int entry = record[at++];
      if (slots && entry < 0)
        std::fprintf(out, "<%d>", ~entry);
      else
        print_word(out, vocab, entry);
    }
    std::fputc('}', out);
  }
  std::fputs("}\n", out);
}

void dump_code(BinFile& file, std::FILE* out, int ncode) {
  if (ncode <= 0) return;
  std::vector<unsigned char> code(static_cast<std::size_t>(ncode) * 4);
  checked_read(file, code.data(), code.size());
  for (std::size_t at = 0; at < code.size(); at += 4) {
    Instruction instruction = decode_instruction(&code[at]);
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

// A count, then that many type codes one a line, then an empty line (globals, properties).
void dump_type_section(BinFile& file, std::FILE* out, const char* what) {
  int n = read_word(file);
  std::fprintf(out, "%d %s\n\n", n, what);
  for (int i = 0; i < n; ++i) {
    print_type(out, read_word(file));
    std::fputc('\n', out);
  }
  std::fputc('\n', out);
}

void dump_method(BinFile& file, std::FILE* out, const std::vector<std::string>& vocab,
                 std::vector<std::int16_t>& record) {
  // The type is read before the line starts, so a file cut here leaves no "Method " behind.
  int type = read_word(file);
  std::fputs("Method ", out);
  print_type(out, type);
  std::fputs("\n\n", out);

  int nargs = read_word(file);
  std::fprintf(out, "%d arguments\n\n", nargs);
  if (nargs != 0) {
    for (int a = 0; a < nargs; ++a) {
      int type = read_word(file);
      int selector = read_word(file);
      std::fputs("Type ", out);
      print_type(out, type);
      std::fprintf(out, " Selector %d\n", selector);
    }
    std::fputc('\n', out);
  }

  int nvars = read_word(file);
  std::fprintf(out, "%d variables\n\n", nvars);
  if (nvars != 0) {
    for (int v = 0; v < nvars; ++v) {
      print_type(out, read_word(file));
      std::fputc('\n', out);
    }
    std::fputc('\n', out);
  }

  int nverbs = read_word(file);
  if (nverbs != 0) {
    print_phrases(file, out, vocab, nverbs, true, record);
    std::fputc('\n', out);
  }

  std::fprintf(out, "Message %d\n\n", read_word(file));
  dump_code(file, out, read_word(file));
  std::fputc('\n', out);
}

}  // namespace

void dump_game(const char* name, std::FILE* out) {
  BinFile file = checked_open(name);
  unsigned char magic[4];
  checked_read(file, magic, 4);
  if (std::memcmp(magic, game_magic.data(), 4) != 0) fatal("Not an UMVIR file");

  int nstrings = read_word(file);
  std::fprintf(out, "%d strings\n\n", nstrings);
  for (int s = 0; s < nstrings; ++s) print_quoted(out, read_counted_string(file));
  std::fputc('\n', out);

  dump_type_section(file, out, "variables");
  dump_type_section(file, out, "properties");

  int nvocab = read_word(file);
  std::fprintf(out, "%d words\n\n", nvocab);
  std::vector<std::string> vocab;
  if (nvocab > 0) vocab.reserve(static_cast<std::size_t>(nvocab));
  for (int w = 0; w < nvocab; ++w) {
    vocab.push_back(read_counted_string(file));
    // A word holds no NUL in a sound file; keep what a terminated copy would show.
    vocab.back().resize(std::strlen(vocab.back().c_str()));
    std::fprintf(out, "%s\n", vocab.back().c_str());
  }
  std::fputc('\n', out);

  std::vector<std::int16_t> record;  // the words of one class or pattern line, reused
  int nclasses = read_word(file);
  std::fprintf(out, "%d classes\n\n", nclasses);
  for (int c = 0; c < nclasses; ++c) print_phrases(file, out, vocab, read_word(file), false, record);
  std::fputc('\n', out);

  int nmethods = read_word(file);
  std::fprintf(out, "%d methods\n\n", nmethods);
  std::fprintf(out, "Init method = %d\n\n", read_word(file));
  std::fprintf(out, "Select addressee method = %d\n\n", read_word(file));
  for (int m = 0; m < nmethods; ++m) dump_method(file, out, vocab, record);
}

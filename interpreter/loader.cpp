#include "interpreter/loader.h"

#include <cstring>

#include "format/gamefile.h"
#include "interpreter/checker.h"
#include "interpreter/match.h"
#include "interpreter/translator.h"
#include "support/binfile.h"
#include "support/checked.h"

namespace umi {

namespace {

// A count of items; a negative one cannot come from the compiler.
std::int16_t read_count(BinFile& file, const char* what) {
  std::int16_t n = read_word(file);
  if (n < 0) refuse_game("negative count of %s (%d)", what, n);
  return n;
}

// Room for a table of n entries. The tables of the file's sections are requested even when
// their count is 0, and such a request of 0 bytes is refused as checked_alloc refuses it.
template <typename T>
void alloc_table(std::vector<T>& table, std::int16_t n) {
  if (n == 0) fatal("ERROR - Can't allocate 0 bytes of memory");
  table.resize(static_cast<std::size_t>(n));
}

// Reads a run of n 16-bit words with one read into table.
void read_words(BinFile& file, std::int16_t* table, std::int16_t n) {
  auto count = static_cast<std::size_t>(n);
  checked_read(file, table, count * 2);
  auto* bytes = reinterpret_cast<unsigned char*>(table);
  for (std::size_t i = 0; i < count; ++i) {
    unsigned char low = bytes[2 * i], high = bytes[2 * i + 1];
    table[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(low | high << 8));
  }
}

// A counted string.
std::string read_text(BinFile& file, const char* what) {
  std::int16_t length = read_word(file);
  if (length < 0) refuse_game("negative length of %s (%d)", what, length);
  std::string text(static_cast<std::size_t>(length), '\0');
  checked_read(file, text.data(), static_cast<std::size_t>(length));
  return text;
}

// A phrase or verb pattern. One of zero words gets no table: it is a valid phrase.
void read_phrase(BinFile& file, Phrase& phrase, const char* what) {
  std::int16_t nwords = read_count(file, what);
  if (nwords > 0) {
    phrase.resize(static_cast<std::size_t>(nwords));
    read_words(file, phrase.data(), nwords);
  }
}

void read_method(BinFile& file, Method& m) {
  m.type = read_word(file);
  m.nargs = read_count(file, "arguments");
  if (m.nargs > 0) {
    m.argtypes.resize(static_cast<std::size_t>(m.nargs));
    m.selectors.resize(static_cast<std::size_t>(m.nargs));
    for (int a = 0; a < m.nargs; ++a) {
      m.argtypes[static_cast<std::size_t>(a)] = read_word(file);
      m.selectors[static_cast<std::size_t>(a)] = read_word(file);
    }
  }
  m.nvars = read_count(file, "local variables");
  if (m.nvars > 0) {
    m.vartypes.resize(static_cast<std::size_t>(m.nvars));
    read_words(file, m.vartypes.data(), m.nvars);
  }
  std::int16_t nverbs = read_count(file, "verb patterns");
  if (nverbs > 0) {
    m.verbs.resize(static_cast<std::size_t>(nverbs));
    for (int v = 0; v < nverbs; ++v) read_phrase(file, m.verbs[static_cast<std::size_t>(v)], "pattern entries");
  }
  m.message = read_word(file);
  m.ncode = read_count(file, "instructions");
  if (m.ncode > 0) {
    m.code.resize(static_cast<std::size_t>(m.ncode) * 2);
    checked_read(file, m.code.data(), static_cast<std::size_t>(m.ncode) * 4);
    auto* bytes = reinterpret_cast<unsigned char*>(m.code.data());
    for (std::size_t i = 0; i < static_cast<std::size_t>(m.ncode) * 2; ++i)
      m.code[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8));
  }
}

}  // namespace

std::shared_ptr<const Program> load_program(const char* name, bool fuse) {
  auto program = std::make_shared<Program>();
  Program& p = *program;
  BinFile file = checked_open(name);
  unsigned char magic[4];
  checked_read(file, magic, 4);
  if (std::memcmp(magic, game_magic.data(), 4) != 0) fatal("Not an UMVIR file");

  std::int16_t nstrings = read_count(file, "strings");
  alloc_table(p.strings, nstrings);
  for (auto& text : p.strings) text = read_text(file, "a string");

  std::int16_t nglobals = read_count(file, "global variables");
  alloc_table(p.globaltypes, nglobals);
  read_words(file, p.globaltypes.data(), nglobals);

  std::int16_t nprops = read_count(file, "properties");
  alloc_table(p.proptypes, nprops);
  read_words(file, p.proptypes.data(), nprops);

  std::int16_t nvocab = read_count(file, "vocabulary words");
  alloc_table(p.vocab, nvocab);
  for (auto& word : p.vocab) word = read_text(file, "a vocabulary word");

  // A game without classes is valid: it gets no table.
  std::int16_t nclasses = read_count(file, "classes");
  if (nclasses > 0) p.classes.resize(static_cast<std::size_t>(nclasses));
  for (Class& k : p.classes) {
    std::int16_t nphrases = read_count(file, "phrases");
    if (nphrases > 0) {
      k.phrases.resize(static_cast<std::size_t>(nphrases));
      for (Phrase& phrase : k.phrases) read_phrase(file, phrase, "phrase words");
    }
  }

  std::int16_t nmethods = read_count(file, "methods");
  alloc_table(p.methods, nmethods);
  p.initmethod = read_word(file);
  p.selectmethod = read_word(file);
  for (Method& m : p.methods) read_method(file, m);
  checked_close(file);

  check_program(p);
  for (Method& m : p.methods) translate(m, fuse);
  index_phrases(p);
  return program;
}

}  // namespace umi

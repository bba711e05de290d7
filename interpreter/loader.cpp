#include "interpreter/loader.h"

#include <cstring>

#include "format/gamefile.h"
#include "interpreter/model.h"
#include "interpreter/verify.h"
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

template <typename T>
T* alloc_table(std::int16_t n) {
  return static_cast<T*>(checked_alloc(static_cast<std::size_t>(n) * sizeof(T)));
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

// A counted string, kept with a NUL after its bytes.
char* read_text(BinFile& file, const char* what) {
  std::int16_t length = read_word(file);
  if (length < 0) refuse_game("negative length of %s (%d)", what, length);
  auto* text = static_cast<char*>(checked_alloc(static_cast<std::size_t>(length) + 1));
  checked_read(file, text, static_cast<std::size_t>(length));
  text[length] = '\0';
  return text;
}

// A phrase or verb pattern. One of zero words gets no table: it is a valid phrase.
void read_phrase(BinFile& file, Phrase& phrase, const char* what) {
  phrase.nwords = read_count(file, what);
  phrase.words = nullptr;
  if (phrase.nwords > 0) {
    phrase.words = alloc_table<std::int16_t>(phrase.nwords);
    read_words(file, phrase.words, phrase.nwords);
  }
}

void read_method(BinFile& file, Method& m) {
  std::memset(&m, 0, sizeof m);
  m.type = read_word(file);
  m.nargs = read_count(file, "arguments");
  if (m.nargs > 0) {
    m.argtypes = alloc_table<std::int16_t>(m.nargs);
    m.selectors = alloc_table<std::int16_t>(m.nargs);
    for (int a = 0; a < m.nargs; ++a) {
      m.argtypes[a] = read_word(file);
      m.selectors[a] = read_word(file);
    }
  }
  m.nvars = read_count(file, "local variables");
  if (m.nvars > 0) {
    m.vartypes = alloc_table<std::int16_t>(m.nvars);
    read_words(file, m.vartypes, m.nvars);
  }
  m.nverbs = read_count(file, "verb patterns");
  if (m.nverbs > 0) {
    m.verbs = alloc_table<Phrase>(m.nverbs);
    for (int v = 0; v < m.nverbs; ++v) read_phrase(file, m.verbs[v], "pattern entries");
  }
  m.message = read_word(file);
  m.ncode = read_count(file, "instructions");
  if (m.ncode > 0) {
    m.code = static_cast<std::int16_t*>(checked_alloc(static_cast<std::size_t>(m.ncode) * 4));
    checked_read(file, m.code, static_cast<std::size_t>(m.ncode) * 4);
    auto* bytes = reinterpret_cast<unsigned char*>(m.code);
    for (std::size_t i = 0; i < static_cast<std::size_t>(m.ncode) * 2; ++i)
      m.code[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8));
  }
}

}  // namespace

void load_game(const char* name) {
  BinFile file = checked_open(name);
  unsigned char magic[4];
  checked_read(file, magic, 4);
  if (std::memcmp(magic, game_magic.data(), 4) != 0) fatal("Not an UMVIR file");

  nstrings = read_count(file, "strings");
  strings = alloc_table<char*>(nstrings);
  for (int s = 0; s < nstrings; ++s) strings[s] = read_text(file, "a string");

  nglobals = read_count(file, "global variables");
  globals = alloc_table<Cell>(nglobals);
  globaltypes = alloc_table<std::int16_t>(nglobals);
  read_words(file, globaltypes, nglobals);
  zero_globals();

  nprops = read_count(file, "properties");
  proptypes = alloc_table<std::int16_t>(nprops);
  read_words(file, proptypes, nprops);

  nvocab = read_count(file, "vocabulary words");
  vocab = alloc_table<char*>(nvocab);
  for (int w = 0; w < nvocab; ++w) vocab[w] = read_text(file, "a vocabulary word");

  // A game without classes is valid: it gets no table.
  nclasses = read_count(file, "classes");
  classes = nclasses > 0 ? alloc_table<Class>(nclasses) : nullptr;
  for (int c = 0; c < nclasses; ++c) {
    Class& k = classes[c];
    k.nphrases = read_count(file, "phrases");
    k.phrases = nullptr;
    if (k.nphrases > 0) {
      k.phrases = alloc_table<Phrase>(k.nphrases);
      for (int p = 0; p < k.nphrases; ++p) read_phrase(file, k.phrases[p], "phrase words");
    }
  }

  nmethods = read_count(file, "methods");
  methods = alloc_table<Method>(nmethods);
  initmethod = read_word(file);
  selectmethod = read_word(file);
  for (int m = 0; m < nmethods; ++m) read_method(file, methods[m]);
  checked_close(file);

  check_game();
}

}  // namespace umi

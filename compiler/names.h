// Interned identifiers. Every distinct spelling exists once as a Name, so two identifiers are
// equal exactly when their pointers are equal, and keywords are recognised by pointer.
//
// A Name also remembers where it was first declared in each table, so that looking a name up
// among the globals, properties, methods, classes, or the current method's locals and
// arguments costs a constant time however large the program grows, while keeping the meaning
// "the first record with that name". Those indices describe one compilation, so the Names
// belong to it: each compilation interns its own.
//
// Spellings are found through an open-addressing hash table. The lexer lower-cases identifiers
// before they are interned, so the spelling is compared byte for byte; nothing depends on the
// order in which names are held (the vocabulary is sorted by the writer). Each Name is kept
// with its spelling right behind it, so that finding a name reads one place in memory besides
// the table: the lexer looks up every identifier it reads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

// The keyword table, interned in this order before the first token is read.
enum Keyword {
  K_INT, K_STRING, K_OBJECT, K_CLASS, K_METHOD, K_VERBS, K_IF, K_ELSE,
  K_PRINT, K_AND, K_OR, K_DO, K_WHILE, K_PROPERTY, K_DESTROY, K_CREATE,
  K_EXIT, K_QUIT, K_THIS, K_RETURN, K_NOT, K_BREAK, K_CONTINUE, K_EXISTS,
  K_SAVE, K_LOAD, K_PLAYER, K_INIT, K_SELECT_ADDRESSEE, K_RANDOM, K_IS, K_NEXT,
  NKEYWORDS
};

struct Name {
  std::uint32_t hash = 0;
  std::uint32_t length = 0;    // bytes of the spelling
  const char* text = nullptr;  // the spelling, held by the Names that interned it
  int global = -1;             // first global variable of this name
  int property = -1;           // first property
  int method = -1;             // first method
  int klass = -1;              // first class
  int nmethods = 0;            // methods declared with this name so far
  // First local variable and argument of this name in the method whose scope stamp matches.
  int local = -1, local_scope = -1;
  int argument = -1, argument_scope = -1;
  // The position of this name in the sorted vocabulary, once the writer has sorted it.
  int word = -1;
  Keyword keyword = NKEYWORDS; // the keyword this spelling is, or NKEYWORDS for none
};

// The hash of a spelling, as intern computes it; the lexer computes it as it scans.
constexpr std::uint32_t name_hash_start = 2166136261u;
constexpr std::uint32_t name_hash_step(std::uint32_t hash, unsigned char byte) { return (hash ^ byte) * 16777619u; }
inline std::uint32_t name_hash(std::string_view text) {
  std::uint32_t hash = name_hash_start;
  for (char c : text) hash = name_hash_step(hash, static_cast<unsigned char>(c));
  return hash;
}

// The interned names of one compilation; the keywords are interned on construction. A Name
// stays in place (and valid) as long as its Names does.
class Names {
 public:
  Names();
  Names(const Names&) = delete;
  Names& operator=(const Names&) = delete;

  // The one Name of this spelling, created on first use; hash is name_hash(text).
  Name* intern(std::string_view text, std::uint32_t hash) {
    std::size_t at = hash & mask_;
    for (Name* name; (name = slots_[at]) != nullptr; at = (at + 1) & mask_)
      if (name->hash == hash && name->length == text.size() && same_spelling(name->text, text)) return name;
    return add(text, hash, at);
  }
  Name* intern(std::string_view text) { return intern(text, name_hash(text)); }
  // The same, for a text whose first eight bytes may all be read, however short it is: a
  // spelling of up to eight bytes is compared in one step, without a loop whose end depends
  // on its length.
  Name* intern_padded(std::string_view text, std::uint32_t hash) {
    if (text.size() > 8) return intern(text, hash);
    std::uint64_t mask = text.size() == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * text.size())) - 1;
    std::uint64_t wanted = first_eight(text.data()) & mask;
    std::size_t at = hash & mask_;
    for (Name* name; (name = slots_[at]) != nullptr; at = (at + 1) & mask_)
      if (name->hash == hash && name->length == text.size() && (first_eight(spelling_of(name)) & mask) == wanted)
        return name;
    return add(text, hash, at);
  }

  Name* keyword(Keyword keyword) const { return keywords_[keyword]; }

 private:
  // The spelling kept right behind the Name (name->text, found without reading it).
  static const char* spelling_of(const Name* name) { return reinterpret_cast<const char*>(name + 1); }
  static std::uint64_t first_eight(const char* text) {
    std::uint64_t bytes;
    std::memcpy(&bytes, text, sizeof bytes);
    return bytes;
  }
  // Names are short: a plain loop beats a call to memcmp.
  static bool same_spelling(const char* kept, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i)
      if (kept[i] != text[i]) return false;
    return true;
  }
  // A new Name in the free slot at.
  Name* add(std::string_view text, std::uint32_t hash, std::size_t at);
  void grow();
  // Room for a Name followed by its spelling and a terminating zero byte.
  Name* make_name(std::string_view text);

  std::size_t count_ = 0;        // names interned
  std::vector<Name*> slots_;     // the hash table, a power of two in size; null is free
  std::size_t mask_ = 0;
  // The Names, each followed by its spelling, in blocks that never move: a Name never moves.
  // A spelling and the zero bytes after it fill at least eight bytes (see intern_padded).
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t left_ = 0;
  char* next_ = nullptr;
  std::array<Name*, NKEYWORDS> keywords_{};
};

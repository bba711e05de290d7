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
// order in which names are held (the vocabulary is sorted by the writer).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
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
  std::uint32_t length = 0;    // bytes of the spelling
  std::uint32_t hash = 0;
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

  Name* keyword(Keyword keyword) const { return keywords_[keyword]; }

 private:
  // Names are short: a plain loop beats a call to memcmp.
  static bool same_spelling(const char* kept, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i)
      if (kept[i] != text[i]) return false;
    return true;
  }
  // A new Name in the free slot at.
  Name* add(std::string_view text, std::uint32_t hash, std::size_t at);
  void grow();
  const char* keep_text(std::string_view text);

  std::deque<Name> names_;       // a deque: a Name never moves
  std::vector<Name*> slots_;     // the hash table, a power of two in size; null is free
  std::size_t mask_ = 0;
  // The spellings, terminated, in blocks that never move.
  std::vector<std::unique_ptr<char[]>> text_blocks_;
  std::size_t text_left_ = 0;
  char* text_next_ = nullptr;
  std::array<Name*, NKEYWORDS> keywords_{};
};

// Interned identifiers. Every distinct spelling exists once as a Name, so two identifiers are
// equal exactly when their pointers are equal, and keywords are recognised by pointer.
//
// A Name also remembers where it was first declared in each table, so that looking a name up
// among the globals, properties, methods, classes, or the current method's locals and
// arguments costs a constant time however large the program grows, while keeping the meaning
// "the first record with that name". Those indices describe one compilation, so the Names
// belong to it: each compilation interns its own.
#pragma once

#include <array>
#include <map>
#include <string>
#include <string_view>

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
};

// The keyword table, interned in this order before the first token is read.
enum Keyword {
  K_INT, K_STRING, K_OBJECT, K_CLASS, K_METHOD, K_VERBS, K_IF, K_ELSE,
  K_PRINT, K_AND, K_OR, K_DO, K_WHILE, K_PROPERTY, K_DESTROY, K_CREATE,
  K_EXIT, K_QUIT, K_THIS, K_RETURN, K_NOT, K_BREAK, K_CONTINUE, K_EXISTS,
  K_SAVE, K_LOAD, K_PLAYER, K_INIT, K_SELECT_ADDRESSEE, K_RANDOM, K_IS, K_NEXT,
  NKEYWORDS
};

// The interned names of one compilation; the keywords are interned on construction. A Name
// stays in place (and valid) as long as its Names does.
class Names {
 public:
  Names();
  Names(const Names&) = delete;
  Names& operator=(const Names&) = delete;

  // The one Name of this spelling, created on first use.
  Name* intern(std::string_view text);

  Name* keyword(Keyword keyword) const { return keywords_[keyword]; }

 private:
  // Ordered by spelling, so that names fed in sorted order cost no more than shuffled ones.
  std::map<std::string, Name, std::less<>> names_;
  std::array<Name*, NKEYWORDS> keywords_{};
};

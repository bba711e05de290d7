#include "compiler/names.h"

#include <cstring>

#include "support/checked.h"
#include "support/tree.h"

namespace {

int compare_names(const void* item, const void* key) {
  return std::strcmp(static_cast<const Name*>(item)->text, static_cast<const Name*>(key)->text);
}

tree identifiers(compare_names);

constexpr const char* keyword_texts[NKEYWORDS] = {
    "int",  "string", "object", "class",  "method",  "verbs",  "if",     "else",
    "print", "and",   "or",     "do",     "while",   "property", "destroy", "create",
    "exit", "quit",   "this",   "return", "not",     "break",  "continue", "exists",
    "save", "load",   "player", "init",   "select_addressee", "random", "is", "next",
};

}  // namespace

Name* keywords[NKEYWORDS];

Name* intern(const char* text) {
  Name key{text};
  if (void* found = tree_find(identifiers, &key)) return static_cast<Name*>(found);
  std::size_t length = std::strlen(text);
  char* copy = static_cast<char*>(checked_alloc(length + 1));
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  return static_cast<Name*>(tree_find_or_insert(identifiers, new Name{copy}));
}

void intern_keywords() {
  for (int k = 0; k < NKEYWORDS; ++k) keywords[k] = intern(keyword_texts[k]);
}

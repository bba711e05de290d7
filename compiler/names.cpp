#include "compiler/names.h"

namespace {

constexpr std::string_view keyword_texts[NKEYWORDS] = {
    "int",  "string", "object", "class",  "method",  "verbs",  "if",     "else",
    "print", "and",   "or",     "do",     "while",   "property", "destroy", "create",
    "exit", "quit",   "this",   "return", "not",     "break",  "continue", "exists",
    "save", "load",   "player", "init",   "select_addressee", "random", "is", "next",
};

}  // namespace

Names::Names() {
  for (int k = 0; k < NKEYWORDS; ++k) keywords_[k] = intern(keyword_texts[k]);
}

Name* Names::intern(std::string_view text) {
  auto at = names_.lower_bound(text);
  if (at != names_.end() && at->first == text) return &at->second;
  at = names_.emplace_hint(at, std::string(text), Name{});
  // The map's node holds the spelling in place, so the name may point at it.
  at->second.text = at->first.c_str();
  return &at->second;
}

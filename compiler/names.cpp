#include "compiler/names.h"

#include <cstring>

namespace {

constexpr std::string_view keyword_texts[NKEYWORDS] = {
    "int",  "string", "object", "class",  "method",  "verbs",  "if",     "else",
    "print", "and",   "or",     "do",     "while",   "property", "destroy", "create",
    "exit", "quit",   "this",   "return", "not",     "break",  "continue", "exists",
    "save", "load",   "player", "init",   "select_addressee", "random", "is", "next",
};

constexpr std::size_t first_slots = 1024;

constexpr std::size_t text_block_size = 64u << 10;

}  // namespace

Names::Names() : slots_(first_slots, nullptr), mask_(first_slots - 1) {
  for (int k = 0; k < NKEYWORDS; ++k) {
    keywords_[k] = intern(keyword_texts[k]);
    keywords_[k]->keyword = static_cast<Keyword>(k);
  }
}

const char* Names::keep_text(std::string_view text) {
  std::size_t need = text.size() + 1;
  if (need > text_left_) {
    std::size_t size = need > text_block_size ? need : text_block_size;
    text_blocks_.push_back(std::make_unique<char[]>(size));
    text_next_ = text_blocks_.back().get();
    text_left_ = size;
  }
  char* kept = text_next_;
  std::memcpy(kept, text.data(), text.size());
  kept[text.size()] = '\0';
  text_next_ += need;
  text_left_ -= need;
  return kept;
}

// Doubles the table once it is half full, so that probes stay short.
void Names::grow() {
  std::vector<Name*> slots(slots_.size() * 2, nullptr);
  std::size_t mask = slots.size() - 1;
  for (Name* name : slots_) {
    if (name == nullptr) continue;
    std::size_t at = name->hash & mask;
    while (slots[at] != nullptr) at = (at + 1) & mask;
    slots[at] = name;
  }
  slots_ = std::move(slots);
  mask_ = mask;
}

Name* Names::add(std::string_view text, std::uint32_t hash, std::size_t at) {
  Name& name = names_.emplace_back();
  name.text = keep_text(text);
  name.length = static_cast<std::uint32_t>(text.size());
  name.hash = hash;
  slots_[at] = &name;
  if (names_.size() * 2 > slots_.size()) grow();
  return &name;
}

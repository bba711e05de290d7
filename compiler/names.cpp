#include "compiler/names.h"

#include <cstring>
#include <new>

namespace {

constexpr std::string_view keyword_texts[NKEYWORDS] = {
    "int",  "string", "object", "class",  "method",  "verbs",  "if",     "else",
    "print", "and",   "or",     "do",     "while",   "property", "destroy", "create",
    "exit", "quit",   "this",   "return", "not",     "break",  "continue", "exists",
    "save", "load",   "player", "init",   "select_addressee", "random", "is", "next",
};

constexpr std::size_t first_slots = 1024;

// A block of Names and spellings; new[] gives it an alignment fit for any Name.
constexpr std::size_t block_size = 64u << 10;
static_assert(alignof(Name) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);

}  // namespace

Names::Names() : slots_(first_slots, nullptr), mask_(first_slots - 1) {
  for (int k = 0; k < NKEYWORDS; ++k) {
    keywords_[k] = intern(keyword_texts[k]);
    keywords_[k]->keyword = static_cast<Keyword>(k);
  }
}

Name* Names::make_name(std::string_view text) {
  // Each Name starts on a boundary fit for it; its spelling follows it directly, and the room
  // up to the next boundary, zero, makes eight bytes at least of a short one.
  static_assert(sizeof(Name) % alignof(Name) == 0 && alignof(Name) >= 8);
  constexpr std::size_t align = alignof(Name);
  std::size_t need = (sizeof(Name) + text.size() + 1 + align - 1) / align * align;
  if (need > left_) {
    std::size_t size = need > block_size ? need : block_size;
    blocks_.push_back(std::make_unique<char[]>(size));
    next_ = blocks_.back().get();
    left_ = size;
  }
  char* room = next_;
  next_ += need;
  left_ -= need;
  char* kept = room + sizeof(Name);
  std::memcpy(kept, text.data(), text.size());
  kept[text.size()] = '\0';
  Name* name = new (room) Name;
  name->text = kept;
  return name;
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
  Name* name = make_name(text);
  name->length = static_cast<std::uint32_t>(text.size());
  name->hash = hash;
  slots_[at] = name;
  if (++count_ * 2 > slots_.size()) grow();
  return name;
}

#include "compiler/source.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "support/checked.h"

namespace {

// The chunk read ahead of the lexer, and the window it is read into: the lexer keeps at most
// a token's longest text (10 KB) and the lookahead when it asks for more, so the window holds
// that and a chunk more.
constexpr std::size_t chunk_size = 64u << 10;
constexpr std::size_t window_size = 2 * chunk_size;

// Drops carriage returns from text[0, length) in place and cuts it at a byte 26; returns the
// length kept, and sets cut when a byte 26 was found.
std::size_t drop_carriage_returns(char* text, std::size_t length, bool& cut) {
  const void* stop = std::memchr(text, 26, length);
  if (stop != nullptr) {
    length = static_cast<std::size_t>(static_cast<const char*>(stop) - text);
    cut = true;
  }
  char* from = static_cast<char*>(std::memchr(text, '\r', length));
  if (from == nullptr) return length;
  char* to = from;
  char* end = text + length;
  while (from < end) {
    if (*from != '\r') *to++ = *from;
    ++from;
  }
  return static_cast<std::size_t>(to - text);
}

// The bytes of a stream that is not a regular file, read to its end.
std::string read_whole(std::FILE* stream, const char* name) {
  std::string bytes;
  std::size_t length = 0;
  for (;;) {
    if (length == bytes.size()) bytes.resize(bytes.size() < (1u << 16) ? (1u << 16) : bytes.size() * 2);
    std::size_t got = std::fread(bytes.data() + length, 1, bytes.size() - length, stream);
    length += got;
    if (got == 0 || std::feof(stream) || std::ferror(stream)) break;
  }
  // A source that opens but cannot be read (a directory, say) is as unreadable as a missing one.
  if (std::ferror(stream)) fatal("ERROR - Can't open file %s in mode %s", name, "r");
  bytes.resize(length);
  return bytes;
}

}  // namespace

Source::Source(std::string bytes) : text_(std::move(bytes)) {
  bool cut = false;
  text_.resize(drop_carriage_returns(text_.data(), text_.size(), cut));
  data_ = text_.data();
  end_ = bound_ = text_.size();
}

Source::Source(const char* name) : Source(checked_fopen(name, "r"), name) {}

Source::Source(std::FILE* stream, const char* name) : stream_(stream), name_(name) {
  struct stat info {};
  if (::fstat(::fileno(stream_), &info) != 0 || !S_ISREG(info.st_mode)) {
    text_ = read_whole(stream_, name);
    std::fclose(stream_);
    stream_ = nullptr;
    bool cut = false;
    text_.resize(drop_carriage_returns(text_.data(), text_.size(), cut));
    data_ = text_.data();
    end_ = bound_ = text_.size();
    return;
  }
  // One block of the file's size and two bytes more, as a string of the file's size would have
  // taken: a source too large for memory is refused with the same count as ever.
  bound_ = static_cast<std::size_t>(info.st_size);
  std::size_t wanted = bound_ + 2;
  void* block = ::mmap(nullptr, wanted, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) fatal("ERROR - Can't allocate %zu bytes of memory", wanted);
  block_ = static_cast<char*>(block);
  block_size_ = wanted;
  window_ = wanted < window_size ? wanted : window_size;
  data_ = block_;
  complete_ = false;
  read_chunk();
}

Source::Source(Source&& other) noexcept
    : text_(std::move(other.text_)), block_(std::exchange(other.block_, nullptr)),
      block_size_(other.block_size_), window_(other.window_), dropped_(other.dropped_),
      data_(block_ ? block_ : text_.data()),
      end_(other.end_), bound_(other.bound_), complete_(other.complete_),
      stream_(std::exchange(other.stream_, nullptr)), name_(other.name_) {}

Source::~Source() {
  if (stream_ != nullptr) std::fclose(stream_);
  if (block_ != nullptr) ::munmap(block_, block_size_);
}

void Source::release() {
  if (block_ != nullptr) ::munmap(block_, block_size_);
  block_ = nullptr;
  std::string().swap(text_);
  data_ = nullptr;
}

void Source::read_chunk() {
  // The text is at most one byte shorter than the block; whatever the file holds beyond that
  // (it grew after it was opened) is not read.
  std::size_t room = block_size_ - 1 - (dropped_ + end_);
  std::size_t window_room = window_ - end_;
  if (window_room < room) room = window_room;
  std::size_t want = room < chunk_size ? room : chunk_size;
  ssize_t got;
  do {
    got = want == 0 ? 0 : ::read(::fileno(stream_), block_ + end_, want);
  } while (got < 0 && errno == EINTR);
  if (got < 0) fatal("ERROR - Can't open file %s in mode %s", name_, "r");
  bool cut = false;
  end_ += drop_carriage_returns(block_ + end_, static_cast<std::size_t>(got), cut);
  if (got == 0 || cut) {
    complete_ = true;
    std::fclose(stream_);
    stream_ = nullptr;
  }
}

std::size_t Source::read_more(std::size_t keep_from) {
  if (complete_) return 0;
  std::size_t moved = 0;
  if (window_ - end_ < chunk_size && keep_from > 0) {
    moved = keep_from;
    std::memmove(block_, block_ + keep_from, end_ - keep_from);
    end_ -= moved;
    dropped_ += moved;
  }
  read_chunk();
  return moved;
}

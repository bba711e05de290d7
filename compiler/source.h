// The text of a source as the lexer sees it: carriage returns dropped and cut at the first
// byte 26, held in one block.
//
// A source file is read in chunks ahead of the lexer rather than all at once, into a window
// at the start of a block reserved for the size of the file: when the window is full, what the
// lexer still needs moves to its start and the next chunk follows it. However long the source,
// only the window's pages are ever touched, and they stay in the cache. A source too large
// for memory is refused before anything is read, as before with the message "ERROR - Can't
// allocate N bytes of memory" (the block is reserved whole for that). A text already in memory
// (the tests') is taken whole.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// How an included source is known: the path it was opened by, and its name in messages.
struct SourceName {
  std::string path;
  std::string label;
};

class Source {
 public:
  // The bytes of a source already read.
  explicit Source(std::string bytes);
  // Opens the file (mode "r") and reads its first chunk; a file that cannot be opened or read
  // ends the program with "ERROR - Can't open file NAME in mode r".
  explicit Source(const char* name);
  // The same for a file already opened for reading, which the source then owns; name (kept
  // by the caller while the source lives) is the file's in messages.
  Source(std::FILE* stream, const char* name);
  Source(Source&& other) noexcept;
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;
  Source& operator=(Source&&) = delete;
  ~Source();

  // The part of the text held: bytes [0, end()) of data(). data() stays in place.
  const char* data() const { return data_; }
  std::size_t end() const { return end_; }
  // Whether the whole text has been read.
  bool complete() const { return complete_; }
  // Reads the next chunk (when there is one), keeping the bytes from keep_from on; returns how
  // far they moved down in data(): a position p >= keep_from is now p minus that.
  std::size_t read_more(std::size_t keep_from);
  // Gives the whole text back, once the lexer is done with it; the end and the bound remain.
  void release();
  // No less than the length of the whole text: the size of the file, or of the text in memory.
  std::size_t size_bound() const { return bound_; }

 private:
  void read_chunk();

  std::string text_;           // a text in memory, or a source that is not a regular file
  char* block_ = nullptr;      // a regular file's block, mapped by this object
  std::size_t block_size_ = 0;
  std::size_t window_ = 0;     // bytes at the start of the block the text is read into
  std::size_t dropped_ = 0;    // bytes of the text that moved out of the window's start
  const char* data_ = nullptr;
  std::size_t end_ = 0;
  std::size_t bound_ = 0;
  bool complete_ = true;
  std::FILE* stream_ = nullptr;
  const char* name_ = nullptr;
};

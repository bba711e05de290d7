// The text of a source as the lexer sees it: carriage returns dropped and cut at the first
// byte 26, held in one block.
//
// A source file is read straight into a block the size of the file, in chunks ahead of the
// lexer rather than all at once, and the pages the lexer has left behind are given back to
// the system: however long the source, only a few chunks of it are held at any time. A source
// too large for memory is refused before anything is read, as before with the message
// "ERROR - Can't allocate N bytes of memory". A text already in memory (the tests') is taken
// whole.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

class Source {
 public:
  // The bytes of a source already read.
  explicit Source(std::string bytes);
  // Opens the file (mode "r") and reads its first chunk; a file that cannot be opened or read
  // ends the program with "ERROR - Can't open file NAME in mode r".
  explicit Source(const char* name);
  Source(Source&& other) noexcept;
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;
  Source& operator=(Source&&) = delete;
  ~Source();

  // The text read so far: bytes [0, end()) of data(); those below the position last given to
  // release may be gone.
  const char* data() const { return data_; }
  std::size_t end() const { return end_; }
  // Whether the whole text has been read.
  bool complete() const { return complete_; }
  // Reads the next chunk (when there is one) and gives back the pages wholly below keep_from.
  void read_more(std::size_t keep_from);
  // Gives the whole text back, once the lexer is done with it; the end and the bound remain.
  void release();
  // No less than the length of the whole text: the size of the file, or of the text in memory.
  std::size_t size_bound() const { return bound_; }

 private:
  void read_chunk();

  std::string text_;           // a text in memory, or a source that is not a regular file
  char* block_ = nullptr;      // a regular file's block, mapped by this object
  std::size_t block_size_ = 0;
  std::size_t released_ = 0;   // bytes at the start of the block given back
  const char* data_ = nullptr;
  std::size_t end_ = 0;
  std::size_t bound_ = 0;
  bool complete_ = true;
  std::FILE* stream_ = nullptr;
  const char* name_ = nullptr;
};

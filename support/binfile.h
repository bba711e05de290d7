// Low-level binary files with checked reads and writes.
//
// A BinFile is a POSIX file descriptor with a buffer in front of it, so that the many small
// reads and writes of the game-file routines cost no system call each. Reads and writes either
// move exactly the bytes asked for or end the program through fatal() with the message
// "ERROR - Can't read %u bytes from file" or "ERROR - Can't write %u bytes to file".
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

struct BinFile {
  int fd = -1;
  bool writing = false;
  std::unique_ptr<unsigned char[]> buffer;
  std::size_t pos = 0;  // next byte to hand out (reading) or next free byte (writing)
  std::size_t len = 0;  // bytes held in the buffer (reading only)
};

// Opens an existing file read-only (the programs only read it, so a file the user may read but
// not write still opens); a missing file or a directory gives "ERROR - Can't open file %s".
BinFile checked_open(const char* name);

// Creates the file, or truncates an existing one, for writing; on failure
// "ERROR - Can't create file %s".
BinFile checked_create(const char* name);

// Reads exactly count bytes into buffer; a count of 0 reads nothing. Bytes already in the
// file's buffer are taken inline; the rest goes through refill_and_read.
void refill_and_read(BinFile& file, void* buffer, std::size_t count);
inline void checked_read(BinFile& file, void* buffer, std::size_t count) {
  if (count <= file.len - file.pos) {
    if (count != 0) std::memcpy(buffer, file.buffer.get() + file.pos, count);
    file.pos += count;
    return;
  }
  refill_and_read(file, buffer, count);
}

// Writes exactly count bytes (buffered; pending bytes reach the file at checked_close).
void checked_write(BinFile& file, const void* buffer, std::size_t count);

// Writes count bytes as a run of items of item_size bytes each (item_size divides count and is
// below the buffer's size), in one call: the pending bytes reach the file at exactly the points
// where one checked_write per item would send them, so a failure reports the same count.
void checked_write_items(BinFile& file, const void* bytes, std::size_t count, std::size_t item_size);

// Writes all count bytes straight to the descriptor, retrying after interruptions and partial
// writes; returns how many could not be written (0 on success). It reports nothing itself.
std::size_t write_unbuffered(int fd, const void* bytes, std::size_t count);

// write_unbuffered with SIGPIPE ignored for the while: a pipe or FIFO whose reader has gone
// fails the write with EPIPE, like any other failure, instead of ending the program by the
// signal's default action (for a file the player named, whose loss must not end the game).
std::size_t write_unbuffered_no_sigpipe(int fd, const void* bytes, std::size_t count);

// Writes out pending bytes and closes the file. A failure to write is reported through
// checked_write's message with the number of bytes that could not be written.
void checked_close(BinFile& file);

// A transcript: a copy of a play session in a file, everything shown and everything typed, in
// the order in which it happened. It belongs to the session, not to the game: the console
// shares one transcript with every copy of itself, so that a position taken back or restored
// leaves it as it is.
//
// The file is opened for appending, so a transcript started again on the same file goes on
// after what is there. Bytes are written at once (the console hands them over in large pieces),
// so that the file is complete up to the last thing shown whenever the program ends. A write
// that fails (a full disk, a file-size limit, a FIFO whose reader has gone) stops the
// transcript, with one message on standard error; the game goes on.
#pragma once

#include <string>
#include <string_view>

namespace umi {

class Transcript {
 public:
  Transcript() = default;
  Transcript(const Transcript&) = delete;
  Transcript& operator=(const Transcript&) = delete;
  ~Transcript() { stop(); }

  // Starts a transcript on the file (created when it does not exist), stopping the one before.
  // False, with everything as it was, when the file cannot be opened for writing.
  bool start(const std::string& path);
  // Closes the file; nothing when no transcript is written.
  void stop();

  bool on() const { return fd_ >= 0; }
  // The file's name as given to start.
  const std::string& path() const { return path_; }

  // Appends the bytes to the file while a transcript is written.
  void record(std::string_view bytes);

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace umi

// Writing a saved position into the file that the player named.
//
// A name that holds a regular file, or nothing yet, gets the position atomically: the bytes go to
// a new file with a short name of its own in the same directory (so that any name the file
// system accepts can be saved to), are flushed to disk and renamed over the name only when
// complete. A failure at any point leaves the earlier file whole and no other file behind. The
// new file keeps the earlier one's permissions. An earlier file that the player may not write
// is refused, as opening it for writing would be.
//
// A symbolic link is followed, through a chain of links, a relative target being taken from the
// directory of the link that holds it, to the name it finally stands for; that name is then
// written as above and the links stay as they were. A dangling link thus creates the file it
// names. A name that holds anything other than a regular file (a FIFO, a device) is opened for
// writing with truncation and written in place, without a temporary file.
#pragma once

#include <cstddef>

namespace umi {

// Writes length bytes as the whole content of the file called name; false when the file cannot
// be created, opened or written.
bool write_position_file(const char* name, const unsigned char* bytes, std::size_t length);

}  // namespace umi

#include "interpreter/save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "interpreter/console.h"
#include "interpreter/model.h"
#include "interpreter/save_file.h"

namespace umi {

char savename[SAVENAME_SIZE] = "umvir.game";

namespace {

constexpr unsigned char save_magic[4] = {'u', 'm', 'v', 1};

std::size_t record_size() { return 2 + 4 * static_cast<std::size_t>(nprops); }

std::size_t header_size() { return 4 + 4 * static_cast<std::size_t>(nglobals) + 2; }

std::uint16_t word_at(const unsigned char* at) { return static_cast<std::uint16_t>(at[0] | at[1] << 8); }

// Asks "File name? [savename] " and leaves the answer in linebuf, savename for an empty one.
// Returns false for an answer longer than linebuf holds: it was cut and names some other file.
bool ask_file_name() {
  console_puts("File name? [");
  console_puts(savename);
  console_puts("] ");
  console_getline(linebuf);
  if (console_line_cut) return false;
  if (linebuf[0] == '\0') std::strcpy(linebuf, savename);
  return true;
}

void write_word(std::vector<unsigned char>& out, std::uint16_t value) {
  out.push_back(static_cast<unsigned char>(value & 0xFF));
  out.push_back(static_cast<unsigned char>(value >> 8));
}

// Writes n cells of the given types. An OBJECT cell becomes the object's position, looked up
// in positions by the handle's slot; null (and anything that names no live object) is FF FF
// with 0 after it.
void write_cells(std::vector<unsigned char>& out, int n, const Cell* cells, const std::int16_t* types,
                 const std::vector<std::uint16_t>& positions) {
  for (int i = 0; i < n; ++i) {
    if (types[i] == OBJECT) {
      Object* o = object_of(cells[i]);
      write_word(out, o != nullptr ? positions[o->handle & 0xFFFF] : 0xFFFF);
      write_word(out, 0);
    } else {
      auto bits = static_cast<std::uint32_t>(cells[i]);
      write_word(out, static_cast<std::uint16_t>(bits));
      write_word(out, static_cast<std::uint16_t>(bits >> 16));
    }
  }
}

// The whole saved position of the game in play, assembled in memory before anything touches the
// file system. The map from handle slots to positions is built once, so that turning references
// into positions costs one look-up each.
std::vector<unsigned char> assemble_position() {
  std::uint16_t count = count_objects();
  std::vector<unsigned char> out;
  out.reserve(header_size() + count * record_size());
  std::vector<std::uint16_t> positions;
  if (count > 0) {
    positions.resize(nobject_slots);
    std::uint16_t position = 0;
    for (ring_node* n = objects.next; n != &objects; n = n->next)
      positions[reinterpret_cast<Object*>(n)->handle & 0xFFFF] = position++;
  }
  out.insert(out.end(), save_magic, save_magic + 4);
  write_cells(out, nglobals, globals, globaltypes, positions);
  write_word(out, count);
  for (ring_node* n = objects.next; n != &objects; n = n->next) {
    Object* o = reinterpret_cast<Object*>(n);
    write_word(out, static_cast<std::uint16_t>(o->cls));
    write_cells(out, nprops, object_props(o), proptypes, positions);
  }
  return out;
}

// Reads from the file until bytes holds limit bytes or the file ends; false on a read error.
// The buffer grows only as data arrives, to at most twice what has been read, so a count that
// announces more than the file holds reserves nothing for it.
bool read_up_to(int fd, std::vector<unsigned char>& bytes, std::size_t limit) {
  constexpr std::size_t first_chunk = 4096;
  while (bytes.size() < limit) {
    std::size_t have = bytes.size();
    std::size_t chunk = std::min(limit - have, std::max(have, first_chunk));
    bytes.resize(have + chunk);
    ssize_t n = ::read(fd, bytes.data() + have, chunk);
    bytes.resize(have + (n > 0 ? static_cast<std::size_t>(n) : 0));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
  }
  return true;
}

// A saved OBJECT position is valid when it names one of the count objects of the file or is
// null. Null is any negative position; when there are more than 32768 objects the positions
// from 32768 on name objects too, since that is how a save of so many objects writes them.
bool position_fits(std::uint16_t position, std::uint16_t count) { return position < count || position >= 0x8000; }

bool cells_fit(int n, const unsigned char* at, const std::int16_t* types, std::uint16_t count) {
  for (int i = 0; i < n; ++i, at += 4)
    if (types[i] == OBJECT && !position_fits(word_at(at), count)) return false;
  return true;
}

// Turns n cells just read into value cells: an OBJECT position into the handle of the restored
// object at that position, or null; an INT or STR into its 16-bit value. Bytes 2-3 carry no
// meaning and are not kept, so no restored value can ever act as a reference.
void resolve_cells(int n, const unsigned char* at, const std::int16_t* types, Cell* cells, const Cell* handles,
                   std::uint16_t count) {
  for (int i = 0; i < n; ++i, at += 4) {
    std::uint16_t value = word_at(at);
    if (types[i] == OBJECT)
      cells[i] = value < count ? handles[value] : 0;
    else
      cells[i] = value;
  }
}

enum class ReadResult { fits, unreadable, foreign };

// Reads the whole file and checks it against the loaded game: the magic, an object count that
// the interpreter can hold at once, the exact length that the count implies, every OBJECT
// position and every class index. On success the bytes are left in position. Nothing is
// reserved for data that has not arrived, whatever the count announces.
ReadResult read_position(int fd, std::vector<unsigned char>& position) {
  const std::size_t header = header_size();
  if (!read_up_to(fd, position, header)) return ReadResult::unreadable;
  if (position.size() < header || std::memcmp(position.data(), save_magic, 4) != 0) return ReadResult::foreign;
  std::uint16_t count = word_at(position.data() + header - 2);
  // The restore frees the game's objects before it creates the saved ones: all of them must be
  // able to exist, or the game would be lost half way.
  if (count > object_room_after_free()) return ReadResult::foreign;
  const std::size_t length = header + count * record_size();
  // A regular file's size is known at once: a wrong one is refused without reading it.
  struct stat info;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    if (static_cast<std::size_t>(info.st_size) != length) return ReadResult::foreign;
    position.reserve(length + 1);
  }
  if (!read_up_to(fd, position, length + 1)) return ReadResult::unreadable;  // one byte more shows a long file
  if (position.size() != length) return ReadResult::foreign;

  if (!cells_fit(nglobals, position.data() + 4, globaltypes, count)) return ReadResult::foreign;
  const unsigned char* record = position.data() + header;
  for (std::uint16_t k = 0; k < count; ++k, record += record_size()) {
    auto cls = static_cast<std::int16_t>(word_at(record));
    if (cls < 0 || cls >= nclasses) return ReadResult::foreign;
    if (!cells_fit(nprops, record + 2, proptypes, count)) return ReadResult::foreign;
  }
  return ReadResult::fits;
}

// Replaces the game world with a checked position: every object is freed (so that every handle
// kept elsewhere goes stale), the saved objects are created again in their saved order, and
// the saved positions are resolved through the table of their new handles.
void install_position(const std::vector<unsigned char>& position) {
  const std::size_t header = header_size();
  std::uint16_t count = word_at(position.data() + header - 2);
  std::vector<Cell> handles(count);
  free_all_objects();
  const unsigned char* record = position.data() + header;
  for (std::uint16_t k = 0; k < count; ++k, record += record_size())
    handles[k] = create_object(static_cast<std::int16_t>(word_at(record)));
  resolve_cells(nglobals, position.data() + 4, globaltypes, globals, handles.data(), count);
  record = position.data() + header;
  for (std::uint16_t k = 0; k < count; ++k, record += record_size())
    resolve_cells(nprops, record + 2, proptypes, object_props(object_of(handles[k])), handles.data(), count);
}

}  // namespace

void save_position() {
  bool saved = false;
  if (ask_file_name()) {
    std::vector<unsigned char> position = assemble_position();
    saved = write_position_file(linebuf, position.data(), position.size());
  }
  if (!saved) {
    console_puts("Can't create file.\n");
    return;
  }
  std::strcpy(savename, linebuf);
}

int restore_position() {
  int fd = -1;
  if (ask_file_name()) fd = ::open(linebuf, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    console_puts("Can't open file.\n");
    return 0;
  }
  std::vector<unsigned char> position;
  ReadResult result = read_position(fd, position);
  ::close(fd);
  if (result == ReadResult::unreadable) {
    console_puts("Can't open file.\n");
    return 0;
  }
  if (result == ReadResult::foreign) {
    console_puts("Not a saved position for this game.\n");
    return 0;
  }
  install_position(position);
  std::strcpy(savename, linebuf);
  return 1;
}

}  // namespace umi

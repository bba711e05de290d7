#include "interpreter/save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "interpreter/console.h"
#include "interpreter/model.h"
#include "support/binfile.h"
#include "support/checked.h"

namespace umi {

char savename[SAVENAME_SIZE] = "umvir.game";

namespace {

constexpr unsigned char save_magic[4] = {'u', 'm', 'v', 1};

// A position's bytes, assembled in memory before anything touches the file system, so that a
// failure part way through can leave the target alone.
struct PositionBytes {
  unsigned char* bytes;
  std::size_t length;
};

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

void write_word(PositionBytes& out, std::uint16_t value) {
  out.bytes[out.length++] = static_cast<unsigned char>(value & 0xFF);
  out.bytes[out.length++] = static_cast<unsigned char>(value >> 8);
}

// Writes n cells of the given types. An OBJECT cell becomes the object's position, looked up
// in positions by the handle's slot; null (and anything that names no live object) is FF FF
// with 0 after it.
void write_cells(PositionBytes& out, int n, const Cell* cells, const std::int16_t* types,
                 const std::uint16_t* positions) {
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

// The whole saved position of the game in play. The map from handle slots to positions is built
// once, so that turning references into positions costs one look-up each.
PositionBytes assemble_position() {
  std::uint16_t count = count_objects();
  PositionBytes out;
  out.length = 0;
  out.bytes = static_cast<unsigned char*>(checked_alloc(header_size() + count * record_size()));
  std::uint16_t* positions = nullptr;
  if (count > 0) {
    positions = static_cast<std::uint16_t*>(checked_alloc(nobject_slots * sizeof(std::uint16_t)));
    std::uint16_t position = 0;
    for (ring_node* n = objects.next; n != &objects; n = n->next)
      positions[reinterpret_cast<Object*>(n)->handle & 0xFFFF] = position++;
  }
  std::memcpy(out.bytes, save_magic, 4);
  out.length = 4;
  write_cells(out, nglobals, globals, globaltypes, positions);
  write_word(out, count);
  for (ring_node* n = objects.next; n != &objects; n = n->next) {
    Object* o = reinterpret_cast<Object*>(n);
    write_word(out, static_cast<std::uint16_t>(o->cls));
    write_cells(out, nprops, object_props(o), proptypes, positions);
  }
  std::free(positions);
  return out;
}

// Creates a new temporary file beside target (the same directory, so that the rename cannot
// cross file systems) and leaves its name in temp; -1 when none can be created.
int create_temporary(const char* target, char* temp, std::size_t size) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    int written = std::snprintf(temp, size, "%s.%ld-%d.tmp", target, static_cast<long>(getpid()), attempt);
    if (written < 0 || static_cast<std::size_t>(written) >= size) return -1;
    int fd = ::open(temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST && errno != EINTR) return -1;
  }
  return -1;
}

// Flushes the directory that holds name, so that a completed rename survives a crash. Nothing
// is left to undo if this fails: the new file is in place either way.
void sync_directory_of(const char* name) {
  char dir[SAVENAME_SIZE];
  std::snprintf(dir, sizeof dir, "%s", name);
  char* slash = std::strrchr(dir, '/');
  if (slash == nullptr)
    std::strcpy(dir, ".");
  else if (slash == dir)
    dir[1] = '\0';
  else
    *slash = '\0';
  int fd = ::open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Writes the position to a temporary file, flushes it to disk and renames it over name. On
// failure the temporary file is gone and whatever name held is untouched.
bool replace_file(const char* name, const PositionBytes& position) {
  char temp[SAVENAME_SIZE + 32];
  int fd = create_temporary(name, temp, sizeof temp);
  if (fd < 0) return false;
  // An existing save keeps its permissions.
  struct stat old;
  if (::stat(name, &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd, old.st_mode & 07777);
  bool ok = write_unbuffered(fd, position.bytes, position.length) == 0 && ::fsync(fd) == 0;
  if (::close(fd) != 0) ok = false;
  if (ok && ::rename(temp, name) != 0) ok = false;
  if (!ok) {
    ::unlink(temp);
    return false;
  }
  sync_directory_of(name);
  return true;
}

// Reads up to count bytes; returns how many arrived before the end of the file, -1 on an error.
long read_up_to(int fd, unsigned char* into, std::size_t count) {
  std::size_t got = 0;
  while (got < count) {
    ssize_t n = ::read(fd, into + got, count - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<long>(got);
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

// Reads the whole file and checks it against the loaded game: the magic, the exact length that
// the object count implies, every OBJECT position and every class index. On success the bytes
// are left in position.
ReadResult read_position(int fd, PositionBytes& position) {
  const std::size_t header = header_size();
  position.bytes = static_cast<unsigned char*>(checked_alloc(header));
  long got = read_up_to(fd, position.bytes, header);
  if (got < 0) return ReadResult::unreadable;
  if (static_cast<std::size_t>(got) < header || std::memcmp(position.bytes, save_magic, 4) != 0)
    return ReadResult::foreign;
  std::uint16_t count = word_at(position.bytes + header - 2);
  const std::size_t length = header + count * record_size();
  // A regular file's size is known at once: a wrong one is refused without reading it.
  struct stat info;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<std::size_t>(info.st_size) != length)
    return ReadResult::foreign;

  auto* whole = static_cast<unsigned char*>(checked_alloc(length + 1));
  std::memcpy(whole, position.bytes, header);
  std::free(position.bytes);
  position.bytes = whole;
  got = read_up_to(fd, whole + header, length - header + 1);  // one byte more shows a long file
  if (got < 0) return ReadResult::unreadable;
  if (static_cast<std::size_t>(got) != length - header) return ReadResult::foreign;
  position.length = length;

  if (!cells_fit(nglobals, whole + 4, globaltypes, count)) return ReadResult::foreign;
  const unsigned char* record = whole + header;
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
void install_position(const PositionBytes& position) {
  const std::size_t header = header_size();
  std::uint16_t count = word_at(position.bytes + header - 2);
  Cell* handles = count > 0 ? static_cast<Cell*>(checked_alloc(count * sizeof(Cell))) : nullptr;
  free_all_objects();
  const unsigned char* record = position.bytes + header;
  for (std::uint16_t k = 0; k < count; ++k, record += record_size())
    handles[k] = create_object(static_cast<std::int16_t>(word_at(record)));
  resolve_cells(nglobals, position.bytes + 4, globaltypes, globals, handles, count);
  record = position.bytes + header;
  for (std::uint16_t k = 0; k < count; ++k, record += record_size())
    resolve_cells(nprops, record + 2, proptypes, object_props(object_of(handles[k])), handles, count);
  std::free(handles);
}

}  // namespace

void save_position() {
  bool saved = false;
  if (ask_file_name()) {
    PositionBytes position = assemble_position();
    saved = replace_file(linebuf, position);
    std::free(position.bytes);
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
  PositionBytes position{nullptr, 0};
  ReadResult result = read_position(fd, position);
  ::close(fd);
  if (result == ReadResult::fits) install_position(position);
  std::free(position.bytes);
  if (result == ReadResult::unreadable) {
    console_puts("Can't open file.\n");
    return 0;
  }
  if (result == ReadResult::foreign) {
    console_puts("Not a saved position for this game.\n");
    return 0;
  }
  std::strcpy(savename, linebuf);
  return 1;
}

}  // namespace umi

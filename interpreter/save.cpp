#include "interpreter/save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "interpreter/game.h"
#include "interpreter/save_file.h"

namespace umi {

namespace {

constexpr unsigned char save_magic[4] = {'u', 'm', 'v', 1};

std::size_t record_size(const Program& program) { return 2 + 4 * static_cast<std::size_t>(program.nprops()); }

std::size_t header_size(const Program& program) { return 4 + 4 * static_cast<std::size_t>(program.nglobals()) + 2; }

std::uint16_t word_at(const unsigned char* at) { return static_cast<std::uint16_t>(at[0] | at[1] << 8); }

// Asks "File name? [savename] " and leaves the answer in the console's line buffer, the save
// name for an empty one. Returns false for an answer longer than the buffer holds: it was cut
// and names some other file.
bool ask_file_name(Game& game) {
  Console& console = game.console;
  console.puts("File name? [");
  console.puts(game.savename);
  console.puts("] ");
  console.getline();
  if (console.line_cut()) return false;
  // The save name came from the line buffer, so it fits.
  if (console.line()[0] == '\0') std::strcpy(console.line(), game.savename.c_str());
  return true;
}

void write_word(std::vector<unsigned char>& out, std::uint16_t value) {
  out.push_back(static_cast<unsigned char>(value & 0xFF));
  out.push_back(static_cast<unsigned char>(value >> 8));
}

// Writes n cells of the given types. An OBJECT cell becomes the object's position, looked up
// in positions by the handle's slot; null (and anything that names no live object) is FF FF
// with 0 after it.
void write_cells(std::vector<unsigned char>& out, const ObjectStore& objects, const Cell* cells,
                 const std::vector<std::int16_t>& types, const std::vector<std::uint16_t>& positions) {
  for (std::size_t i = 0; i < types.size(); ++i) {
    if (types[i] == OBJECT) {
      std::uint32_t slot = objects.slot_of(cells[i]);
      write_word(out, slot != 0 ? positions[slot] : 0xFFFF);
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
std::vector<unsigned char> assemble_position(const Game& game) {
  const Program& program = game.code();
  const ObjectStore& objects = game.objects;
  std::uint16_t count = objects.count();
  std::vector<unsigned char> out;
  out.reserve(header_size(program) + count * record_size(program));
  std::vector<std::uint16_t> positions;
  if (count > 0) {
    positions.resize(objects.nslots());
    std::uint16_t position = 0;
    for (std::uint32_t n = objects.first(); n != 0; n = objects.next(n)) positions[n] = position++;
  }
  out.insert(out.end(), save_magic, save_magic + 4);
  write_cells(out, objects, game.globals.data(), program.globaltypes, positions);
  write_word(out, count);
  for (std::uint32_t n = objects.first(); n != 0; n = objects.next(n)) {
    write_word(out, static_cast<std::uint16_t>(objects.class_of(n)));
    write_cells(out, objects, objects.props(n), program.proptypes, positions);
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

bool cells_fit(const unsigned char* at, const std::vector<std::int16_t>& types, std::uint16_t count) {
  for (std::size_t i = 0; i < types.size(); ++i, at += 4)
    if (types[i] == OBJECT && !position_fits(word_at(at), count)) return false;
  return true;
}

// Turns n cells just read into value cells: an OBJECT position into the handle of the restored
// object at that position, or null; an INT or STR into its 16-bit value. Bytes 2-3 carry no
// meaning and are not kept, so no restored value can ever act as a reference.
void resolve_cells(const unsigned char* at, const std::vector<std::int16_t>& types, Cell* cells, const Cell* handles,
                   std::uint16_t count) {
  for (std::size_t i = 0; i < types.size(); ++i, at += 4) {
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
ReadResult read_position(const Game& game, int fd, std::vector<unsigned char>& position) {
  const Program& program = game.code();
  const std::size_t header = header_size(program);
  if (!read_up_to(fd, position, header)) return ReadResult::unreadable;
  if (position.size() < header || std::memcmp(position.data(), save_magic, 4) != 0) return ReadResult::foreign;
  std::uint16_t count = word_at(position.data() + header - 2);
  // The restore frees the game's objects before it creates the saved ones: all of them must be
  // able to exist, or the game would be lost half way.
  if (count > game.objects.room_after_free()) return ReadResult::foreign;
  const std::size_t length = header + count * record_size(program);
  // A regular file's size is known at once: a wrong one is refused without reading it.
  struct stat info;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    if (static_cast<std::size_t>(info.st_size) != length) return ReadResult::foreign;
    position.reserve(length + 1);
  }
  if (!read_up_to(fd, position, length + 1)) return ReadResult::unreadable;  // one byte more shows a long file
  if (position.size() != length) return ReadResult::foreign;

  if (!cells_fit(position.data() + 4, program.globaltypes, count)) return ReadResult::foreign;
  const unsigned char* record = position.data() + header;
  for (std::uint16_t k = 0; k < count; ++k, record += record_size(program)) {
    auto cls = static_cast<std::int16_t>(word_at(record));
    if (cls < 0 || cls >= program.nclasses()) return ReadResult::foreign;
    if (!cells_fit(record + 2, program.proptypes, count)) return ReadResult::foreign;
  }
  return ReadResult::fits;
}

// Replaces the game world with a checked position: every object is freed (so that every handle
// kept elsewhere goes stale), the saved objects are created again in their saved order, and
// the saved positions are resolved through the table of their new handles.
void install_position(Game& game, const std::vector<unsigned char>& position) {
  const Program& program = game.code();
  ObjectStore& objects = game.objects;
  const std::size_t header = header_size(program);
  const std::size_t size = record_size(program);
  std::uint16_t count = word_at(position.data() + header - 2);
  std::vector<Cell> handles(count);
  objects.free_all();
  const unsigned char* record = position.data() + header;
  for (std::uint16_t k = 0; k < count; ++k, record += size)
    handles[k] = objects.create(static_cast<std::int16_t>(word_at(record)));
  resolve_cells(position.data() + 4, program.globaltypes, game.globals.data(), handles.data(), count);
  record = position.data() + header;
  for (std::uint16_t k = 0; k < count; ++k, record += size)
    resolve_cells(record + 2, program.proptypes, objects.props(objects.slot_of(handles[k])), handles.data(), count);
}

}  // namespace

std::vector<unsigned char> position_bytes(const Game& game) { return assemble_position(game); }

void save_position(Game& game) {
  Console& console = game.console;
  bool saved = false;
  if (ask_file_name(game)) {
    std::vector<unsigned char> position = assemble_position(game);
    saved = write_position_file(console.line(), position.data(), position.size());
  }
  if (!saved) {
    console.puts("Can't create file.\n");
    return;
  }
  game.savename = console.line();
}

int restore_position(Game& game) {
  Console& console = game.console;
  int fd = -1;
  if (ask_file_name(game)) fd = ::open(console.line(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    console.puts("Can't open file.\n");
    return 0;
  }
  std::vector<unsigned char> position;
  ReadResult result = read_position(game, fd, position);
  ::close(fd);
  if (result == ReadResult::unreadable) {
    console.puts("Can't open file.\n");
    return 0;
  }
  if (result == ReadResult::foreign) {
    console.puts("Not a saved position for this game.\n");
    return 0;
  }
  install_position(game, position);
  game.savename = console.line();
  return 1;
}

}  // namespace umi

// Saving and restoring positions, which the SAVE and LOAD instructions call.
//
// A saved position holds the game world only: every global and every live object with its
// class and properties. All numbers are little-endian:
//
//   magic          4 bytes   "umv" and the byte 1
//   globals        4 bytes per global, in global order
//   object count   2 bytes   N
//   objects        N records, oldest first: the class index (2 bytes), then 4 bytes per property
//
// A 4-byte cell of type OBJECT holds the 0-based place of the object in the list of live
// objects (oldest first) in bytes 0-1 and 0 in bytes 2-3, FF FF 00 00 for null; an INT or STR
// cell holds the 16-bit value in bytes 0-1 and bits 16-31 of the memory cell in bytes 2-3
// (zero, unless the value came through the cell that stands for the properties of null). A
// restore ignores bytes 2-3. The file carries no counts of globals or properties and no type
// codes: its layout follows from the loaded game.
//
// Saving never loses an earlier file or the game in play: the position is assembled in memory
// and written as save_file.h tells (a regular file is replaced atomically, a link is followed
// and kept, a FIFO or device is written in place). Restoring reads and checks the whole file,
// and that every saved object can be held, before anything changes; it reserves memory only for
// data that has arrived. Both report a failure as a message to the player and let play go on.
#pragma once

#include <vector>

namespace umi {

struct Game;

// The bytes a save of the game in play writes, assembled in memory: for a host that compares
// positions without a file.
std::vector<unsigned char> position_bytes(const Game& game);

// Asks for a file name (offering the game's save name) and saves the position there. On any
// failure prints "Can't create file.\n" and changes nothing, the target file included.
void save_position(Game& game);

// Asks for a file name and restores the position saved there: 1 when it was installed, 0 when
// nothing changed ("Can't open file.\n" or "Not a saved position for this game.\n" printed).
// A restore replaces every object, so every handle still held in a local, an argument, a
// receiver, a stack cell or a command argument behaves as null afterwards.
int restore_position(Game& game);

}  // namespace umi

// The command reader: prompts, reads one command line and turns it into entries: the
// vocabulary index of each known word, or the one's complement of each typed number, with the
// place of an optional comma that separates an addressee from the command. A typed number is
// taken in 16 bits with wrap-around; one from 32768 to 65535 is no INT value and becomes the
// entry NUMBER_OUT_OF_RANGE, which matches nothing.
//
// Tabs and quotes count as spaces, letters are lower-cased, the word "the" is dropped. A line
// that cannot be turned into entries (a second comma, a negative number, an unknown word, a
// 65th entry, a line longer than the 511 characters the line buffer holds) is answered with a
// message and the prompt comes again.
#pragma once

#include <array>
#include <cstdint>

namespace umi {

struct Game;

inline constexpr int MAXWORDS = 64;

// The entry of a typed number from 32768 to 65535. Entries below 0 are the numbers 0 to 32767
// and a vocabulary index is at most 32766 (a game holds at most 32767 words, and the loader
// refuses pattern and phrase words outside its vocabulary), so this one value is left: it
// equals no pattern word or phrase word, and being no number it fills no INT slot.
inline constexpr std::int16_t NUMBER_OUT_OF_RANGE = INT16_MAX;

// The entries of the last command read.
struct Command {
  std::array<std::int16_t, MAXWORDS> words{};
  int nwords = 0;
  int commapos = -1;  // -1 without a comma, else the number of entries before it
};

// Reads lines until one gives a list of entries, left in game.command.
void read_command(Game& game);

}  // namespace umi

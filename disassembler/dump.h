// The game file listing: has the decoder (format/decoder.h) read a game file word by word and
// prints every item as soon as it is handed on (strings, globals, properties, vocabulary,
// classes, methods with their patterns, message and code). Only the magic is checked; a file
// that ends early stops with the read message after the lines printed so far. A line is begun only once every field it shows
// has been read, so such a stop never leaves part of a line on out. Damaged values are printed
// in a visible form instead of being trusted: an unknown type code or opcode as "?" and its
// number, a vocabulary index outside the vocabulary as "?" and the index.
#pragma once

#include <cstdio>

// Lists the game file of that name on out; failures end the program through fatal().
void dump_game(const char* name, std::FILE* out);

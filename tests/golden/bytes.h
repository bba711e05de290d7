// A byte notation for writing binary fixtures (game files, saved positions) by hand.
//
// Tokens are separated by white space; '#' starts a comment that runs to the end of the line.
//   123, -1, 0x7fff   a 16-bit little-endian word
//   "text"            a counted string: its length as a word, then its bytes
//   r"text"           the bytes of the text alone, with no count
//   =4a               one raw byte, two hex digits
//   magic             the four bytes of a game file's magic: u m v NUL
//   pad:N             N zero bytes
//   fill:N:HH         N bytes of the value HH (two hex digits)
//   INT 5, PRINTSTR   an instruction by its name (upper case, as umd lists it): the opcode
//                     word, then, for one that takes an operand, the number that must follow
//                     the name, else an operand word of 0. The count before a method's code
//                     is still written as a number.
// Inside quotes: \n \t \r \0 \\ \" and \xHH.
#pragma once

#include <string>

// Assembles the notation into bytes; on a malformed token returns false and sets error.
bool assemble_bytes(const std::string& text, std::string& bytes, std::string& error);

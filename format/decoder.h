// The game file decoder: reads a game file once, front to back in file order, and hands each
// item to a visitor the moment it has been read. Nothing is kept: what a reader needs of
// earlier items, it keeps itself.
//
// The file is a flat stream of 16-bit little-endian words and counted strings (a word n, then
// n bytes, no terminator):
//
//   game     = magic strings globals properties vocabulary classes methods
//   magic    = "umv" NUL
//   strings  = count { text }                  the string table; entry 0 is the null string
//   globals  = count { type }                  type codes of the global variables
//   properties = count { type }
//   vocabulary = count { text }                distinct words in ascending byte order
//   classes  = count { count { phrase } }      each class's phrases
//   phrase   = count { word }                  vocabulary indices
//   methods  = count init select { method }    init and select: method indices (select -1: none)
//   method   = type count { type selector }    result type; arguments
//              count { type }                  local variables
//              count { pattern }               verb patterns: entries are vocabulary indices
//              message                         or, negative, ~argument; message: -1 or a string
//              count { instruction }           opcode word, operand word
//
// The decoder checks the magic (a file without it ends the program) and nothing else:
// counts, indices and codes reach the visitor as they are. A count below zero is handed on
// (count()) and then stands for no items. Every read goes through checked_read, so a file
// that ends early ends the program with the read message; what the visitor was handed before
// that stays handed.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "format/gamefile.h"
#include "support/binfile.h"

namespace gamefile {

// The counts and lengths of a game file.
enum class Count : std::uint8_t {
  strings,         // entries of the string table
  string_length,   // bytes of one entry
  globals,
  properties,
  vocabulary,      // words
  word_length,     // bytes of one word
  classes,
  phrases,         // phrases of one class
  phrase_words,    // words of one class phrase
  methods,
  arguments,       // of one method
  locals,          // local variables of one method
  patterns,        // verb patterns of one method
  pattern_words,   // entries of one verb pattern
  instructions,    // of one method
};

// How a run of words that holds no count (the type codes of the globals, the properties or a
// method's locals; the words of a phrase or pattern) is read. The game read is the same; what
// differs is a file that ends inside a run: read whole, nothing of the run is handed on and the
// failed read names the run's size; word by word, every whole word before the end is handed
// on and the failed read names 2 bytes.
enum class Runs : std::uint8_t { whole, by_word };

// Receives the items of a game file in file order. Between count(what, n) and end(what) come
// the n items it counts (none for n <= 0); lengths have no end().
class Visitor {
 public:
  virtual ~Visitor() = default;

  // Every count and length, as soon as it is read.
  virtual void count(Count what, std::int16_t n) = 0;
  // After the last item of a count (lengths excepted).
  virtual void end(Count what) = 0;

  virtual void string(std::string_view text) = 0;           // one entry of the string table
  virtual void type(Count list, std::int16_t code) = 0;     // list: globals, properties or locals
  virtual void word(std::string_view text) = 0;             // one vocabulary word
  virtual void phrase_word(Count list, std::int16_t entry) = 0;  // list: phrase_words or pattern_words
  virtual void init_method(std::int16_t index) = 0;
  virtual void select_method(std::int16_t index) = 0;
  virtual void method_type(std::int16_t type) = 0;          // opens a method
  virtual void argument(std::int16_t type, std::int16_t selector) = 0;
  virtual void message(std::int16_t index) = 0;
  virtual void code(std::span<const Instruction> code) = 0;  // the whole code of the method
};

// Reads the game file of that name into the visitor; failures end the program through fatal().
void decode_game(const char* name, Visitor& visitor, Runs runs);

}  // namespace gamefile

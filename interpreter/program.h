// The loaded program: every table read from the game file and each method's internal code, as
// the loader builds them. Nothing changes a program once it is loaded, so copies of a game
// share one (std::shared_ptr<const Program>).
//
// Value cells. Every global, property, local, argument and stack slot is a Cell. An INT or STR
// value sits in the low 16 bits with the rest zero; an OBJECT value is a 32-bit handle (see
// objects.h); a zeroed cell is INT 0, string 0 and null at once. On the evaluation stack a cell
// may instead hold a variable reference (see vm.cpp), which is why a cell is 64 bits wide in
// memory; save files store only the low 32 bits.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "format/gamefile.h"

namespace umi {

using Cell = std::uint64_t;

// The game file's type codes, as the plain numbers that the tables hold.
inline constexpr std::int16_t VOID = static_cast<std::int16_t>(Type::VOID), INT = static_cast<std::int16_t>(Type::INT),
                              STR = static_cast<std::int16_t>(Type::STR), OBJECT = static_cast<std::int16_t>(Type::OBJECT);

inline std::int16_t int_of(Cell c) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(c)); }
inline Cell make_int(int value) { return static_cast<std::uint16_t>(value); }

// A class phrase or a verb pattern: vocabulary indices, and in a pattern ~a for argument slot a.
using Phrase = std::vector<std::int16_t>;

struct Class {
  std::vector<Phrase> phrases;
};

// One instruction of the virtual machine's internal code, translated from the game file's code
// at load time (see translator.h and vmcode.h): jumps hold the distance to their target in
// the internal code, common runs of instructions are fused, and a final END stands for falling off the end
// of the method.
struct VmOp {
  std::uint8_t code;
  // How far the stack rises inside a fused instruction above its depth on entry: a fused run
  // must report a stack overflow when any of its original instructions would have.
  std::uint8_t peak;
  std::int16_t a;
  std::int32_t b;
  std::int32_t c;
};

// One word of a program string as the console prints it, found once at load (split_strings in
// console.h). A string is a list of words, each ended by a space or a newline, and a last word
// that nothing ends (empty when the text ends with a separator); a NUL ends the text. Each word
// also knows the run it starts: it and the words after it on its line that end with a single
// space, up to the one that ends with the newline or comes before the last word, so that a
// run that fits on the screen line is copied in one piece.
struct TextWord {
  enum End : std::uint8_t { SPACE, NEWLINE, NONE };
  std::uint32_t length;     // characters of the word
  std::uint16_t run_bytes;  // bytes from the word's start to the end of its run (at most 65535)
  std::uint8_t run_words;   // words of the run after this one (at most 255)
  End end;
};

// The words of all the program's strings, one string after another.
struct StringWords {
  std::vector<TextWord> words;
  std::vector<std::uint32_t> first;  // where each string's words start, and then the end

  std::span<const TextWord> of(std::size_t string) const {
    return {words.data() + first[string], first[string + 1] - first[string]};
  }
};

// The counts are kept beside their tables (as the file gives them) because the virtual
// machine reads them on every call and return.
struct Method {
  std::int16_t type = VOID;
  std::int16_t nargs = 0;
  std::int16_t nvars = 0;
  std::int16_t ncode = 0;  // instructions
  std::int16_t message = -1;
  std::int32_t maxdepth = 0;  // filled by the checks: the largest stack depth above bp before
                              // any reachable instruction
  // The internal code, ending with END: made by the translation when the method first runs,
  // and until then the single instruction TRANSLATE. It is a cache of what the file's code
  // means, which is why a loaded (const) program may still fill it in.
  mutable std::vector<VmOp> ops;
  std::vector<std::int16_t> argtypes;   // nargs of them
  std::vector<std::int16_t> selectors;  // one per argument; -1 for none
  std::vector<std::int16_t> vartypes;   // nvars of them
  std::vector<Phrase> verbs;
  std::vector<Instruction> code;  // as in the file
  // Instruction i of the file's code.
  int opcode(int i) const { return code[static_cast<std::size_t>(i)].opcode; }
  int operand(int i) const { return code[static_cast<std::size_t>(i)].operand; }
};

struct Program {
  std::vector<std::string> strings;
  StringWords string_words;  // for the console
  std::vector<std::int16_t> globaltypes;
  std::vector<std::int16_t> proptypes;
  std::vector<std::string> vocab;  // ascending, as the checks ensure
  std::vector<Class> classes;
  std::vector<Method> methods;
  std::int16_t initmethod = 0;
  std::int16_t selectmethod = -1;
  bool fuse = true;  // whether the translation fuses runs of instructions
  // Each class phrase, as the bytes of its entries, mapped to the first class that has it, so
  // that a look-up costs the length of the typed run however many classes the game has.
  std::unordered_map<std::string, int> class_of_phrase;

  int nstrings() const { return static_cast<int>(strings.size()); }
  int nglobals() const { return static_cast<int>(globaltypes.size()); }
  int nprops() const { return static_cast<int>(proptypes.size()); }
  int nvocab() const { return static_cast<int>(vocab.size()); }
  int nclasses() const { return static_cast<int>(classes.size()); }
  int nmethods() const { return static_cast<int>(methods.size()); }
};

}  // namespace umi

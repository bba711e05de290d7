// The game file module: the bytes the writer writes, the items the decoder hands on and in
// what order, and an instruction table whose meaning fits the code the compiler writes.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "format/decoder.h"
#include "format/opcodes.h"
#include "format/writer.h"
#include "tests/support/game_file.h"

namespace {

namespace fs = std::filesystem;
using gamefile::Count;

// The tag keeps the tests' files apart and the process id keeps apart test programs running at
// once. Nothing is created here; the caller makes the file or directory and removes it.
std::string temp_path(const char* tag) {
  return (fs::temp_directory_path() / (std::string("umvir-") + tag + "-" + std::to_string(getpid()))).string();
}

// Binary mode keeps the bytes as they are on disk. A file that can't be opened gives an empty
// string, so a comparison with the expected bytes fails instead of stopping the program.
std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A game with one item of every kind, a slot in a pattern and an instruction with a
// negative operand.
gamefile::GameFile small_game() {
  gamefile::GameFile game;
  game.strings = {"*NULL STRING*", "hi"};
  game.globals = {3};
  game.properties = {1, 2};
  game.vocabulary = {"key", "take"};
  // One class of two phrases, {0} and an empty one, so that a phrase without words is also written
  // and read back.
  game.classes = {gamefile::Class{{{0}, {}}}};
  game.init = 1;
  game.select_addressee = -1;
  gamefile::Method take;
  take.arguments = {{3, 0}};
  take.locals = {1};
  // A slot is stored as the complement of its argument's index: ~0 is -1 for argument 0. The sign
  // tells it from a vocabulary index such as the 1 before it.
  take.patterns = {{1, ~0}};
  // Nothing in the tests using this game follows the jump, whose target would be 0 + 1 - 3 = -2.
  // It is there for the negative operand's bytes.
  take.code = {{static_cast<std::uint16_t>(Op::JT), -3}, {static_cast<std::uint16_t>(Op::RETPROC), 0}};
  gamefile::Method init;
  // Everything but the message keeps its default, which covers a method whose lists are all empty.
  init.message = 1;
  game.methods = {take, init};
  return game;
}

const char* count_name(Count what) {
  // The enumerator's value is the index, with no range check, so the names must stand in the order
  // of Count's enumerators. A new enumerator needs its name at the same place.
  static constexpr const char* names[] = {"strings", "string_length", "globals", "properties", "vocabulary",
                                          "word_length", "classes", "phrases", "phrase_words", "methods",
                                          "arguments", "locals", "patterns", "pattern_words", "instructions"};
  return names[static_cast<int>(what)];
}

// Notes every item handed on, one line each, and rebuilds the records from them.
class Recorder final : public gamefile::Visitor {
 public:
  // The order of calls, compared as text. Code is noted by its size alone, so opcodes and operands
  // have to be checked through the rebuilt game.
  std::vector<std::string> events;
  gamefile::GameFile game;

  // A count also opens the container for what follows: a class on its phrase count, a phrase on
  // each count of phrase or pattern words. An empty phrase is therefore kept even though no entry
  // comes after it.
  void count(Count what, std::int16_t n) override {
    note(std::string("count ") + count_name(what) + " " + std::to_string(n));
    // The pointer goes into the newest class, or below into the newest method. Growing the outer
    // vector may move those, but the pointer is set again at the next phrase or pattern count,
    // before it is used for the new element.
    if (what == Count::phrases) phrases_ = &game.classes.emplace_back().phrases;
    if (what == Count::patterns) phrases_ = &game.methods.back().patterns;
    if (what == Count::phrase_words || what == Count::pattern_words) phrases_->emplace_back();
  }
  void end(Count what) override { note(std::string("end ") + count_name(what)); }
  void string(std::string_view text) override {
    note("string " + std::string(text));
    game.strings.emplace_back(text);
  }
  // A list that is neither globals nor properties is taken for the locals of the newest method, so
  // method_type must have been called before.
  void type(Count list, std::int16_t code) override {
    note(std::string("type ") + count_name(list) + " " + std::to_string(code));
    (list == Count::globals ? game.globals : list == Count::properties ? game.properties : game.methods.back().locals)
        .push_back(code);
  }
  void word(std::string_view text) override {
    note("word " + std::string(text));
    game.vocabulary.emplace_back(text);
  }
  // Class phrases and verb patterns share this path: the entry joins the newest phrase of
  // whichever list the last phrase or pattern count selected.
  void phrase_word(Count list, std::int16_t entry) override {
    note(std::string("entry ") + count_name(list) + " " + std::to_string(entry));
    phrases_->back().push_back(entry);
  }
  void init_method(std::int16_t index) override {
    note("init " + std::to_string(index));
    game.init = index;
  }
  void select_method(std::int16_t index) override {
    note("select " + std::to_string(index));
    game.select_addressee = index;
  }
  // The type is the first item of a method in the file, so the record is made here. The arguments,
  // locals, patterns, message and code that follow go to methods.back().
  void method_type(std::int16_t type) override {
    note("method " + std::to_string(type));
    game.methods.emplace_back().type = type;
  }
  void argument(std::int16_t type, std::int16_t selector) override {
    note("argument " + std::to_string(type) + " " + std::to_string(selector));
    game.methods.back().arguments.push_back({type, selector});
  }
  void message(std::int16_t index) override {
    note("message " + std::to_string(index));
    game.methods.back().message = index;
  }
  void code(std::span<const Instruction> code) override {
    note("code " + std::to_string(code.size()));
    // The instructions are copied, so the record does not depend on the span after the call. An
    // empty span leaves an empty list.
    game.methods.back().code.assign(code.begin(), code.end());
  }

 private:
  void note(std::string line) { events.push_back(std::move(line)); }
  // Null until the first count of phrases or patterns; the word counts and entries use it
  // unchecked and rely on the decoder's order.
  std::vector<gamefile::Phrase>* phrases_ = nullptr;
};

// Compares field by field down to single instructions. Sizes are compared before the loops that
// index both sides, so an index valid for one list is valid for the other.
bool same_records(const gamefile::GameFile& a, const gamefile::GameFile& b) {
  auto same_methods = [](const gamefile::Method& x, const gamefile::Method& y) {
    if (x.type != y.type || x.locals != y.locals || x.patterns != y.patterns || x.message != y.message) return false;
    if (x.arguments.size() != y.arguments.size() || x.code.size() != y.code.size()) return false;
    for (std::size_t i = 0; i < x.arguments.size(); ++i)
      if (x.arguments[i].type != y.arguments[i].type || x.arguments[i].selector != y.arguments[i].selector)
        return false;
    for (std::size_t i = 0; i < x.code.size(); ++i)
      if (x.code[i].opcode != y.code[i].opcode || x.code[i].operand != y.code[i].operand) return false;
    return true;
  };
  if (a.strings != b.strings || a.globals != b.globals || a.properties != b.properties ||
      a.vocabulary != b.vocabulary || a.init != b.init || a.select_addressee != b.select_addressee)
    return false;
  if (a.classes.size() != b.classes.size() || a.methods.size() != b.methods.size()) return false;
  for (std::size_t c = 0; c < a.classes.size(); ++c)
    if (a.classes[c].phrases != b.classes[c].phrases) return false;
  for (std::size_t m = 0; m < a.methods.size(); ++m)
    if (!same_methods(a.methods[m], b.methods[m])) return false;
  return true;
}

TEST(GameFile, WriterLaysOutEverySectionInFileOrder) {
  // The explicit length keeps the zero byte that ends the magic; building from the literal alone
  // would stop before it and give three bytes.
  std::string expected("umv\0", 4);
  // A word is 16 bits, low byte first, negatives in two's complement: -3 becomes FD FF and 20
  // becomes 14 00.
  auto word = [&](int v) {
    expected += static_cast<char>(v & 0xFF);
    expected += static_cast<char>((v >> 8) & 0xFF);
  };
  // Text is its length as a word and then its bytes, with no terminator: "hi" takes four bytes.
  auto text = [&](const std::string& s) {
    word(static_cast<int>(s.size()));
    expected += s;
  };
  word(2), text("*NULL STRING*"), text("hi");
  word(1), word(3);
  word(2), word(1), word(2);
  word(2), text("key"), text("take");
  word(1), word(2), word(1), word(0), word(0);   // one class: {key} {}
  word(2), word(1), word(-1);                     // methods, init, select
  word(0), word(1), word(3), word(0);             // take: VOID, argument OBJECT selector 0
  word(1), word(1);                               // one INT local
  word(1), word(2), word(1), word(~0);            // the pattern {take <0>}
  // The rest of take: message -1, a count of two instructions, then opcode and operand for each,
  // JT (2) with -3 and RETPROC (20) with 0.
  word(-1), word(2), word(2), word(-3), word(20), word(0);
  word(0), word(0), word(0), word(0), word(1), word(0);  // init: message 1, no code
  EXPECT_EQ(umvir_test::game_file_bytes(small_game()), expected);
}

// The decoder hands every item on in file order, between the count and the end of its list,
// and gives back what was written, whichever way runs are read.
TEST(GameFile, DecoderHandsOnEveryItemInFileOrder) {
  const umvir_test::GameFileOnDisk file(small_game());
  // Each string and vocabulary word has its own length count but no matching end, while phrases
  // and patterns have both. The second method shows that empty lists still get their count and
  // end, and that code is called with no instructions.
  const std::vector<std::string> expected = {
      "count strings 2", "count string_length 13", "string *NULL STRING*", "count string_length 2", "string hi",
      "end strings", "count globals 1", "type globals 3", "end globals", "count properties 2",
      "type properties 1", "type properties 2", "end properties", "count vocabulary 2", "count word_length 3",
      "word key", "count word_length 4", "word take", "end vocabulary", "count classes 1", "count phrases 2",
      "count phrase_words 1", "entry phrase_words 0", "end phrase_words", "count phrase_words 0",
      "end phrase_words", "end phrases", "end classes", "count methods 2", "init 1", "select -1", "method 0",
      "count arguments 1", "argument 3 0", "end arguments", "count locals 1", "type locals 1", "end locals",
      "count patterns 1", "count pattern_words 2", "entry pattern_words 1", "entry pattern_words -1",
      "end pattern_words", "end patterns", "message -1", "count instructions 2", "code 2", "end instructions",
      "method 0", "count arguments 0", "end arguments", "count locals 0", "end locals", "count patterns 0",
      "end patterns", "message 1", "count instructions 0", "code 0", "end instructions", "end methods"};
  for (gamefile::Runs runs : {gamefile::Runs::whole, gamefile::Runs::by_word}) {
    SCOPED_TRACE(runs == gamefile::Runs::whole ? "whole runs" : "word by word");
    Recorder recorder;
    gamefile::decode_game(file.path().c_str(), recorder, runs);
    EXPECT_EQ(recorder.events, expected);
    // The events do not show opcodes or operands, so a wrong or swapped one is caught here.
    EXPECT_TRUE(same_records(recorder.game, small_game()));
  }
}

// A negative count or length is handed on and then stands for no items.
TEST(GameFile, NegativeCountsHoldNoItems) {
  // One empty string, one class without phrases and one method with empty lists: after the
  // magic the file is 16 words, each count of an empty list one of them.
  gamefile::GameFile game;
  game.strings = {""};
  game.classes = {gamefile::Class{}};
  game.methods = {gamefile::Method{}};
  // Type 2 and message 5 differ from the values around them, so a decoder that loses its place
  // after a negative count reports something else for them.
  game.methods[0].type = 2;
  game.methods[0].message = 5;
  std::string bytes = umvir_test::game_file_bytes(game);
  ASSERT_EQ(bytes.size(), 4u + 2 * 16);
  // The string's length -2, -1 globals, -1 properties, -3 words, -1 phrases in the class, and
  // -1 of each list of the method.
  const struct {
    // Position in 16-bit words after the four bytes of magic: word 11, the method's argument
    // count, starts at byte 4 + 2 * 11 = 26.
    int word;
    int count;
  } damage[] = {{1, -2}, {2, -1}, {3, -1}, {4, -3}, {6, -1}, {11, -1}, {12, -1}, {13, -1}, {15, -1}};
  for (const auto& d : damage) {
    // Each word to be overwritten must still be zero, an empty list's count or length. If the
    // layout shifts, this stops the test before it damages an unrelated field.
    ASSERT_EQ(bytes.substr(4 + 2 * static_cast<std::size_t>(d.word), 2), std::string(2, '\0')) << "word " << d.word;
    umvir_test::put_word(bytes, 4 + 2 * static_cast<std::size_t>(d.word), d.count);
  }
  umvir_test::GameFileOnDisk file(bytes);
  Recorder recorder;
  gamefile::decode_game(file.path().c_str(), recorder, gamefile::Runs::whole);
  // A negative string length still yields one string, an empty one, because the list's count is 1.
  // A negative list count yields no items, yet its end is still reported.
  const std::vector<std::string> expected = {
      "count strings 1", "count string_length -2", "string ", "end strings", "count globals -1", "end globals",
      "count properties -1", "end properties", "count vocabulary -3", "end vocabulary", "count classes 1",
      "count phrases -1", "end phrases", "end classes", "count methods 1", "init 0", "select -1", "method 2",
      "count arguments -1", "end arguments", "count locals -1", "end locals", "count patterns -1",
      "end patterns", "message 5", "count instructions -1", "code 0", "end instructions", "end methods"};
  EXPECT_EQ(recorder.events, expected);
}

TEST(GameFile, ReadsAcrossBufferRefillsAndLargeBlocks) {
  // More than one buffer's worth, read in pieces of odd sizes and one large block.
  std::string path = temp_path("large");
  std::string data(300000, '\0');
  // The i / 256 term shifts the pattern by one in each block of 256 bytes, so data[0] is 0 and
  // data[256] is 1. Without it, data misplaced by 256 bytes would look right.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 256);
  {
    BinFile out = checked_create(path.c_str());
    // Pieces of 3, 100000 and 199997 bytes make up the 300000.
    checked_write(out, data.data(), 3);
    checked_write(out, data.data() + 3, 100000);
    checked_write(out, data.data() + 100003, data.size() - 100003);
    // Closing comes before the comparison below, so that bytes still held in the buffer have
    // reached the file.
    checked_close(out);
  }
  ASSERT_EQ(file_bytes(path), data);
  BinFile in = checked_open(path.c_str());
  std::string back(data.size(), '\0');
  std::size_t at = 0;
  // These pieces add up to 135543 bytes, and the read after the loop takes the other 164457 in one
  // go. Past the first 3 bytes they end at other places than the writes did.
  for (std::size_t piece : {1u, 2u, 65535u, 70000u, 5u}) {
    checked_read(in, back.data() + at, piece);
    at += piece;
  }
  checked_read(in, back.data() + at, back.size() - at);
  EXPECT_EQ(back, data);
  checked_close(in);
  fs::remove(path);
}

TEST(GameFile, TypeNames) {
  EXPECT_STREQ(type_name(0), "VOID");
  EXPECT_STREQ(type_name(1), "INT");
  EXPECT_STREQ(type_name(2), "STR");
  EXPECT_STREQ(type_name(3), "OBJECT");
  // Codes on either side of 0 to 3 give null rather than a name, so a caller can tell an unknown
  // type.
  EXPECT_EQ(type_name(4), nullptr);
  EXPECT_EQ(type_name(-1), nullptr);
}

// Both sides of the table's upper end are tried, 44 as the last opcode and 45 as the first beyond
// it, and a negative number must not be used as an index.
TEST(Opcodes, LookupRange) {
  EXPECT_EQ(find_opcode(45), nullptr);
  EXPECT_EQ(find_opcode(-1), nullptr);
  EXPECT_EQ(find_opcode(44)->name, "NEXT");
}

// A source that makes the compiler use every instruction.
constexpr const char* every_instruction = R"(property object link
property int n
object thing
class box { {box} }
method int pick { return 1 }
method int f int a { return a + 1 }
method g object o pick verbs { {open o} } { o n = 2 if o n == 2 or o n != 3 return }
method init {
  int i object o
  o = create box
  thing = o
  o link = o
  i = this f 3
  this g o
  if o exists and not (o is box) or o == thing or o != o link print 1
  while i < 10 { i = i + 1 if i > 5 break if i >= 4 continue }
  do i = i - 1 while i <= 0
  print - i * 2 / 3 % 4
  print random 6
  print "text"
  o = object 1
  o = o next
  if load print 0
  save
  if i > 100 quit
  destroy thing
  exit
}
)";

// Compiles the source with umc and decodes the game file it writes.
Recorder compile_and_decode(const std::string& source) {
  fs::path dir = temp_path("table");
  fs::create_directories(dir);
  std::ofstream(dir / "game.s", std::ios::binary) << source;
  // umc runs inside the directory, so it finds game.s and leaves its output, game, beside it. The
  // quotes let the paths contain spaces.
  std::string command = "cd '" + dir.string() + "' && '" UMVIR_BIN_DIR "/umc' game >/dev/null 2>&1";
  int status = std::system(command.c_str());
  // EXPECT and not ASSERT, because ASSERT returns without a value and can't be used in a function
  // that returns a Recorder. After a failure with no output file the recorder stays empty, and the
  // caller stops on its empty method list.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "umc failed";
  Recorder recorder;
  if (fs::exists(dir / "game")) gamefile::decode_game((dir / "game").c_str(), recorder, gamefile::Runs::whole);
  fs::remove_all(dir);
  return recorder;
}

// Follows every path through each method the compiler wrote with the table's stack effects and
// flow: no instruction takes more than the stack holds or a cell of the wrong kind, paths meet
// with the same stack, a return leaves the stack as the method found it, and every operand is
// in the range its kind names. A row that misstates an instruction the compiler uses fails.
TEST(Opcodes, TableDescribesTheCompilersCode) {
  Recorder compiled = compile_and_decode(every_instruction);
  const gamefile::GameFile& game = compiled.game;
  ASSERT_FALSE(game.methods.empty());
  std::vector<bool> used(nopcodes);
  for (std::size_t k = 0; k < game.methods.size(); ++k) {
    const gamefile::Method& m = game.methods[k];
    const int ncode = static_cast<int>(m.code.size());
    // One entry more than there are instructions: index ncode stands for running off the end,
    // which a jump may also target.
    std::vector<std::vector<Slot>> reached(m.code.size() + 1);
    std::vector<bool> seen(m.code.size() + 1);
    // Pending places to visit, each with the stack on arrival. A method starts at instruction 0
    // with an empty stack; its arguments and locals are not counted on it.
    std::vector<std::pair<int, std::vector<Slot>>> work{{0, {}}};
    while (!work.empty()) {
      // The binding holds a copy, which must outlive the pop_back below.
      auto [i, stack] = work.back();
      work.pop_back();
      // An instruction is followed from its first arrival alone, so loops in the code end the
      // walk. A later arrival is just checked for bringing the same stack.
      if (seen[static_cast<std::size_t>(i)]) {
        EXPECT_EQ(reached[static_cast<std::size_t>(i)], stack) << "method " << k << ", paths meet at " << i;
        continue;
      }
      seen[static_cast<std::size_t>(i)] = true;
      reached[static_cast<std::size_t>(i)] = stack;
      if (i == ncode) {
        EXPECT_TRUE(stack.empty()) << "method " << k << " falls off its end with values on the stack";
        continue;
      }
      Instruction ins = m.code[static_cast<std::size_t>(i)];
      const OpcodeInfo* info = find_opcode(ins.opcode);
      ASSERT_NE(info, nullptr) << "method " << k << ", instruction " << i;
      used[ins.opcode] = true;
      SCOPED_TRACE(std::string(info->name) + " at " + std::to_string(i) + " of method " + std::to_string(k));
      // A jump counts from the next instruction: operand -3 at instruction 5 leads to 5 + 1 - 3 =
      // 3.
      int operand = ins.operand, target = i + 1 + operand;
      // The sign is tested first, since a negative operand cast to size_t would become a huge
      // number.
      auto within = [&](std::size_t count) { return operand >= 0 && static_cast<std::size_t>(operand) < count; };
      switch (info->operand) {
        // ASSERT, because the target goes on to index seen and reached. The method case below
        // needs it too, as the operand indexes game.methods when the call's arguments are counted.
        case Operand::jump: ASSERT_TRUE(target >= 0 && target <= ncode); break;  // followed below
        case Operand::local: EXPECT_TRUE(within(m.locals.size())); break;
        case Operand::argument: EXPECT_TRUE(within(m.arguments.size())); break;
        case Operand::global: EXPECT_TRUE(within(game.globals.size())); break;
        case Operand::property: EXPECT_TRUE(within(game.properties.size())); break;
        case Operand::method: ASSERT_TRUE(within(game.methods.size())); break;  // a call reads it
        case Operand::klass: EXPECT_TRUE(within(game.classes.size())); break;
        case Operand::none: EXPECT_EQ(operand, 0); break;
        case Operand::constant: break;
      }
      for (int c = 0; c < info->stack.pops; ++c) {
        ASSERT_FALSE(stack.empty()) << "takes more than the stack holds";
        // popped lists the kinds from the top of the stack down, so popped[0] is the cell pushed
        // last.
        EXPECT_EQ(stack.back(), info->stack.popped[static_cast<std::size_t>(c)]);
        stack.pop_back();
      }
      if (info->stack.call) {
        // What a call takes depends on the method called, so the table can't hold a fixed number.
        // It is one cell per argument and one more: a method with one argument takes two.
        std::size_t cells = game.methods[static_cast<std::size_t>(operand)].arguments.size() + 1;
        ASSERT_GE(stack.size(), cells) << "a call takes more than the stack holds";
        for (std::size_t c = 0; c < cells; ++c) {
          EXPECT_EQ(stack.back(), Slot::value);
          stack.pop_back();
        }
      }
      for (int c = 0; c < info->stack.pushes; ++c) stack.push_back(info->stack.pushed);
      // The stack handed on is the one after this instruction's pops and pushes. A branch sends
      // the same stack both ways, a return must leave it empty, and an exit ends the path with no
      // demand on it.
      switch (info->flow) {
        case Flow::next: work.push_back({i + 1, stack}); break;
        case Flow::jump: work.push_back({target, stack}); break;
        case Flow::branch:
          work.push_back({target, stack});
          work.push_back({i + 1, stack});
          break;
        case Flow::returns: EXPECT_TRUE(stack.empty()) << "returns with values on the stack"; break;
        case Flow::exits: break;
      }
    }
  }
  // A row no instruction exercised would go unchecked, so it fails here. An opcode added to the
  // table needs a statement in every_instruction that makes the compiler write it.
  for (int op = 0; op < nopcodes; ++op)
    EXPECT_TRUE(used[static_cast<std::size_t>(op)]) << opcode_table[op].name << " unused";
}

}  // namespace

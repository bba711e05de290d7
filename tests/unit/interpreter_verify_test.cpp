// Load-time checks: each damaged variant of a small valid game is refused with one line naming
// what is wrong; code that the compiler does produce (unreachable code, values left by EXIT,
// references held across a call, jumps to the end) is accepted. The translation: the internal
// code of fused and unfused runs, listed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "interpreter/translator.h"
#include "tests/support/loaded_game.h"

namespace {

using namespace umvir_test;
using namespace umi;
using O = Op;
using GameFile = gamefile::GameFile;

// Method 0 init; method 1 an int selector with a message; method 2 a command "a <0>" whose
// OBJECT argument uses the selector.
GameFile valid_game() {
  // Every table is replaced below, so the indices in the tests can be worked out from this
  // function alone. The init index and select_addressee are not set here and stay as small_game()
  // left them.
  GameFile g = small_game();
  // Entry 1 is the selector's message. With two entries, 2 is the first index out of range, which
  // the message case relies on.
  g.strings = {"*NULL STRING*", "You see no such thing.\n"};
  // Global 0 is the player and has to be an OBJECT. Global 1 is the plain int variable that the
  // code cases read and assign, and 2 is the first global that does not exist.
  g.globals = {OBJECT, INT};
  // One property of each type: the translation cases expect different internal forms for reading
  // them, such as LOADTHISPROP for property 0 and LOADTHISPROPO for property 1.
  g.properties = {INT, OBJECT};
  // The loader wants the words strictly ascending, so two words are enough to show both a swap and
  // a duplicate. The first missing word index is 2.
  g.vocabulary = {"a", "b"};
  // Class 0 has one phrase of words 0 and 1, "a b". The phrase cases overwrite either position, so
  // it needs both words.
  g.classes = {gamefile::Class{{{0, 1}}}};
  gamefile::Method init;
  // Pushes one value and prints it, so the stack is empty again at the end and a run shows "0".
  init.code = instructions({{O::INT, 0}, {O::PRINTINT}});
  gamefile::Method selector;
  selector.type = INT;
  selector.message = 1;
  // RETFUNC takes the one value pushed here and leaves nothing beneath it. A second value under it
  // would be refused, as the "RETFUNC over two values" case shows.
  selector.code = instructions({{O::INT, 1}, {O::RETFUNC}});
  gamefile::Method command;
  // The 1 is the selector's index in g.methods, so it depends on the order of the list assigned at
  // the end.
  command.arguments = {{OBJECT, 1}};
  // An entry of 0 or more is a vocabulary word and a negative one is an argument slot, with
  // argument number -1 - entry: -1 stands for argument 0, and -2 would be argument 1, which this
  // command lacks.
  command.patterns = {{0, -1}};
  // REFARG pushes a reference, DEREF replaces it with the object and DESTROY takes that off, so
  // the stack ends empty. The "missing argument" case changes the operand of the first
  // instruction.
  command.code = instructions({{O::REFARG, 0}, {O::DEREF}, {O::DESTROY}});
  // The positions matter: the damage functions and the expected messages address these methods as
  // 0, 1 and 2, and 3 is the first index that does not exist.
  g.methods = {init, selector, command};
  return g;
}

// One way to spoil a valid game, with the complaint it must cause. The name serves to identify the
// case when it fails.
struct Refusal {
  const char* name;
  // Edits in place a game freshly built for this case, so no damage carries over to the next one.
  std::function<void(GameFile&)> damage;
  // Used as part of a regular expression, so characters special to one must be escaped, as the
  // parentheses around "player" are.
  const char* message;  // after "ERROR - Damaged game file: "
};

// Gives method 0 new code and new locals and leaves the rest of the game valid. Leaving out vars
// empties the locals, so code that uses REFLOCALVAR must pass their types.
void set_init_code(GameFile& g, std::vector<Ins> code, std::vector<std::int16_t> vars = {}) {
  // Takes named opcodes; a case that needs a number outside Op writes the raw opcode and operand
  // pairs into the method itself.
  g.methods[0].code = instructions(code);
  g.methods[0].locals = std::move(vars);
}

// The baseline for the refusals: since the undamaged game loads and runs, a refusal in the next
// test comes from the damage done there.
TEST(LoadChecks, ValidGameLoads) {
  Loaded loaded(valid_game());
  EXPECT_EQ(loaded.run_init(), "0");
}

TEST(LoadChecks, DamagedGamesAreRefused) {
  // Jump operands count from the instruction after the jump, so the target is index + 1 + operand.
  // JMP 1 at instruction 0 goes to 2, past the end of a method of one instruction, whose end is 1;
  // JT -3 at instruction 1 goes to -1.
  const Refusal refusals[] = {
      {"global type", [](GameFile& g) { g.globals[1] = 7; }, "global 1 has type code 7"},
      {"player not an object", [](GameFile& g) { g.globals[0] = INT; }, "global 0 \\(player\\) is not an object"},
      {"property type", [](GameFile& g) { g.properties[0] = VOID; }, "property 0 has type code 0"},
      {"vocabulary out of order", [](GameFile& g) { g.vocabulary = {"b", "a"}; }, "vocabulary word 1 is out of order"},
      {"vocabulary word twice", [](GameFile& g) { g.vocabulary = {"a", "a"}; }, "vocabulary word 1 is out of order"},
      {"phrase word beyond the vocabulary", [](GameFile& g) { g.classes[0].phrases[0][1] = 2; },
       "class 0, phrase 0: word 2 is not in the vocabulary"},
      {"negative phrase word", [](GameFile& g) { g.classes[0].phrases[0][0] = -1; },
       "class 0, phrase 0: word -1 is not in the vocabulary"},
      {"init beyond the methods", [](GameFile& g) { g.init = 3; }, "init method 3 does not exist"},
      {"negative init", [](GameFile& g) { g.init = -1; }, "init method -1 does not exist"},
      {"init with arguments", [](GameFile& g) { g.init = 2; }, "the init method takes arguments"},
      {"select_addressee of type VOID", [](GameFile& g) { g.select_addressee = 0; },
       "select_addressee method 0 is not an int method without arguments"},
      {"select_addressee beyond the methods", [](GameFile& g) { g.select_addressee = 5; },
       "select_addressee method 5 is not an int method without arguments"},
      {"return type", [](GameFile& g) { g.methods[0].type = 4; }, "method 0 has return type code 4"},
      {"argument type", [](GameFile& g) { g.methods[2].arguments[0].type = 0; }, "method 2, argument 0 has type code 0"},
      {"selector of type VOID", [](GameFile& g) { g.methods[2].arguments[0].selector = 0; },
       "method 2, argument 0: selector 0 is not an int method without arguments"},
      {"selector with arguments",
       [](GameFile& g) {
         // An int method is still not fit to be a selector once it takes an argument. The -1 means
         // that this new argument has no selector of its own.
         g.methods[1].arguments = {{INT, -1}};
         // Dropping the message leaves the added argument as what is wrong with method 1, and the
         // expected complaint is about method 2, which names it as a selector.
         g.methods[1].message = -1;
         g.methods[2].arguments[0].selector = 1;
       },
       "method 2, argument 0: selector 1 is not an int method without arguments"},
      {"selector beyond the methods", [](GameFile& g) { g.methods[2].arguments[0].selector = 3; },
       "method 2, argument 0: selector 3 is not an int method without arguments"},
      {"local type", [](GameFile& g) { g.methods[0].locals = {INT, 5}; }, "method 0, local variable 1 has type code 5"},
      {"pattern word beyond the vocabulary", [](GameFile& g) { g.methods[2].patterns[0][0] = 2; },
       "method 2, pattern 0: word 2 is not in the vocabulary"},
      {"pattern slot of a missing argument", [](GameFile& g) { g.methods[2].patterns[0][1] = -2; },
       "method 2, pattern 0: argument 1 does not exist"},
      {"message beyond the strings", [](GameFile& g) { g.methods[1].message = 2; },
       "method 1: message 2 is not in the string table"},
      {"negative message other than -1", [](GameFile& g) { g.methods[1].message = -2; },
       "method 1: message -2 is not in the string table"},
      {"too many instructions",
       [](GameFile& g) { g.methods[0].code = instructions(std::vector<Ins>(16384, Ins{O::JMP, 0})); },
       "method 0 has 16384 instructions"},
      {"opcode 45", [](GameFile& g) { g.methods[0].code = {{45, -1}}; }, "method 0, instruction 0: unknown opcode 45"},
      {"opcode 65535", [](GameFile& g) { g.methods[0].code = {{3, 1}, {65535, 0}}; },
       "method 0, instruction 1: unknown opcode 65535"},
      {"jump past the end", [](GameFile& g) { set_init_code(g, {{O::JMP, 1}}); },
       "method 0, instruction 0: jump to 2 is outside the method"},
      {"jump before the start", [](GameFile& g) { set_init_code(g, {{O::INT, 0}, {O::JT, -3}}); },
       "method 0, instruction 1: jump to -1 is outside the method"},
      {"missing local", [](GameFile& g) { set_init_code(g, {{O::REFLOCALVAR, 0}, {O::DEREF}, {O::PRINTINT}}); },
       "method 0, instruction 0: local variable 0 does not exist"},
      {"missing argument", [](GameFile& g) { g.methods[2].code[0].operand = 1; },
       "method 2, instruction 0: argument 1 does not exist"},
      {"missing global", [](GameFile& g) { set_init_code(g, {{O::REFGLOBALVAR, 2}, {O::DEREF}, {O::PRINTINT}}); },
       "method 0, instruction 0: global 2 does not exist"},
      {"missing property",
       [](GameFile& g) { set_init_code(g, {{O::THIS}, {O::REFPROPERTY, -1}, {O::DEREF}, {O::PRINTINT}}); },
       "method 0, instruction 1: property -1 does not exist"},
      {"missing method", [](GameFile& g) { set_init_code(g, {{O::THIS}, {O::CALLPROC, 3}}); },
       "method 0, instruction 1: method 3 does not exist"},
      {"missing class to create", [](GameFile& g) { set_init_code(g, {{O::CREATE, 1}, {O::DESTROY}}); },
       "method 0, instruction 0: class 1 does not exist"},
      {"missing class to test", [](GameFile& g) { set_init_code(g, {{O::THIS}, {O::IS, 1}, {O::PRINTINT}}); },
       "method 0, instruction 1: class 1 does not exist"},
      {"popping an empty stack", [](GameFile& g) { set_init_code(g, {{O::INT, 1}, {O::ADD}, {O::PRINTINT}}); },
       "method 0, instruction 1: takes more values than the stack holds"},
      {"popping into the locals", [](GameFile& g) { set_init_code(g, {{O::PRINTINT}}, {INT}); },
       "method 0, instruction 0: takes more values than the stack holds"},
      {"a call without its receiver", [](GameFile& g) { set_init_code(g, {{O::CALLPROC, 0}}); },
       "method 0, instruction 0: takes more values than the stack holds"},
      {"a reference printed", [](GameFile& g) { set_init_code(g, {{O::REFGLOBALVAR, 1}, {O::PRINTINT}}); },
       "method 0, instruction 1: takes a variable reference as a value"},
      {"a reference as receiver", [](GameFile& g) { set_init_code(g, {{O::REFGLOBALVAR, 0}, {O::CALLPROC, 0}}); },
       "method 0, instruction 1: takes a variable reference as a value"},
      {"a reference assigned", [](GameFile& g) {
         // The target beneath is a proper reference; the fault is on top, where a DEREF is missing
         // after the second REFGLOBALVAR. The "ASSIGN into a value" case has the opposite mistake
         // and gets the other message.
         set_init_code(g, {{O::REFGLOBALVAR, 1}, {O::REFGLOBALVAR, 1}, {O::ASSIGN}});
       }, "method 0, instruction 2: takes a variable reference as a value"},
      {"DEREF of a value", [](GameFile& g) { set_init_code(g, {{O::INT, 1}, {O::DEREF}, {O::PRINTINT}}); },
       "method 0, instruction 1: needs a variable reference"},
      {"ASSIGN into a value", [](GameFile& g) { set_init_code(g, {{O::INT, 1}, {O::INT, 2}, {O::ASSIGN}}); },
       "method 0, instruction 2: needs a variable reference"},
      {"paths meet at different depths",
       [](GameFile& g) { set_init_code(g, {{O::INT, 0}, {O::JF, 1}, {O::INT, 5}, {O::PRINTINT}}); },
       "method 0, instruction 3: the stack differs where paths meet"},
      {"paths meet with a reference on one and a value on the other",
       [](GameFile& g) {
         // JF at 1 goes to 4 and JMP at 3 goes to 5, so DEREF at 5 is reached with one cell on
         // either path: a reference from instruction 2 or a value from instruction 4. Comparing
         // depths alone would let this through.
         set_init_code(g, {{O::INT, 0}, {O::JF, 2}, {O::REFGLOBALVAR, 1}, {O::JMP, 1}, {O::INT, 3}, {O::DEREF},
                           {O::PRINTINT}});
       },
       "method 0, instruction 5: the stack differs where paths meet"},
      {"paths meet with a reference beneath the same top on one and a value on the other",
       [](GameFile& g) {
         // Both paths reach ASSIGN at 7 with two cells and a value on top. They differ in the
         // lower cell, a reference from 2 or a value from 5, so the comparison at a join has to
         // cover the whole stack and not just its depth and top.
         set_init_code(g, {{O::INT, 0}, {O::JF, 3}, {O::REFGLOBALVAR, 1}, {O::INT, 2}, {O::JMP, 2}, {O::INT, 3},
                           {O::INT, 4}, {O::ASSIGN}});
       },
       "method 0, instruction 7: the stack differs where paths meet"},
      {"the last of several jumps to a join arrives one value deeper",
       [](GameFile& g) {
         // Three jumps lead to instruction 12. JMP at 4 and JF at 8 arrive with two values, but
         // INT at 9 adds a third, which is still there when JF 0 at 11 goes on to 12 whether it
         // jumps or not. A join must be compared again for every arrival, not just the first two.
         set_init_code(g, {{O::INT, 0}, {O::JF, 3}, {O::INT, 1}, {O::INT, 1}, {O::JMP, 7}, {O::INT, 2}, {O::INT, 2},
                           {O::INT, 0}, {O::JF, 3}, {O::INT, 3}, {O::INT, 0}, {O::JF, 0}, {O::PRINTINT},
                           {O::PRINTINT}});
       },
       "method 0, instruction 12: the stack differs where paths meet"},
      {"a value left at the end", [](GameFile& g) { set_init_code(g, {{O::INT, 1}}); },
       "method 0, instruction 0: leaves values on the stack at the end of the method"},
      {"a value left where a jump reaches the end",
       [](GameFile& g) { set_init_code(g, {{O::INT, 1}, {O::INT, 0}, {O::JT, 1}, {O::PRINTINT}}); },
       "method 0, instruction 2: leaves values on the stack at the end of the method"},
      {"RETPROC over a value", [](GameFile& g) { set_init_code(g, {{O::INT, 1}, {O::RETPROC}}); },
       "method 0, instruction 1: returns with values left on the stack"},
      {"RETFUNC over two values", [](GameFile& g) { g.methods[1].code = instructions({{O::INT, 1}, {O::INT, 2}, {O::RETFUNC}}); },
       "method 1, instruction 2: returns with values left on the stack"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    GameFile g = valid_game();
    r.damage(g);
    // A refusal ends the process with status 1, so the load runs in a child process. The anchors
    // make the pattern cover all of the child's error output: one line, with nothing before or
    // after it.
    EXPECT_EXIT(load_test_program(g), testing::ExitedWithCode(1), std::string("^ERROR - Damaged game file: ") + r.message + "\n$");
  }
}

// These programs are loaded but not run, so a case may hold code that would loop or stop early.
// Several are the accepted neighbours of refusals above.
TEST(LoadChecks, CodeTheCompilerWritesIsAccepted) {
  const struct {
    const char* name;
    // "jumps to the end" marks the limit for targets: JF 2 at 1 and JMP 0 at 3 both give 4, the
    // number of instructions, which is allowed, while one more is refused. In the last case the
    // jumps at 4, 8 and 10 all reach 11 with two values, unlike the similar refused code.
    std::vector<Ins> code;
    // Types of the init method's locals; empty where the code names none.
    std::vector<std::int16_t> vars;
  } accepted[] = {
      {"unbalanced code after a return is never reached", {{O::RETPROC}, {O::ADD}, {O::DEREF}}, {}},
      {"EXIT leaves values behind", {{O::INT, 1}, {O::INT, 2}, {O::EXIT}}, {}},
      {"a reference held across a call",
       {{O::REFGLOBALVAR, 1}, {O::THIS}, {O::CALLFUNC, 1}, {O::ASSIGN}}, {}},
      {"jumps to the end", {{O::INT, 0}, {O::JF, 2}, {O::JMP, 0}, {O::JMP, 0}}, {}},
      {"a do loop jumping back to its first instruction",
       {{O::REFLOCALVAR, 0}, {O::DEREF}, {O::PRINTINT}, {O::INT, 0}, {O::JT, -5}}, {INT}},
      {"both branches of an if leave the same stack",
       {{O::REFLOCALVAR, 0}, {O::INT, 0}, {O::JF, 2}, {O::INT, 1}, {O::JMP, 1}, {O::INT, 2}, {O::ASSIGN}}, {INT}},
      {"both branches of an if build the same reference and value apart",
       {{O::INT, 0}, {O::JF, 3}, {O::REFGLOBALVAR, 1}, {O::INT, 1}, {O::JMP, 2}, {O::REFGLOBALVAR, 1}, {O::INT, 2},
        {O::ASSIGN}},
       {}},
      {"several jumps reach a join with the values of two paths",
       {{O::INT, 0}, {O::JF, 3}, {O::INT, 1}, {O::INT, 1}, {O::JMP, 6}, {O::INT, 2}, {O::INT, 2}, {O::INT, 0},
        {O::JF, 2}, {O::INT, 0}, {O::JF, 0}, {O::PRINTINT}, {O::PRINTINT}},
       {}},
  };
  for (const auto& a : accepted) {
    SCOPED_TRACE(a.name);
    GameFile g = valid_game();
    // If the load succeeds but the instruction count differs, the child ends with 4, which keeps
    // that failure distinct from a refusal's 1.
    set_init_code(g, a.code, a.vars);
    // A refusal would end the process with its message and status 1; the loaded game's
    // code must be the code given. Only a load that returned ends with status 3.
    EXPECT_EXIT(
        {
          auto program = load_test_program(g);
          std::exit(program->methods[0].code.size() == a.code.size() ? 3 : 4);
        },
        testing::ExitedWithCode(3), "^$");
  }
  // Words that begin one another sort the shorter first.
  GameFile g = valid_game();
  // The class phrase and the command's pattern use word indices 0 and 1, so replacing the two
  // words by two others leaves the rest of the game valid.
  g.vocabulary = {"key", "keys"};
  // Loaded in the test process itself, so a refusal here would end the whole runner with status 1
  // instead of failing one expectation.
  EXPECT_EQ(load_test_program(g)->nvocab(), 2);
}

TEST(LoadChecks, LargestDepthIsRecorded) {
  // Two locals, then up to three temporaries: MUL runs at depth 5.
  GameFile g = valid_game();
  // Starting from the two locals, the reference makes 3 and the two constants 5; MUL leaves 4 and
  // ASSIGN 2. INT 0 and JF go to 3 and back to 2, and both ways out, RETPROC or the jump to the
  // end, find just the locals, which do not count as values left behind.
  set_init_code(g,
                {{O::REFLOCALVAR, 0}, {O::INT, 1}, {O::INT, 2}, {O::MUL}, {O::ASSIGN}, {O::INT, 0}, {O::JF, 1},
                 {O::RETPROC}},
                {INT, INT});
  auto program = load_test_program(g);
  EXPECT_EQ(program->methods[0].maxdepth, 5);
  // The selector has no locals and pushes a single value, so its depth is 1. The figure is kept
  // for each method separately.
  EXPECT_EQ(program->methods[1].maxdepth, 1);
}

// Jumps in a listing are shown as absolute positions among the listed operations, so the same
// target has different numbers in the two forms: the while loop's exit, JF 7 at 4, is 12 unfused
// and 3 fused, and both are END.
TEST(Translation, FusedAndUnfusedCodeListed) {
  const struct {
    const char* name;
    // In the case of a jump into a run, JMP 1 at 1 lands on INT at 3, between the reference and
    // the assignment. Joining 2 to 4 into one SETLOCALI, as the next case does, would leave the
    // jump nowhere to land, so both listings are equal.
    std::vector<Ins> code;
    // Loading tells references from values but lets ints and objects mix: the case of joined
    // stores assigns INT local 1 to OBJECT local 0 and subtracts from it.
    std::vector<std::int16_t> vars;
    // In the while loop the peaks match what the joined instructions would have held: two cells
    // for the test (the local's value and 3), three for the increment (the target reference, the
    // value and 1).
    const char* fused;
    // Null where a case checks the fused form alone.
    const char* unfused;
  } cases[] = {
      {"a while loop: its test, and its increment with its closing jump turned into the test inverted",
       // while i < 3 { i = i + 1 }
       {{O::REFLOCALVAR, 0}, {O::DEREF}, {O::INT, 3}, {O::LT}, {O::JF, 7}, {O::REFLOCALVAR, 0}, {O::REFLOCALVAR, 0},
        {O::DEREF}, {O::INT, 1}, {O::ADD}, {O::ASSIGN}, {O::JMP, -12}},
       {INT},
       "0 JGEL a=0 c=3 -> 3 peak=2\n"
       "1 INCJLT a=0 c=1:3 -> 1 peak=3\n"
       "2 JLTL a=0 c=3 -> 1 peak=2\n"
       "3 END\n",
       "0 REFLOCALVAR b=0\n1 DEREF\n2 INT b=3\n3 LT\n4 JF -> 12\n5 REFLOCALVAR b=0\n6 REFLOCALVAR b=0\n"
       "7 DEREF\n8 INT b=1\n9 ADD\n10 ASSIGN\n11 JMP -> 0\n12 END\n"},
      {"a jump into a run keeps its instructions apart",
       {{O::REFLOCALVAR, 0}, {O::JMP, 1}, {O::REFLOCALVAR, 0}, {O::INT, 5}, {O::ASSIGN}},
       {INT},
       "0 REFLOCALVAR b=0\n1 JMP -> 3\n2 REFLOCALVAR b=0\n3 INT b=5\n4 ASSIGN\n5 END\n",
       "0 REFLOCALVAR b=0\n1 JMP -> 3\n2 REFLOCALVAR b=0\n3 INT b=5\n4 ASSIGN\n5 END\n"},
      {"loads, constants in operators, a comparison before JT, a local set to a constant",
       {{O::REFGLOBALVAR, 1}, {O::DEREF}, {O::INT, 2}, {O::MUL}, {O::THIS}, {O::REFPROPERTY, 0}, {O::DEREF},
        {O::GT}, {O::JT, 3}, {O::REFLOCALVAR, 0}, {O::INT, 7}, {O::ASSIGN}, {O::REFLOCALVAR, 0}, {O::DEREF},
        {O::PRINTINT}},
       {INT},
       "0 LOADGLOBAL b=1 peak=1\n1 MULI b=2 peak=1\n2 LOADTHISPROP b=0 peak=1\n3 JGT -> 5\n"
       "4 SETLOCALI a=0 b=7 peak=2\n5 LOADLOCAL b=0 peak=1\n6 PRINTINT\n7 END\n",
       "0 REFGLOBALVAR b=1\n1 DEREF\n2 INT b=2\n3 MUL\n4 THIS\n5 REFPROPERTY b=0\n6 DEREF\n7 GT\n"
       "8 JT -> 12\n9 REFLOCALVAR b=0\n10 INT b=7\n11 ASSIGN\n12 REFLOCALVAR b=0\n13 DEREF\n14 PRINTINT\n"
       "15 END\n"},
      {"assignments of straight values lose their target, and the value runs one cell lower; OBJECT "
       "properties are read by their own forms; a division by a constant 0 stays apart",
       // L0 = L1 % 7 + G1 / 3; this.0 = L2.1 next; L1 = L1 / 0; G1 = this.1 exists
       {{O::REFLOCALVAR, 0}, {O::REFLOCALVAR, 1}, {O::DEREF}, {O::INT, 7}, {O::MOD}, {O::REFGLOBALVAR, 1},
        {O::DEREF}, {O::INT, 3}, {O::DIV}, {O::ADD}, {O::ASSIGN},
        {O::THIS}, {O::REFPROPERTY, 0}, {O::REFLOCALVAR, 2}, {O::DEREF}, {O::REFPROPERTY, 1}, {O::DEREF},
        {O::NEXT}, {O::ASSIGN},
        {O::REFLOCALVAR, 1}, {O::REFLOCALVAR, 1}, {O::DEREF}, {O::INT, 0}, {O::DIV}, {O::ASSIGN},
        {O::REFGLOBALVAR, 1}, {O::THIS}, {O::REFPROPERTY, 1}, {O::DEREF}, {O::EXISTS}, {O::ASSIGN}},
       {INT, INT, OBJECT},
       "0 LMODI a=1 b=7 peak=3\n1 LOADGLOBAL b=1 peak=2\n2 DIVI b=3 peak=2\n3 ADDTOLOCAL a=0 peak=1\n"
       "4 LOADLOCALPROPO a=2 b=1 peak=2\n5 NEXT peak=1\n6 STORETHISPROP b=0 peak=1\n7 LOADLOCAL b=1 peak=2\n"
       "8 INT b=0 peak=1\n9 DIV peak=1\n10 STORELOCAL a=1 peak=1\n11 LOADTHISPROPO b=1 peak=2\n"
       "12 EXISTS peak=1\n13 STOREGLOBAL b=1 peak=1\n14 END\n",
       nullptr},
      {"a store joins a value of one load, of one operator on two locals, or ending in an operator",
       // L0 = L1; L0 = L2.1; L2.0 = L1; L1 = L0 - L1; L1 = L0 * 3 + L1
       {{O::REFLOCALVAR, 0}, {O::REFLOCALVAR, 1}, {O::DEREF}, {O::ASSIGN},
        {O::REFLOCALVAR, 0}, {O::REFLOCALVAR, 2}, {O::DEREF}, {O::REFPROPERTY, 1}, {O::DEREF}, {O::ASSIGN},
        {O::REFLOCALVAR, 2}, {O::DEREF}, {O::REFPROPERTY, 0}, {O::REFLOCALVAR, 1}, {O::DEREF}, {O::ASSIGN},
        {O::REFLOCALVAR, 1}, {O::REFLOCALVAR, 0}, {O::DEREF}, {O::REFLOCALVAR, 1}, {O::DEREF}, {O::SUB}, {O::ASSIGN},
        {O::REFLOCALVAR, 1}, {O::REFLOCALVAR, 0}, {O::DEREF}, {O::INT, 3}, {O::MUL}, {O::REFLOCALVAR, 1}, {O::DEREF},
        {O::ADD}, {O::ASSIGN}},
       {OBJECT, INT, OBJECT},
       "0 MOVELOCAL a=0 b=1 peak=2\n1 LOCALFROMPROPO a=0 b=1 c=2 peak=2\n2 PROPFROMLOCAL a=2 b=0 c=1 peak=2\n"
       "3 SUBLL a=1 b=0 c=1 peak=3\n4 LMULI a=0 b=3 peak=3\n5 ADDL b=1 peak=2\n6 STORELOCAL a=1 peak=1\n7 END\n",
       nullptr},
      {"a walk over the objects: its test of a local's object, the step to the next one, and the closing jump "
       "turned into the test inverted",
       // while L0 exists { L0 = L0 next }
       {{O::REFLOCALVAR, 0}, {O::DEREF}, {O::EXISTS}, {O::JF, 6}, {O::REFLOCALVAR, 0}, {O::REFLOCALVAR, 0},
        {O::DEREF}, {O::NEXT}, {O::ASSIGN}, {O::JMP, -10}},
       {OBJECT},
       "0 JNEXISTSL a=0 -> 3 peak=1\n1 LOCALNEXT a=0 b=0 peak=2\n2 JEXISTSL a=0 -> 1 peak=1\n3 END\n",
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases rely on this game's tables: global 1, property 0 of type INT and property 1 of
    // type OBJECT.
    GameFile g = valid_game();
    set_init_code(g, c.code, c.vars);
    // Fusing is chosen when the program is loaded, so the same description is loaded once for each
    // listing compared.
    EXPECT_EQ(list_ops(*load_test_program(g, true), 0), c.fused);
    if (c.unfused != nullptr) {
      // Without fusing, each instruction keeps its own position and an END follows the last, which
      // makes this listing a check on the jump targets in the given code.
      EXPECT_EQ(list_ops(*load_test_program(g, false), 0), c.unfused);
    }
  }
}

}  // namespace

// The virtual machine: instruction semantics, objects, calls and returns, ending the game, the
// random generator, the stack limit and the run-time errors.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include <memory>

#include "interpreter/game.h"
#include "interpreter/vm.h"
#include "support/checked.h"
#include "tests/support/loaded_game.h"

namespace {

using namespace umvir_test;
using namespace umi;
using O = Op;

std::vector<Ins> operator+(std::vector<Ins> a, const std::vector<Ins>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Strings: 1 " ", 2 and 3 "hi" (two entries of one text), 4 "ok", 5 "done".
// Globals: 0 player, 1 INT, 2 OBJECT. Properties: 0 INT, 1 OBJECT, 2 STR. Classes 0 and 1.
gamefile::GameFile base_game() {
  gamefile::GameFile g = small_game();
  g.strings = {"*NULL STRING*", " ", "hi", "hi", "ok", "done"};
  g.globals = {OBJECT, INT, OBJECT};
  g.properties = {INT, OBJECT, STR};
  g.classes = {gamefile::Class{{{0}}}, gamefile::Class{{{0}}}};
  return g;
}

const std::vector<Ins> SP = {{O::INT, 1}, {O::PRINTSTR}};
std::vector<Ins> print_int(std::vector<Ins> value) { return value + std::vector<Ins>{{O::PRINTINT}} + SP; }
std::vector<Ins> local(int k) { return {{O::REFLOCALVAR, k}, {O::DEREF}}; }
std::vector<Ins> set_local(int k, std::vector<Ins> value) {
  return std::vector<Ins>{{O::REFLOCALVAR, k}} + value + std::vector<Ins>{{O::ASSIGN}};
}

// Every test runs twice: on the internal code with runs of instructions fused, and translated
// one instruction at a time. The two must behave alike.
class Vm : public testing::TestWithParam<bool> {
 protected:
  // Loads the game, translated as the test's parameter says; it stays until the next load.
  Loaded& load(const gamefile::GameFile& g) {
    loaded_ = std::make_unique<Loaded>(g, GetParam());
    return *loaded_;
  }
  std::string run_init() { return loaded_->run_init(); }
  Game& game() { return loaded_->game; }
  const std::string& captured() const { return loaded_->out.text; }

  std::string run_code(std::vector<Ins> code, std::vector<std::int16_t> vars = {}) {
    gamefile::GameFile g = base_game();
    g.methods[0].code = instructions(code);
    g.methods[0].locals = std::move(vars);
    load(g);
    return run_init();
  }

  // Playing the game's init method ends the program with the stack overflow message alone.
  void expect_stack_overflow(const gamefile::GameFile& g) {
    EXPECT_EXIT(
        {
          load(g);
          run_init();
        },
        testing::ExitedWithCode(1), "^ERROR - Stack overflow\n$");
  }

 private:
  std::unique_ptr<Loaded> loaded_;
};
INSTANTIATE_TEST_SUITE_P(Code, Vm, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "fused" : "unfused"; });

struct Case {
  const char* name;
  std::vector<Ins> code;
  std::vector<std::int16_t> vars;
  const char* out;
};

TEST_P(Vm, InstructionTable) {
  const std::vector<std::int16_t> three_objects = {OBJECT, OBJECT, OBJECT, OBJECT};
  const std::vector<Ins> make_pqr = set_local(0, {{O::CREATE, 0}}) + set_local(1, {{O::CREATE, 1}}) +
                                    set_local(2, {{O::CREATE, 0}});  // local 3 stays null
  const Case cases[] = {
      {"division truncates toward zero, remainder takes the dividend's sign",
       print_int({{O::INT, 7}, {O::INT, -2}, {O::DIV}}) + print_int({{O::INT, 7}, {O::INT, -2}, {O::MOD}}) +
           print_int({{O::INT, -7}, {O::INT, 2}, {O::DIV}}) + print_int({{O::INT, -7}, {O::INT, 2}, {O::MOD}}),
       {}, "-3 1 -3 -1 "},
      {"-32768 by -1", print_int({{O::INT, -32768}, {O::INT, -1}, {O::DIV}}) +
                           print_int({{O::INT, -32768}, {O::INT, -1}, {O::MOD}}),
       {}, "-32768 0 "},
      {"16-bit wrap-around",
       print_int({{O::INT, 32767}, {O::INT, 1}, {O::ADD}}) + print_int({{O::INT, -32768}, {O::INT, 1}, {O::SUB}}) +
           print_int({{O::INT, 300}, {O::INT, 300}, {O::MUL}}) + print_int({{O::INT, -32768}, {O::MINUS}}),
       {}, "-32768 32767 24464 -32768 "},
      {"comparisons are signed",
       print_int({{O::INT, -1}, {O::INT, 1}, {O::LT}}) + print_int({{O::INT, -1}, {O::INT, 1}, {O::GT}}) +
           print_int({{O::INT, 4}, {O::INT, 4}, {O::GE}}) + print_int({{O::INT, 4}, {O::INT, 4}, {O::LE}}) +
           print_int({{O::INT, -32768}, {O::INT, 32767}, {O::GE}}) + print_int({{O::INT, 3}, {O::INT, 3}, {O::EQ}}) +
           print_int({{O::INT, 3}, {O::INT, 3}, {O::NE}}),
       {}, "1 0 1 1 0 1 0 "},
      {"logic takes any non-zero number as true",
       print_int({{O::INT, 5}, {O::INT, 0}, {O::OR}}) + print_int({{O::INT, 0}, {O::INT, 0}, {O::OR}}) +
           print_int({{O::INT, 5}, {O::INT, -3}, {O::AND}}) + print_int({{O::INT, 5}, {O::INT, 0}, {O::AND}}) +
           print_int({{O::INT, 0}, {O::NOT}}) + print_int({{O::INT, -7}, {O::NOT}}),
       {}, "1 0 1 0 1 0 "},
      {"strings compare by index", print_int({{O::INT, 2}, {O::INT, 3}, {O::EQ}}) +
                                       print_int({{O::INT, 2}, {O::INT, 2}, {O::EQ}}),
       {}, "0 1 "},
      {"PRINTINT shows the minus sign, PRINTSTR outside the table prints nothing",
       std::vector<Ins>{{O::INT, -5}, {O::PRINTINT}, {O::INT, 99}, {O::PRINTSTR}, {O::INT, -1}, {O::PRINTSTR},
                        {O::INT, 4}, {O::PRINTSTR}},
       {}, "-5ok"},
      {"JMP 0 goes on, JF 0 only pops",
       std::vector<Ins>{{O::JMP, 0}, {O::INT, 0}, {O::JF, 0}, {O::INT, 1}, {O::JF, 0}} + print_int({{O::INT, 9}}),
       {}, "9 "},
      {"a do loop's JT jumps back to its body",  // do { print i  i = i + 1 } while i < 3
       print_int(local(0)) + set_local(0, local(0) + std::vector<Ins>{{O::INT, 1}, {O::ADD}}) + local(0) +
           std::vector<Ins>{{O::INT, 3}, {O::LT}, {O::JT, -16}},
       {INT}, "0 1 2 "},
      {"a while loop",  // while i < 3 { print i  i = i + 1 }
       local(0) + std::vector<Ins>{{O::INT, 3}, {O::LT}, {O::JF, 12}} + print_int(local(0)) +
           set_local(0, local(0) + std::vector<Ins>{{O::INT, 1}, {O::ADD}}) + std::vector<Ins>{{O::JMP, -17}},
       {INT}, "0 1 2 "},
      {"a while loop counting down by two",  // i = 5 while i > 0 { print i  i = i - 2 }
       set_local(0, {{O::INT, 5}}) + local(0) + std::vector<Ins>{{O::INT, 0}, {O::GT}, {O::JF, 12}} + print_int(local(0)) +
           set_local(0, local(0) + std::vector<Ins>{{O::INT, 2}, {O::SUB}}) + std::vector<Ins>{{O::JMP, -17}},
       {INT}, "5 3 1 "},
      {"continue jumps to a while loop's closing jump",  // while i < 5 { i = i + 1 if i == 3 continue print i }
       local(0) + std::vector<Ins>{{O::INT, 5}, {O::LT}, {O::JF, 18}} +
           set_local(0, local(0) + std::vector<Ins>{{O::INT, 1}, {O::ADD}}) + local(0) +
           std::vector<Ins>{{O::INT, 3}, {O::EQ}, {O::JF, 1}, {O::JMP, 5}} + print_int(local(0)) +
           std::vector<Ins>{{O::JMP, -23}},
       {INT}, "1 2 4 5 "},
      {"a JF to the end of the code ends the method",
       std::vector<Ins>{{O::INT, 0}, {O::JF, 2}, {O::INT, 4}, {O::PRINTSTR}}, {}, ""},
      {"objects in creation order, OBJECT and NEXT",
       make_pqr +
           print_int(std::vector<Ins>{{O::INT, 1}, {O::OBJECT}} + local(0) + std::vector<Ins>{{O::OEQ}}) +
           print_int(std::vector<Ins>{{O::INT, 3}, {O::OBJECT}} + local(2) + std::vector<Ins>{{O::OEQ}}) +
           print_int({{O::INT, 4}, {O::OBJECT}, {O::EXISTS}}) + print_int({{O::INT, 0}, {O::OBJECT}, {O::EXISTS}}) +
           print_int({{O::INT, -1}, {O::OBJECT}, {O::EXISTS}}) +
           print_int(local(2) + std::vector<Ins>{{O::NEXT}, {O::EXISTS}}) +
           print_int(local(0) + std::vector<Ins>{{O::NEXT}} + local(1) + std::vector<Ins>{{O::OEQ}}) +
           print_int(local(3) + std::vector<Ins>{{O::NEXT}, {O::EXISTS}}) +
           print_int(local(3) + std::vector<Ins>{{O::INT, 0}, {O::OBJECT}, {O::OEQ}}) +
           print_int(local(0) + local(2) + std::vector<Ins>{{O::ONE}}),
       three_objects, "1 1 0 0 0 0 1 0 1 1 "},
      {"IS matches the exact class, never null",
       make_pqr + print_int(local(1) + std::vector<Ins>{{O::IS, 1}}) + print_int(local(1) + std::vector<Ins>{{O::IS, 0}}) +
           print_int(local(3) + std::vector<Ins>{{O::IS, 0}}),
       three_objects, "1 0 0 "},
      {"a new object's properties read 0, string 0 and null",
       make_pqr + print_int(local(1) + std::vector<Ins>{{O::REFPROPERTY, 0}, {O::DEREF}}) + local(1) +
           std::vector<Ins>{{O::REFPROPERTY, 2}, {O::DEREF}, {O::PRINTSTR}} + SP +
           print_int(local(1) + std::vector<Ins>{{O::REFPROPERTY, 1}, {O::DEREF}, {O::EXISTS}}),
       three_objects, "0 *NULL STRING* 0 "},
      {"every property of null is scratch",
       local(3) + std::vector<Ins>{{O::REFPROPERTY, 0}, {O::INT, 5}, {O::ASSIGN}} +
           print_int(std::vector<Ins>{{O::INT, 0}, {O::OBJECT}, {O::REFPROPERTY, 2}, {O::DEREF}}),
       three_objects, "5 "},
      {"THIS in the init method is null", print_int({{O::THIS}, {O::EXISTS}}), {}, "0 "},
      {"DESTROY clears OBJECT globals; OBJECT properties that held it read null, INT cells keep its bits; held copies act as null",
       make_pqr +
           // P.1 = Q; global 2 = Q; null.1 = Q puts Q's handle into scratch; P.0 = null.0 copies
           // those bits into an INT property.
           local(0) + std::vector<Ins>{{O::REFPROPERTY, 1}} + local(1) + std::vector<Ins>{{O::ASSIGN}} +
           std::vector<Ins>{{O::REFGLOBALVAR, 2}} + local(1) + std::vector<Ins>{{O::ASSIGN}} + local(3) +
           std::vector<Ins>{{O::REFPROPERTY, 1}} + local(1) + std::vector<Ins>{{O::ASSIGN}} + local(0) +
           std::vector<Ins>{{O::REFPROPERTY, 0}} + local(3) + std::vector<Ins>{{O::REFPROPERTY, 0}, {O::DEREF}, {O::ASSIGN}} +
           local(0) + std::vector<Ins>{{O::REFPROPERTY, 0}, {O::DEREF}, {O::PRINTINT}} + SP + local(1) +
           std::vector<Ins>{{O::DESTROY}} +
           print_int(local(0) + std::vector<Ins>{{O::REFPROPERTY, 1}, {O::DEREF}, {O::EXISTS}}) +
           print_int({{O::REFGLOBALVAR, 2}, {O::DEREF}, {O::EXISTS}}) +
           local(0) + std::vector<Ins>{{O::REFPROPERTY, 0}, {O::DEREF}, {O::PRINTINT}} + SP +
           print_int(local(1) + std::vector<Ins>{{O::EXISTS}}) +
           print_int(local(3) + std::vector<Ins>{{O::REFPROPERTY, 1}, {O::DEREF}, {O::EXISTS}}) +
           print_int(local(1) + local(3) + std::vector<Ins>{{O::OEQ}}) +
           print_int(local(1) + std::vector<Ins>{{O::IS, 1}}) + print_int(std::vector<Ins>{{O::INT, 2}, {O::OBJECT}} + local(2) + std::vector<Ins>{{O::OEQ}}),
       // The INT property shows the low 16 bits of Q's handle (slot 2) before and after.
       three_objects, "2 0 0 2 0 0 1 0 1 "},
      {"a walk over the objects: o = object 1, while o exists { print o is 0  o = o next }",
       make_pqr + set_local(3, {{O::INT, 1}, {O::OBJECT}}) + local(3) + std::vector<Ins>{{O::EXISTS}, {O::JF, 12}} +
           print_int(local(3) + std::vector<Ins>{{O::IS, 0}}) + set_local(3, local(3) + std::vector<Ins>{{O::NEXT}}) +
           std::vector<Ins>{{O::JMP, -16}} + print_int(local(3) + std::vector<Ins>{{O::EXISTS}}),
       three_objects, "1 0 1 0 "},
      {"a handle kept after DESTROY never names the object that reuses the slot",
       set_local(0, {{O::CREATE, 0}}) + local(0) + std::vector<Ins>{{O::DESTROY}} + set_local(1, {{O::CREATE, 0}}) +
           print_int(local(0) + std::vector<Ins>{{O::EXISTS}}) + print_int(local(0) + local(1) + std::vector<Ins>{{O::OEQ}}) +
           print_int(local(1) + std::vector<Ins>{{O::EXISTS}}) + print_int(local(0) + std::vector<Ins>{{O::NEXT}, {O::EXISTS}}),
       {OBJECT, OBJECT}, "0 0 1 0 "},
      {"destroying the only object empties the list",
       std::vector<Ins>{{O::CREATE, 1}, {O::DESTROY}} + print_int({{O::INT, 1}, {O::OBJECT}, {O::EXISTS}}), {},
       "0 "},
      {"assignments of straight values to a local, a global, a property of a local's object and of this",
       // L1 = 17 % 5 * 3; G1 = L1 / 2 - 1; P.0 = L1 + G1; this.0 (scratch) = P.0 % 4
       set_local(0, {{O::CREATE, 0}}) +
           set_local(1, {{O::INT, 17}, {O::INT, 5}, {O::MOD}, {O::INT, 3}, {O::MUL}}) +
           std::vector<Ins>{{O::REFGLOBALVAR, 1}} + local(1) +
           std::vector<Ins>{{O::INT, 2}, {O::DIV}, {O::INT, 1}, {O::SUB}, {O::ASSIGN}} + local(0) +
           std::vector<Ins>{{O::REFPROPERTY, 0}} + local(1) + std::vector<Ins>{{O::REFGLOBALVAR, 1}, {O::DEREF}, {O::ADD}, {O::ASSIGN}} +
           std::vector<Ins>{{O::THIS}, {O::REFPROPERTY, 0}} + local(0) +
           std::vector<Ins>{{O::REFPROPERTY, 0}, {O::DEREF}, {O::INT, 4}, {O::MOD}, {O::ASSIGN}} +
           print_int(local(1)) + print_int({{O::REFGLOBALVAR, 1}, {O::DEREF}}) +
           print_int(local(0) + std::vector<Ins>{{O::REFPROPERTY, 0}, {O::DEREF}}) +
           print_int({{O::THIS}, {O::REFPROPERTY, 0}, {O::DEREF}}),
       {OBJECT, INT}, "6 2 8 0 "},
      {"an operator's result stored into a local",
       // L0 = 7; L0 = L0 * L0; L0 = L0 - L0 / 4; L0 = L0 + 100 * L0
       set_local(0, {{O::INT, 7}}) + set_local(0, local(0) + local(0) + std::vector<Ins>{{O::MUL}}) + print_int(local(0)) +
           set_local(0, local(0) + local(0) + std::vector<Ins>{{O::INT, 4}, {O::DIV}, {O::SUB}}) + print_int(local(0)) +
           set_local(0, local(0) + std::vector<Ins>{{O::INT, 100}} + local(0) + std::vector<Ins>{{O::MUL}, {O::ADD}}) +
           print_int(local(0)),
       {INT}, "49 37 3737 "},
      {"assignments that copy a local or a property",
       // L0 = create; L1 = 5; L0.0 = L1; L2 = L0.0; L3 = L0; L0.1 = L3; L3 = L0.1; then
       // L3 = create, L0.1 = L3, destroy L3, L3 = L0.1, null.1 = L3: scratch holds null
       set_local(0, {{O::CREATE, 0}}) + set_local(1, {{O::INT, 5}}) + local(0) +
           std::vector<Ins>{{O::REFPROPERTY, 0}} + local(1) + std::vector<Ins>{{O::ASSIGN}} +
           set_local(2, local(0) + std::vector<Ins>{{O::REFPROPERTY, 0}, {O::DEREF}}) + set_local(3, local(0)) +
           local(0) + std::vector<Ins>{{O::REFPROPERTY, 1}} + local(3) + std::vector<Ins>{{O::ASSIGN}} +
           set_local(3, local(0) + std::vector<Ins>{{O::REFPROPERTY, 1}, {O::DEREF}}) + print_int(local(2)) +
           print_int(local(3) + local(0) + std::vector<Ins>{{O::OEQ}}) + set_local(3, {{O::CREATE, 1}}) + local(0) +
           std::vector<Ins>{{O::REFPROPERTY, 1}} + local(3) + std::vector<Ins>{{O::ASSIGN}} + local(3) +
           std::vector<Ins>{{O::DESTROY}} + set_local(3, local(0) + std::vector<Ins>{{O::REFPROPERTY, 1}, {O::DEREF}}) +
           std::vector<Ins>{{O::INT, 0}, {O::OBJECT}, {O::REFPROPERTY, 1}} + local(3) + std::vector<Ins>{{O::ASSIGN}} +
           print_int({{O::INT, 0}, {O::OBJECT}, {O::REFPROPERTY, 0}, {O::DEREF}}),
       {OBJECT, INT, INT, OBJECT}, "5 1 0 "},
      {"a property that held a destroyed object reads as null, wherever the value goes",
       // P.1 = Q; destroy Q; null.1 = P.1 (through scratch); null.0 shows scratch's low bits
       make_pqr + local(0) + std::vector<Ins>{{O::REFPROPERTY, 1}} + local(1) + std::vector<Ins>{{O::ASSIGN}} +
           local(1) + std::vector<Ins>{{O::DESTROY}} + local(3) + std::vector<Ins>{{O::REFPROPERTY, 1}} + local(0) +
           std::vector<Ins>{{O::REFPROPERTY, 1}, {O::DEREF}, {O::ASSIGN}} +
           print_int(local(3) + std::vector<Ins>{{O::REFPROPERTY, 0}, {O::DEREF}}) +
           print_int(local(0) + std::vector<Ins>{{O::REFPROPERTY, 1}, {O::DEREF}, {O::INT, 0}, {O::OBJECT}, {O::OEQ}}),
       three_objects, "0 1 "},
      {"a handle already stale when stored into a property keeps its bits there",
       // L0 = create; destroy L0; L1 = create (the slot again); L1.1 = L0; null.1 = L1.1; then
       // null.0 shows the low bits of L0's handle (slot 1), and L1.1 still acts as null
       set_local(0, {{O::CREATE, 0}}) + local(0) + std::vector<Ins>{{O::DESTROY}} + set_local(1, {{O::CREATE, 0}}) +
           local(1) + std::vector<Ins>{{O::REFPROPERTY, 1}} + local(0) + std::vector<Ins>{{O::ASSIGN}} + local(2) +
           std::vector<Ins>{{O::REFPROPERTY, 1}} + local(1) + std::vector<Ins>{{O::REFPROPERTY, 1}, {O::DEREF}, {O::ASSIGN}} +
           print_int(local(2) + std::vector<Ins>{{O::REFPROPERTY, 0}, {O::DEREF}}) +
           print_int(local(1) + std::vector<Ins>{{O::REFPROPERTY, 1}, {O::DEREF}, {O::EXISTS}}) +
           print_int(local(1) + std::vector<Ins>{{O::REFPROPERTY, 1}, {O::DEREF}} + local(2) + std::vector<Ins>{{O::OEQ}}),
       {OBJECT, OBJECT, OBJECT}, "1 0 1 "},
      {"a property read after its object is destroyed, in the same method, reads scratch",
       // L0 = create; L0.0 = 5; print L0.0; destroy L0; null.0 = 9; print L0.0
       set_local(0, {{O::CREATE, 0}}) + local(0) + std::vector<Ins>{{O::REFPROPERTY, 0}, {O::INT, 5}, {O::ASSIGN}} +
           print_int(local(0) + std::vector<Ins>{{O::REFPROPERTY, 0}, {O::DEREF}}) + local(0) +
           std::vector<Ins>{{O::DESTROY}, {O::INT, 0}, {O::OBJECT}, {O::REFPROPERTY, 0}, {O::INT, 9}, {O::ASSIGN}} +
           print_int(local(0) + std::vector<Ins>{{O::REFPROPERTY, 0}, {O::DEREF}}),
       {OBJECT}, "5 9 "},
      {"a property written after two thousand creations, in the same method, lands in its object",
       // L0 = create; L0.0 = 7; print L0.0; while L1 < 2000 { L2 = create  L1 = L1 + 1 }; L0.0 = 8;
       // print L0.0
       set_local(0, {{O::CREATE, 0}}) + local(0) + std::vector<Ins>{{O::REFPROPERTY, 0}, {O::INT, 7}, {O::ASSIGN}} +
           print_int(local(0) + std::vector<Ins>{{O::REFPROPERTY, 0}, {O::DEREF}}) + local(1) +
           std::vector<Ins>{{O::INT, 2000}, {O::LT}, {O::JF, 10}} + set_local(2, {{O::CREATE, 0}}) +
           set_local(1, local(1) + std::vector<Ins>{{O::INT, 1}, {O::ADD}}) + std::vector<Ins>{{O::JMP, -15}} + local(0) +
           std::vector<Ins>{{O::REFPROPERTY, 0}, {O::INT, 8}, {O::ASSIGN}} +
           print_int(local(0) + std::vector<Ins>{{O::REFPROPERTY, 0}, {O::DEREF}}) +
           print_int(std::vector<Ins>{{O::INT, 2001}, {O::OBJECT}} + local(2) + std::vector<Ins>{{O::OEQ}}),
       {OBJECT, INT, OBJECT}, "7 8 1 "},
      {"a number in scratch read as an object is null",
       local(0) + std::vector<Ins>{{O::REFPROPERTY, 0}, {O::INT, 1}, {O::ASSIGN}} + set_local(1, {{O::CREATE, 0}}) +
           print_int(local(0) + std::vector<Ins>{{O::REFPROPERTY, 1}, {O::DEREF}, {O::EXISTS}}) +
           print_int(local(0) + std::vector<Ins>{{O::REFPROPERTY, 1}, {O::DEREF}, {O::IS, 0}}),
       {OBJECT, OBJECT}, "0 0 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run_code(c.code, c.vars), c.out);
    EXPECT_EQ(game().sp, 0);
    EXPECT_FALSE(game().gameover);
  }
}

// The two shapes a conditional jump takes in compiled code, with the jump instruction first:
// an if-else, which lands on "J" or prints "N" and jumps over it (strings 6 "J", 7 "N"), and
// an if with one statement, which the fused code steps over as one instruction: it sets
// local 2 to 5 unless the jump is taken, then prints local 2 ("5 " or "0 ").
struct JumpShape {
  std::vector<Ins> code;
  const char* taken;
  const char* not_taken;
};
std::vector<JumpShape> jump_shapes(Op jump) {
  return {{std::vector<Ins>{{jump, 3}, {O::INT, 7}, {O::PRINTSTR}, {O::JMP, 2}, {O::INT, 6}, {O::PRINTSTR}}, "J",
           "N"},
          {std::vector<Ins>{{jump, 3}} + set_local(2, {{O::INT, 5}}) + print_int(local(2)), "0 ", "5 "}};
}

TEST_P(Vm, ComparisonsFollowedByAJump) {
  // Each comparison before JF and before JT, with both operands pushed, with a constant second
  // operand, and with a local against a constant, in both shapes of a jump.
  const struct {
    Op op;
    bool (*holds)(int, int);
  } comparisons[] = {
      {O::EQ, [](int a, int b) { return a == b; }}, {O::NE, [](int a, int b) { return a != b; }},
      {O::GT, [](int a, int b) { return a > b; }},  {O::LT, [](int a, int b) { return a < b; }},
      {O::GE, [](int a, int b) { return a >= b; }}, {O::LE, [](int a, int b) { return a <= b; }},
  };
  const int pairs[][2] = {{-1, 1}, {1, 1}, {1, -1}, {-32768, 32767}};
  for (const auto& cmp : comparisons) {
    for (Op jump : {O::JF, O::JT}) {
      for (const auto& pair : pairs) {
        int a = pair[0], b = pair[1];
        const std::vector<Ins> tests[] = {
            local(0) + local(1) + std::vector<Ins>{{cmp.op}},
            std::vector<Ins>{{O::INT, a}, {O::INT, b}, {cmp.op}},
            local(0) + std::vector<Ins>{{O::INT, b}, {cmp.op}},
        };
        bool jumps = cmp.holds(a, b) == (jump == O::JT);
        for (const auto& test : tests) {
          for (const JumpShape& shape : jump_shapes(jump)) {
            SCOPED_TRACE(testing::Message() << opcode_table[static_cast<int>(cmp.op)].name << " "
                                            << opcode_table[static_cast<int>(jump)].name << " " << a << " " << b
                                            << " test of " << test.size() << " instructions, then "
                                            << shape.code.size());
            gamefile::GameFile g = base_game();
            g.strings.push_back("J");
            g.strings.push_back("N");
            g.methods[0].locals = {INT, INT, INT};
            g.methods[0].code =
                instructions(set_local(0, {{O::INT, a}}) + set_local(1, {{O::INT, b}}) + test + shape.code);
            load(g);
            EXPECT_EQ(run_init(), jumps ? shape.taken : shape.not_taken);
          }
        }
      }
    }
  }
}

TEST_P(Vm, ConditionalJumpsWithoutAComparison) {
  // JF and JT after a value that no comparison made (NOT of a local), and after EXISTS of a
  // local's object, in both shapes of a jump.
  for (int v : {0, 1, 7}) {
    for (bool exists : {false, true}) {
      for (Op jump : {O::JF, O::JT}) {
        for (bool on_object : {false, true}) {
          for (const JumpShape& shape : jump_shapes(jump)) {
            SCOPED_TRACE(testing::Message() << (on_object ? (exists ? "an object" : "null") : "not ") << v << " "
                                            << opcode_table[static_cast<int>(jump)].name << ", then "
                                            << shape.code.size());
            gamefile::GameFile g = base_game();
            g.strings.push_back("J");
            g.strings.push_back("N");
            g.methods[0].locals = {INT, INT, INT, OBJECT};
            std::vector<Ins> code = set_local(0, {{O::INT, v}});
            if (exists) code = code + set_local(3, {{O::CREATE, 0}});
            code = code + (on_object ? local(3) + std::vector<Ins>{{O::EXISTS}} : local(0) + std::vector<Ins>{{O::NOT}});
            g.methods[0].code = instructions(code + shape.code);
            load(g);
            bool holds = on_object ? exists : v == 0;
            EXPECT_EQ(run_init(), holds == (jump == O::JT) ? shape.taken : shape.not_taken);
          }
        }
      }
    }
  }
}

TEST_P(Vm, RemainderComparedBeforeAJump) {
  // if a % m == k (and !=), before JF and JT, for dividends and moduli of both signs, in both
  // shapes of a jump.
  for (int a : {-7, 7, 0, -32768, 32767}) {
    for (int m : {3, -3, 7}) {
      for (int k : {-1, 0, 1}) {
        for (Op cmp : {O::EQ, O::NE}) {
          for (Op jump : {O::JF, O::JT}) {
            SCOPED_TRACE(testing::Message() << a << " % " << m << " " << opcode_table[static_cast<int>(cmp)].name
                                            << " " << k << " " << opcode_table[static_cast<int>(jump)].name);
            bool holds = (cmp == O::EQ) == (a % m == k);
            bool jumps = holds == (jump == O::JT);
            for (const JumpShape& shape : jump_shapes(jump)) {
              gamefile::GameFile g = base_game();
              g.strings.push_back("J");
              g.strings.push_back("N");
              g.methods[0].locals = {INT, INT, INT};
              g.methods[0].code = instructions(set_local(0, {{O::INT, a}}) + local(0) +
                                               std::vector<Ins>{{O::INT, m}, {O::MOD}, {O::INT, k}, {cmp}} +
                                               shape.code);
              load(g);
              EXPECT_EQ(run_init(), jumps ? shape.taken : shape.not_taken);
            }
          }
        }
      }
    }
  }
}

TEST_P(Vm, AJumpIntoARunKeepsItsInstructionsApart) {
  // REFLOCALVAR 0; INT 5; ASSIGN would be one instruction, but the JMP lands on its INT with
  // the reference already pushed (instruction 2 is never reached).
  EXPECT_EQ(run_code(std::vector<Ins>{{O::REFLOCALVAR, 0}, {O::JMP, 1}, {O::REFLOCALVAR, 0}, {O::INT, 5}, {O::ASSIGN}} +
                         print_int(local(0)),
                     {INT}),
            "5 ");
  // The same for a local compared with a constant before a JT: the jump lands on the INT.
  EXPECT_EQ(run_code(std::vector<Ins>{{O::INT, 4}, {O::JMP, 2}, {O::REFLOCALVAR, 0}, {O::DEREF}, {O::INT, 4},
                                      {O::EQ}, {O::JT, 2}, {O::INT, 4}, {O::PRINTSTR}},
                     {INT}),
            "");
}

TEST_P(Vm, OverflowInsideAFusedRunComesWhereItsInstructionWouldMeetIt) {
  // The callee's frame starts at cell 1 after its nvars locals. i = i + 1 reaches depth
  // nvars + 3 at its ADD; i < 0 before JF reaches nvars + 2 at its LT.
  auto game = [](int nvars, std::vector<Ins> code) {
    gamefile::GameFile g = base_game();
    g.methods[0].code = instructions({{O::CREATE, 0}, {O::CALLPROC, 1}, {O::INT, 5}, {O::PRINTSTR}});
    g.methods.push_back(method(VOID, std::move(code), {}, std::vector<std::int16_t>(static_cast<std::size_t>(nvars), INT)));
    return g;
  };
  const std::vector<Ins> increment = set_local(0, local(0) + std::vector<Ins>{{O::INT, 1}, {O::ADD}});
  const std::vector<Ins> test = local(0) + std::vector<Ins>{{O::INT, 0}, {O::LT}, {O::JF, 0}};
  load(game(1019, increment));
  EXPECT_EQ(run_init(), "done");
  load(game(1020, test));
  EXPECT_EQ(run_init(), "done");
  expect_stack_overflow(game(1020, increment));
  expect_stack_overflow(game(1021, test));
  // i = i * (i + 1) reaches nvars + 4 at its ADD, with the reference to i below the value.
  const std::vector<Ins> product =
      set_local(0, local(0) + local(0) + std::vector<Ins>{{O::INT, 1}, {O::ADD}, {O::MUL}});
  load(game(1018, product));
  EXPECT_EQ(run_init(), "done");
  expect_stack_overflow(game(1019, product));
}

TEST_P(Vm, RandomFollowsTheGeneratorRule) {
  // A new game's generator starts from state 1 until it is seeded.
  EXPECT_EQ(run_code(print_int({{O::INT, 32767}, {O::RANDOM}})), "16838 ");
  // The next draws from state 1 are 16838, 5758 and 10113; modulo 6 they give 2, 4 and 3.
  EXPECT_EQ(run_code(print_int({{O::INT, -6}, {O::RANDOM}}) + print_int({{O::INT, -6}, {O::RANDOM}}) +
                     print_int({{O::INT, 6}, {O::RANDOM}})),
            "2 4 3 ");
  // The game's own state is the one drawn from: 12345 * 1103515245 + 12345 is 0xD3DC167E
  // modulo 2^32, whose bits 16 to 30 are 21468.
  gamefile::GameFile seeded = base_game();
  seeded.methods[0].code = instructions(print_int({{O::INT, 32767}, {O::RANDOM}}));
  load(seeded).game.random.state = 12345;
  EXPECT_EQ(run_init(), "21468 ");
  std::vector<Ins> ones;
  for (int i = 0; i < 20; ++i) ones = ones + print_int({{O::INT, 1}, {O::RANDOM}});
  std::string zeros;
  for (int i = 0; i < 20; ++i) zeros += "0 ";
  EXPECT_EQ(run_code(ones), zeros);
}

// Method 1 and on are added after the init method; calls need a non-null receiver, so the
// init method creates one first (kept in local 0).
gamefile::GameFile game_with_methods(std::vector<Ins> init, std::vector<gamefile::Method> more,
                                     std::vector<std::int16_t> vars = {OBJECT}) {
  gamefile::GameFile g = base_game();
  g.methods[0].locals = std::move(vars);
  g.methods[0].code = instructions(set_local(0, {{O::CREATE, 0}}) + init);
  for (auto& m : more) g.methods.push_back(std::move(m));
  return g;
}

TEST_P(Vm, CallsAndReturns) {
  // fact n: if n < 2 return 1; return n * this fact (n - 1)
  gamefile::Method fact = method(INT,
                           std::vector<Ins>{{O::REFARG, 0}, {O::DEREF}, {O::INT, 2}, {O::LT}, {O::JF, 2}, {O::INT, 1},
                                            {O::RETFUNC}, {O::REFARG, 0}, {O::DEREF}, {O::THIS}, {O::REFARG, 0},
                                            {O::DEREF}, {O::INT, 1}, {O::SUB}, {O::CALLFUNC, 1}, {O::MUL}, {O::RETFUNC}},
                           {{INT, -1}});
  load(game_with_methods(print_int(local(0) + std::vector<Ins>{{O::INT, 7}, {O::CALLFUNC, 1}}), {fact}));
  EXPECT_EQ(run_init(), "5040 ");
  EXPECT_EQ(game().sp, 0);

  // An empty method and an INT method that ends without return both yield scratch.
  gamefile::Method empty = method(INT, {});
  gamefile::Method no_return = method(INT, {{O::INT, 3}, {O::PRINTINT}});
  std::vector<Ins> init = print_int(local(0) + std::vector<Ins>{{O::CALLFUNC, 1}}) +
                          std::vector<Ins>{{O::INT, 0}, {O::OBJECT}, {O::REFPROPERTY, 0}, {O::INT, 7}, {O::ASSIGN}} +
                          print_int(local(0) + std::vector<Ins>{{O::CALLFUNC, 2}}) +
                          print_int(local(0) + std::vector<Ins>{{O::CALLFUNC, 1}});
  load(game_with_methods(init, {empty, no_return}));
  EXPECT_EQ(run_init(), "0 37 7 ");

  // A method returns an argument, a local or a constant (each one instruction when fused), and
  // a value computed on two paths where a jump lands on its RETFUNC. pick a: 1 gives a, 2 its
  // local (9), 3 the constant 7, else 8 when a is not 0 and -8 when it is.
  gamefile::Method pick = method(
      INT,
      set_local(0, {{O::INT, 9}}) +
          std::vector<Ins>{{O::REFARG, 0}, {O::DEREF}, {O::INT, 1}, {O::EQ}, {O::JF, 3},  {O::REFARG, 0},
                           {O::DEREF},     {O::RETFUNC}, {O::REFARG, 0}, {O::DEREF}, {O::INT, 2}, {O::EQ},
                           {O::JF, 3},     {O::REFLOCALVAR, 0}, {O::DEREF}, {O::RETFUNC}, {O::REFARG, 0},
                           {O::DEREF},     {O::INT, 3}, {O::EQ}, {O::JF, 2}, {O::INT, 7}, {O::RETFUNC},
                           {O::INT, 8},    {O::REFARG, 0}, {O::DEREF}, {O::JT, 1}, {O::MINUS}, {O::RETFUNC}},
      {{INT, -1}}, {INT});
  init.clear();
  for (int a : {1, 2, 3, 4, 0}) init = init + print_int(local(0) + std::vector<Ins>{{O::INT, a}, {O::CALLFUNC, 1}});
  load(game_with_methods(init, {pick}));
  EXPECT_EQ(run_init(), "1 9 7 8 -8 ");
  EXPECT_EQ(game().sp, 0);

  // return a op b, with b an argument or a local set to it (one instruction with the return
  // when fused), for 7 and 3, and for 300 and 300, whose product wraps around in 16 bits.
  std::vector<gamefile::Method> returns;
  for (Op op : {O::ADD, O::SUB, O::MUL}) {
    returns.push_back(method(INT,
                             std::vector<Ins>{{O::REFARG, 0}, {O::DEREF}, {O::REFARG, 1}, {O::DEREF}, {op}, {O::RETFUNC}},
                             {{INT, -1}, {INT, -1}}));
    returns.push_back(method(INT,
                             set_local(0, std::vector<Ins>{{O::REFARG, 1}, {O::DEREF}}) +
                                 std::vector<Ins>{{O::REFARG, 0}, {O::DEREF}, {O::REFLOCALVAR, 0}, {O::DEREF}, {op},
                                                  {O::RETFUNC}},
                             {{INT, -1}, {INT, -1}}, {INT}));
  }
  init.clear();
  for (int k = 1; k <= 6; ++k)
    for (int a : {7, 300})
      init = init + print_int(local(0) + std::vector<Ins>{{O::INT, a}, {O::INT, a == 7 ? 3 : 300}, {O::CALLFUNC, k}});
  load(game_with_methods(init, returns));
  EXPECT_EQ(run_init(), "10 600 10 600 4 0 4 0 21 24464 21 24464 ");
  EXPECT_EQ(game().sp, 0);

  // A call to an object destroyed since the last call to it runs nothing and yields scratch
  // (7 here), whether a method it called or the caller itself destroyed it.
  gamefile::Method answer = method(INT, {{O::INT, 42}, {O::RETFUNC}});
  gamefile::Method destroy_this = method(VOID, {{O::THIS}, {O::DESTROY}, {O::RETPROC}});
  const std::vector<Ins> call_answer = print_int(local(0) + std::vector<Ins>{{O::CALLFUNC, 1}});
  init = std::vector<Ins>{{O::INT, 0}, {O::OBJECT}, {O::REFPROPERTY, 0}, {O::INT, 7}, {O::ASSIGN}} + call_answer +
         local(0) + std::vector<Ins>{{O::CALLPROC, 2}} + call_answer + set_local(0, {{O::CREATE, 0}}) + call_answer +
         local(0) + std::vector<Ins>{{O::DESTROY}} + call_answer;
  load(game_with_methods(init, {answer, destroy_this}));
  EXPECT_EQ(run_init(), "42 7 42 7 ");

  // A call on null runs nothing, even a method that prints, and CALLFUNC pushes scratch.
  gamefile::Method prints = method(INT, {{O::INT, 4}, {O::PRINTSTR}, {O::INT, 9}, {O::RETFUNC}});
  load(game_with_methods(print_int(local(1) + std::vector<Ins>{{O::CALLFUNC, 1}}) +
                             print_int(local(0) + std::vector<Ins>{{O::CALLFUNC, 1}}),
                         {prints}, {OBJECT, OBJECT}));
  EXPECT_EQ(run_init(), "0 ok9 ");

  // A result assigned at once, from a call on an object and on null (scratch, 7 here).
  load(game_with_methods(set_local(2, local(0) + std::vector<Ins>{{O::CALLFUNC, 1}}) + print_int(local(2)) +
                             std::vector<Ins>{{O::INT, 0}, {O::OBJECT}, {O::REFPROPERTY, 0}, {O::INT, 7}, {O::ASSIGN}} +
                             set_local(2, local(1) + std::vector<Ins>{{O::CALLFUNC, 1}}) + print_int(local(2)),
                         {prints}, {OBJECT, OBJECT, INT}));
  EXPECT_EQ(run_init(), "ok9 7 ");

  // An operator on a call's result, assigned: L2 = 5; L2 = L2 - L0 prints (9); L2 = L2 * L2.
  load(game_with_methods(set_local(2, {{O::INT, 5}}) +
                             set_local(2, local(2) + local(0) + std::vector<Ins>{{O::CALLFUNC, 1}, {O::SUB}}) +
                             print_int(local(2)) + set_local(2, local(2) + local(2) + std::vector<Ins>{{O::MUL}}) +
                             print_int(local(2)),
                         {prints}, {OBJECT, OBJECT, INT}));
  EXPECT_EQ(run_init(), "ok-4 16 ");

  // Assigning to an argument changes only the caller's pushed copy.
  gamefile::Method assign_arg = method(VOID, std::vector<Ins>{{O::REFARG, 0}, {O::INT, 9}, {O::ASSIGN}} +
                                           print_int({{O::REFARG, 0}, {O::DEREF}}),
                                 {{INT, -1}});
  load(game_with_methods(set_local(1, {{O::INT, 1}}) + local(0) + local(1) + std::vector<Ins>{{O::CALLPROC, 1}} +
                             print_int(local(1)),
                         {assign_arg}, {OBJECT, INT}));
  EXPECT_EQ(run_init(), "9 1 ");

  // Arithmetic on arguments with constants, stored into an argument: a = a % 10 - b / 2.
  gamefile::Method mix = method(VOID, std::vector<Ins>{{O::REFARG, 0}, {O::REFARG, 0}, {O::DEREF}, {O::INT, 10}, {O::MOD},
                                                       {O::REFARG, 1}, {O::DEREF}, {O::INT, 2}, {O::DIV}, {O::SUB},
                                                       {O::ASSIGN}} +
                                          print_int({{O::REFARG, 0}, {O::DEREF}}),
                                {{INT, -1}, {INT, -1}});
  load(game_with_methods(local(0) + std::vector<Ins>{{O::INT, 123}, {O::INT, -9}, {O::CALLPROC, 1}}, {mix}));
  EXPECT_EQ(run_init(), "7 ");

  // A while loop on an argument: while a < 3 { print a  a = a + 1 }
  gamefile::Method count = method(VOID, std::vector<Ins>{{O::REFARG, 0}, {O::DEREF}, {O::INT, 3}, {O::LT}, {O::JF, 12}} +
                                            print_int({{O::REFARG, 0}, {O::DEREF}}) +
                                            std::vector<Ins>{{O::REFARG, 0}, {O::REFARG, 0}, {O::DEREF}, {O::INT, 1},
                                                             {O::ADD}, {O::ASSIGN}, {O::JMP, -17}},
                                  {{INT, -1}});
  load(game_with_methods(local(0) + std::vector<Ins>{{O::INT, 0}, {O::CALLPROC, 1}}, {count}));
  EXPECT_EQ(run_init(), "0 1 2 ");

  // Locals start at zero in every activation; RETPROC drops them.
  gamefile::Method locals = method(VOID, print_int(local(0)) + set_local(0, {{O::INT, 6}}) + std::vector<Ins>{{O::RETPROC}},
                             {}, {INT});
  load(game_with_methods(local(0) + std::vector<Ins>{{O::CALLPROC, 1}} + local(0) + std::vector<Ins>{{O::CALLPROC, 1}},
                         {locals}));
  EXPECT_EQ(run_init(), "0 0 ");
  EXPECT_EQ(game().sp, 0);
}

TEST_P(Vm, PropertyReferenceOutlivingItsObjectDesignatesScratch) {
  // p.0 = p f, where f destroys its receiver before returning 42.
  gamefile::Method f = method(INT, {{O::THIS}, {O::DESTROY}, {O::INT, 42}, {O::RETFUNC}});
  load(game_with_methods(local(0) + std::vector<Ins>{{O::REFPROPERTY, 0}} + local(0) +
                             std::vector<Ins>{{O::CALLFUNC, 1}, {O::ASSIGN}} +
                             print_int({{O::INT, 0}, {O::OBJECT}, {O::REFPROPERTY, 2}, {O::DEREF}}) +
                             print_int(local(0) + std::vector<Ins>{{O::EXISTS}}),
                         {f}));
  EXPECT_EQ(run_init(), "42 0 ");
}

TEST_P(Vm, ExitUnwindsEveryActivation) {
  // init calls a, a calls b, b calls c, c exits; nothing after any of the calls runs.
  auto caller = [](int callee) {
    return method(VOID, std::vector<Ins>{{O::INT, 7}, {O::THIS}, {O::CALLPROC, callee}, {O::PRINTINT}}, {}, {INT});
  };
  gamefile::Method c = method(VOID, {{O::INT, 5}, {O::EXIT}, {O::INT, 4}, {O::PRINTSTR}});
  load(game_with_methods(local(0) + std::vector<Ins>{{O::CALLPROC, 1}, {O::INT, 4}, {O::PRINTSTR}},
                         {caller(2), caller(3), c}));
  zero_globals(game());
  game().scratch = make_int(9);  // what an ended game's result is
  EXPECT_EQ(run_method(game(), 0, game().code().initmethod, nullptr), make_int(9));
  EXPECT_TRUE(game().gameover);
  EXPECT_EQ(captured(), "");
  // init's local, then per level its receiver, local and temporary, then c's 5.
  EXPECT_EQ(game().sp, 1 + 1 + 3 + 3 + 1);
}

TEST_P(Vm, AMethodStartedAfterTheEndRunsUntilACallReturns) {
  // init prints, calls an empty method, prints again; with gameover already set, the second
  // print never happens, and the stack keeps init's local and the call's receiver.
  load(game_with_methods(std::vector<Ins>{{O::INT, 4}, {O::PRINTSTR}} + local(0) +
                             std::vector<Ins>{{O::CALLPROC, 1}, {O::INT, 5}, {O::PRINTSTR}},
                         {method(VOID, {})}));
  game().gameover = true;
  game().scratch = make_int(9);
  EXPECT_EQ(run_method(game(), 0, game().code().initmethod, nullptr), make_int(9));
  game().console.putc(' ');
  EXPECT_EQ(captured(), "ok");
  EXPECT_EQ(game().sp, 2);
}

TEST_P(Vm, QuitAsksAndEndsOnlyOnYes) {
  load(game_with_init({{O::QUIT}, {O::INT, 0}, {O::PRINTINT}, {O::QUIT}, {O::INT, 1}, {O::PRINTINT}}));
  char input[] = "n\nmaybe\nY\n";
  std::FILE* in = fmemopen(input, std::strlen(input), "r");
  game().console.set_input(in);
  run_method(game(), 0, game().code().initmethod, nullptr);
  game().console.set_input(nullptr);
  std::fclose(in);
  // The pending 0 joins the next question's first word.
  EXPECT_EQ(captured(), "Are you sure? (Y/N)0Are you sure? (Y/N)Are you sure? (Y/N)");
  EXPECT_TRUE(game().gameover);
}

// The stack holds 1024 cells, and every nested activation holds at least its receiver. The
// init method links count objects (creation order is the chain); rec runs on each in turn and
// calls leaf, which has no code, on the last: count + 2 activations in all.
gamefile::GameFile nested_calls(int count) {
  gamefile::GameFile g = base_game();
  std::vector<Ins> init = {
      {O::REFGLOBALVAR, 1}, {O::DEREF}, {O::INT, count}, {O::LT}, {O::JF, 10},
      {O::REFGLOBALVAR, 2}, {O::CREATE, 0}, {O::ASSIGN},
      {O::REFGLOBALVAR, 1}, {O::REFGLOBALVAR, 1}, {O::DEREF}, {O::INT, 1}, {O::ADD}, {O::ASSIGN},
      {O::JMP, -15},
      {O::INT, 1}, {O::OBJECT}, {O::CALLPROC, 1}, {O::INT, 5}, {O::PRINTSTR}};
  g.methods[0].code = instructions(init);
  g.methods.push_back(method(VOID, {{O::THIS}, {O::NEXT}, {O::EXISTS}, {O::JF, 4}, {O::THIS}, {O::NEXT},
                                    {O::CALLPROC, 1}, {O::JMP, 2}, {O::THIS}, {O::CALLPROC, 2}}));
  g.methods.push_back(method(VOID, {}));
  return g;
}

TEST_P(Vm, ThousandTwentyFourNestedActivations) {
  load(nested_calls(1022));
  EXPECT_EQ(run_init(), "done");
  EXPECT_EQ(game().sp, 0);
  expect_stack_overflow(nested_calls(1023));
}

TEST_P(Vm, LocalsMustFitOnTheStack) {
  // Called with its receiver in cell 0, so the callee's frame starts at cell 1.
  auto game = [](int nvars, bool with_code) {
    gamefile::GameFile g = base_game();
    g.methods[0].code = instructions({{O::CREATE, 0}, {O::CALLPROC, 1}, {O::INT, 5}, {O::PRINTSTR}});
    g.methods.push_back(method(VOID, with_code ? std::vector<Ins>{{O::JMP, 0}} : std::vector<Ins>{}, {},
                               std::vector<std::int16_t>(static_cast<std::size_t>(nvars), INT)));
    return g;
  };
  load(game(1023, false));
  EXPECT_EQ(run_init(), "done");
  expect_stack_overflow(game(1023, true));
  expect_stack_overflow(game(1024, false));
}

TEST_P(Vm, OverflowComesBeforeTheInstructionThatWouldMeetAFullStack) {
  // rec pushes INT "x " and prints it, then calls itself: at frame base b, the INT runs at
  // b and the PRINTSTR at b + 1. Frames start at 1, 2, 3, ...: frame 1022's PRINTSTR runs at
  // cell 1023, frame 1023's INT runs at 1023 and its PRINTSTR would meet 1024.
  gamefile::GameFile g = base_game();
  g.strings.push_back("x ");
  g.methods[0].code = instructions({{O::CREATE, 0}, {O::CALLPROC, 1}});
  g.methods.push_back(method(VOID, {{O::INT, 6}, {O::PRINTSTR}, {O::THIS}, {O::CALLPROC, 1}}));
  // The words printed are counted in the child, which reports them after the message.
  EXPECT_EXIT(
      {
        static const std::string* printed;
        printed = &load(g).out.text;
        set_fatal_cleanup([] {
          std::size_t words = 0;
          for (char ch : *printed) words += ch == 'x';
          std::fprintf(stderr, "%zu words\n", words);
        });
        run_init();
      },
      testing::ExitedWithCode(1), "^ERROR - Stack overflow\n1022 words\n$");
}

TEST_P(Vm, RunTimeErrors) {
  struct Error {
    const char* name;
    std::vector<Ins> code;
    const char* message;
  };
  const Error errors[] = {
      {"DIV by 0", {{O::INT, 1}, {O::INT, 0}, {O::DIV}, {O::PRINTINT}}, "^ERROR - Division by zero\n$"},
      {"MOD by 0", {{O::INT, 1}, {O::INT, 0}, {O::MOD}, {O::PRINTINT}}, "^ERROR - Division by zero\n$"},
      {"RANDOM of 0", {{O::INT, 0}, {O::RANDOM}, {O::PRINTINT}}, "^ERROR - Division by zero\n$"},
      {"DESTROY of null", {{O::INT, 0}, {O::OBJECT}, {O::DESTROY}}, "^ERROR - Nonexistent object\n$"},
      {"DESTROY of a destroyed object",
       set_local(0, {{O::CREATE, 0}}) + local(0) + std::vector<Ins>{{O::DESTROY}} + local(0) +
           std::vector<Ins>{{O::DESTROY}},
       "^ERROR - Nonexistent object\n$"},
      {"recursion without end", {{O::THIS}, {O::CALLPROC, 0}}, "^ERROR - Stack overflow\n$"},
  };
  for (const Error& e : errors) {
    SCOPED_TRACE(e.name);
    EXPECT_EXIT(
        {
          run_code(e.code, {OBJECT});
          std::exit(0);
        },
        testing::ExitedWithCode(1), e.message);
  }
}

}  // namespace

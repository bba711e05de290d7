#include "interpreter/checker.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "format/opcodes.h"
#include "interpreter/program.h"
#include "support/checked.h"

namespace umi {

void refuse_game(const char* format, ...) {
  char detail[256];
  std::va_list args;
  va_start(args, format);
  std::vsnprintf(detail, sizeof detail, format, args);
  va_end(args);
  fatal("ERROR - Damaged game file: %s", detail);
}

namespace {

// The analysis reads each row's stack effect: a row takes at most the two cells it names
// before a call's cells (each is taken by its own test), and leaves at most one cell, so that
// there are never more stack shapes than instructions.
constexpr bool stack_effects_fit() {
  for (const OpcodeInfo& row : opcode_table)
    if (row.stack.pops > row.stack.popped.size() || row.stack.pushes > 1) return false;
  return true;
}
static_assert(stack_effects_fit(), "a row takes at most two named cells and leaves at most one");

bool is_value_type(int code) { return code == INT || code == STR || code == OBJECT; }

// A selector is an int method without arguments: it is run on candidate objects with no
// argument cells, and its result is read as a number.
bool is_selector(const Program& program, int k) {
  if (k < 0 || k >= program.nmethods()) return false;
  const Method& m = program.methods[static_cast<std::size_t>(k)];
  return m.nargs == 0 && m.type == INT;
}

void check_tables(const Program& program) {
  const auto& globaltypes = program.globaltypes;
  for (int g = 0; g < program.nglobals(); ++g)
    if (!is_value_type(globaltypes[static_cast<std::size_t>(g)]))
      refuse_game("global %d has type code %d", g, globaltypes[static_cast<std::size_t>(g)]);
  if (globaltypes[0] != OBJECT) refuse_game("global 0 (player) is not an object");
  for (int p = 0; p < program.nprops(); ++p)
    if (!is_value_type(program.proptypes[static_cast<std::size_t>(p)]))
      refuse_game("property %d has type code %d", p, program.proptypes[static_cast<std::size_t>(p)]);
  // Typed words are found by binary search, so the words must be distinct and ascending.
  for (int w = 1; w < program.nvocab(); ++w)
    if (std::strcmp(program.vocab[static_cast<std::size_t>(w) - 1].c_str(), program.vocab[static_cast<std::size_t>(w)].c_str()) >= 0)
      refuse_game("vocabulary word %d is out of order", w);
  for (int c = 0; c < program.nclasses(); ++c) {
    const auto& phrases = program.classes[static_cast<std::size_t>(c)].phrases;
    for (std::size_t p = 0; p < phrases.size(); ++p)
      for (std::int16_t word : phrases[p])
        if (word < 0 || word >= program.nvocab())
          refuse_game("class %d, phrase %zu: word %d is not in the vocabulary", c, p, word);
  }
  const int init = program.initmethod;
  if (init < 0 || init >= program.nmethods()) refuse_game("init method %d does not exist", init);
  if (program.methods[static_cast<std::size_t>(init)].nargs != 0) refuse_game("the init method takes arguments");
  if (program.selectmethod != -1 && !is_selector(program, program.selectmethod))
    refuse_game("select_addressee method %d is not an int method without arguments", program.selectmethod);
}

void check_header(const Program& program, int k) {
  const Method& m = program.methods[static_cast<std::size_t>(k)];
  if (m.type < VOID || m.type > OBJECT) refuse_game("method %d has return type code %d", k, m.type);
  for (int a = 0; a < m.nargs; ++a) {
    auto at = static_cast<std::size_t>(a);
    if (!is_value_type(m.argtypes[at])) refuse_game("method %d, argument %d has type code %d", k, a, m.argtypes[at]);
    if (m.selectors[at] != -1 && !is_selector(program, m.selectors[at]))
      refuse_game("method %d, argument %d: selector %d is not an int method without arguments", k, a, m.selectors[at]);
  }
  for (int v = 0; v < m.nvars; ++v)
    if (!is_value_type(m.vartypes[static_cast<std::size_t>(v)]))
      refuse_game("method %d, local variable %d has type code %d", k, v, m.vartypes[static_cast<std::size_t>(v)]);
  for (std::size_t p = 0; p < m.verbs.size(); ++p)
    for (int entry : m.verbs[p]) {
      if (entry >= 0 && entry >= program.nvocab())
        refuse_game("method %d, pattern %zu: word %d is not in the vocabulary", k, p, entry);
      if (entry < 0 && ~entry >= m.nargs)
        refuse_game("method %d, pattern %zu: argument %d does not exist", k, p, ~entry);
    }
  if (m.message != -1 && (m.message < 0 || m.message >= program.nstrings()))
    refuse_game("method %d: message %d is not in the string table", k, m.message);
  if (m.ncode > max_method_code) refuse_game("method %d has %d instructions", k, m.ncode);
}

// What an operand of the kind names, as a refusal calls it, and how many of them there are;
// null for the kinds whose every value is sound (none, constant) and for jumps, whose range
// depends on the instruction's place.
struct OperandRange {
  const char* what;
  int count;
};

OperandRange operand_range(const Program& program, const Method& m, Operand kind) {
  switch (kind) {
    case Operand::local: return {"local variable", m.nvars};
    case Operand::argument: return {"argument", m.nargs};
    case Operand::global: return {"global", program.nglobals()};
    case Operand::property: return {"property", program.nprops()};
    case Operand::method: return {"method", program.nmethods()};
    case Operand::klass: return {"class", program.nclasses()};
    case Operand::none:
    case Operand::jump:
    case Operand::constant: break;
  }
  return {nullptr, 0};
}

void check_operands(const Program& program, int k) {
  const Method& m = program.methods[static_cast<std::size_t>(k)];
  for (int i = 0; i < m.ncode; ++i) {
    int opcode = m.opcode(i), operand = m.operand(i);
    const OpcodeInfo* row = find_opcode(opcode);
    if (row == nullptr) refuse_game("method %d, instruction %d: unknown opcode %d", k, i, opcode);
    if (row->operand == Operand::jump) {
      if (i + 1 + operand < 0 || i + 1 + operand > m.ncode)
        refuse_game("method %d, instruction %d: jump to %d is outside the method", k, i, i + 1 + operand);
      continue;
    }
    const OperandRange range = operand_range(program, m, row->operand);
    if (range.what != nullptr && (operand < 0 || operand >= range.count))
      refuse_game("method %d, instruction %d: %s %d does not exist", k, i, range.what, operand);
  }
}

// The abstract stack of the analysis: the cells above the locals, each a value or a reference.
// Every stack shape is one node of a tree rooted at the locals (node 0), a node's children
// being the shapes one cell deeper, made once and shared: two shapes are the same exactly when
// they are the same node, so that where paths meet, one comparison of the recorded state
// settles it, and the whole analysis takes time linear in the length of the code.
struct StackNode {
  int below;     // the node under this one; -1 for the root
  int above[2];  // the node with one more value ([0]) or reference ([1]) on top; -1 until made
  bool ref;      // whether the top cell is a reference
};

struct StackState {
  int depth = -1;  // cells above bp, locals included; -1 while the instruction is unreached
  int top = 0;     // the node of the stack's shape
};

class StackCheck {
 public:
  StackCheck(const Program& program, int k)
      : program_(program), k_(k), m_(program.methods[static_cast<std::size_t>(k)]), ncode_(m_.ncode),
        states_(static_cast<std::size_t>(ncode_)) {
    // An instruction pushes at most one cell, so there are never more nodes than instructions
    // and the root.
    nodes_.reserve(static_cast<std::size_t>(ncode_) + 1);
    nodes_.push_back({-1, {-1, -1}, false});
  }

  // Follows every path from the first instruction; returns the largest depth before any
  // reachable instruction.
  int run() {
    if (ncode_ == 0) return m_.nvars;
    int maxdepth = m_.nvars;
    reach(0, StackState{m_.nvars, 0});
    while (!work_.empty()) {
      int i = work_.back();
      work_.pop_back();
      StackState s = states_[static_cast<std::size_t>(i)];
      if (s.depth > maxdepth) maxdepth = s.depth;
      step(i, s);
    }
    return maxdepth;
  }

 private:
  [[noreturn]] void fail(int i, const char* what) { refuse_game("method %d, instruction %d: %s", k_, i, what); }

  StackNode& node(int n) { return nodes_[static_cast<std::size_t>(n)]; }

  void push(StackState& s, bool ref) {
    int above = node(s.top).above[ref];
    if (above < 0) {
      above = static_cast<int>(nodes_.size());
      nodes_.push_back({s.top, {-1, -1}, ref});
      node(s.top).above[ref] = above;
    }
    s.top = above;
    ++s.depth;
  }

  void pop(int i, StackState& s, bool ref) {
    if (s.depth <= m_.nvars) fail(i, "takes more values than the stack holds");
    if (node(s.top).ref != ref) fail(i, ref ? "needs a variable reference" : "takes a variable reference as a value");
    s.top = node(s.top).below;
    --s.depth;
  }

  // The depth follows from the node; it is compared too, as the cheaper test.
  static bool same(StackState a, StackState b) { return a.depth == b.depth && a.top == b.top; }

  // Continues a path at instruction j (ncode: the end of the method) with state s.
  void reach(int j, StackState s, int from = -1) {
    if (j == ncode_) {
      if (s.depth != m_.nvars) fail(from, "leaves values on the stack at the end of the method");
      return;
    }
    StackState& recorded = states_[static_cast<std::size_t>(j)];
    if (recorded.depth < 0) {
      recorded = s;
      work_.push_back(j);
    } else if (!same(recorded, s)) {
      refuse_game("method %d, instruction %d: the stack differs where paths meet", k_, j);
    }
  }

  // Applies instruction i's row to the state before it: the cells it takes, top first, then a
  // call's arguments and receiver, then the cell it leaves; then follows where control goes.
  // The method's operands are checked already: the opcode has a row, a call's method exists.
  void step(int i, StackState s) {
    const OpcodeInfo& row = opcode_table[static_cast<std::size_t>(m_.opcode(i))];
    const StackEffect& effect = row.stack;
    if (effect.pops > 0) pop(i, s, effect.popped[0] == Slot::reference);
    if (effect.pops > 1) pop(i, s, effect.popped[1] == Slot::reference);
    if (effect.call) {
      const int cells = program_.methods[static_cast<std::size_t>(m_.operand(i))].nargs + 1;
      for (int c = 0; c < cells; ++c) pop(i, s, false);
    }
    if (effect.pushes != 0) push(s, effect.pushed == Slot::reference);
    if (row.ends_method()) {
      if (row.flow == Flow::returns && s.depth != m_.nvars) fail(i, "returns with values left on the stack");
      return;  // after EXIT the game ends: whatever is on the stack stays
    }
    // A branch records its target before the instruction after it: the work list being last
    // in, first out, the path that does not jump is followed first.
    if (row.jumps()) reach(i + 1 + m_.operand(i), s, i);
    if (row.flow != Flow::jump) reach(i + 1, s, i);
  }

  const Program& program_;
  int k_;
  const Method& m_;
  int ncode_;
  std::vector<StackState> states_;
  std::vector<StackNode> nodes_;
  std::vector<int> work_;
};

}  // namespace

void check_program(Program& program) {
  check_tables(program);
  for (int k = 0; k < program.nmethods(); ++k) check_header(program, k);
  for (int k = 0; k < program.nmethods(); ++k) {
    check_operands(program, k);
    program.methods[static_cast<std::size_t>(k)].maxdepth = StackCheck(program, k).run();
  }
}

}  // namespace umi

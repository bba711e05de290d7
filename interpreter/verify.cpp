#include "interpreter/verify.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "format/opcodes.h"
#include "interpreter/model.h"
#include "interpreter/vmcode.h"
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

constexpr int max_code = 16383;

bool is_value_type(int code) { return code == INT || code == STR || code == OBJECT; }

// A selector is an int method without arguments: it is run on candidate objects with no
// argument cells, and its result is read as a number.
bool is_selector(int k) { return k >= 0 && k < nmethods && methods[k].nargs == 0 && methods[k].type == INT; }

void check_tables() {
  for (int g = 0; g < nglobals; ++g)
    if (!is_value_type(globaltypes[g])) refuse_game("global %d has type code %d", g, globaltypes[g]);
  if (globaltypes[0] != OBJECT) refuse_game("global 0 (player) is not an object");
  for (int p = 0; p < nprops; ++p)
    if (!is_value_type(proptypes[p])) refuse_game("property %d has type code %d", p, proptypes[p]);
  // Typed words are found by binary search, so the words must be distinct and ascending.
  for (int w = 1; w < nvocab; ++w)
    if (std::strcmp(vocab[w - 1], vocab[w]) >= 0) refuse_game("vocabulary word %d is out of order", w);
  for (int c = 0; c < nclasses; ++c)
    for (int p = 0; p < classes[c].nphrases; ++p) {
      const Phrase& phrase = classes[c].phrases[p];
      for (int w = 0; w < phrase.nwords; ++w)
        if (phrase.words[w] < 0 || phrase.words[w] >= nvocab)
          refuse_game("class %d, phrase %d: word %d is not in the vocabulary", c, p, phrase.words[w]);
    }
  if (initmethod < 0 || initmethod >= nmethods) refuse_game("init method %d does not exist", initmethod);
  if (methods[initmethod].nargs != 0) refuse_game("the init method takes arguments");
  if (selectmethod != -1 && !is_selector(selectmethod))
    refuse_game("select_addressee method %d is not an int method without arguments", selectmethod);
}

void check_header(int k) {
  const Method& m = methods[k];
  if (m.type < VOID || m.type > OBJECT) refuse_game("method %d has return type code %d", k, m.type);
  for (int a = 0; a < m.nargs; ++a) {
    if (!is_value_type(m.argtypes[a])) refuse_game("method %d, argument %d has type code %d", k, a, m.argtypes[a]);
    if (m.selectors[a] != -1 && !is_selector(m.selectors[a]))
      refuse_game("method %d, argument %d: selector %d is not an int method without arguments", k, a, m.selectors[a]);
  }
  for (int v = 0; v < m.nvars; ++v)
    if (!is_value_type(m.vartypes[v])) refuse_game("method %d, local variable %d has type code %d", k, v, m.vartypes[v]);
  for (int p = 0; p < m.nverbs; ++p)
    for (int w = 0; w < m.verbs[p].nwords; ++w) {
      int entry = m.verbs[p].words[w];
      if (entry >= 0 && entry >= nvocab)
        refuse_game("method %d, pattern %d: word %d is not in the vocabulary", k, p, entry);
      if (entry < 0 && ~entry >= m.nargs)
        refuse_game("method %d, pattern %d: argument %d does not exist", k, p, ~entry);
    }
  if (m.message != -1 && (m.message < 0 || m.message >= nstrings))
    refuse_game("method %d: message %d is not in the string table", k, m.message);
  if (m.ncode > max_code) refuse_game("method %d has %d instructions", k, m.ncode);
}

int opcode_at(const Method& m, int i) { return static_cast<std::uint16_t>(m.code[2 * i]); }
int operand_at(const Method& m, int i) { return m.code[2 * i + 1]; }
bool is_jump(int opcode) { return opcode == vm_code(Op::JMP) || opcode == vm_code(Op::JF) || opcode == vm_code(Op::JT); }

void check_operands(int k) {
  const Method& m = methods[k];
  for (int i = 0; i < m.ncode; ++i) {
    int opcode = opcode_at(m, i), operand = operand_at(m, i);
    if (opcode >= nopcodes) refuse_game("method %d, instruction %d: unknown opcode %d", k, i, opcode);
    auto in_range = [&](int count, const char* what) {
      if (operand < 0 || operand >= count)
        refuse_game("method %d, instruction %d: %s %d does not exist", k, i, what, operand);
    };
    switch (static_cast<Op>(opcode)) {
      case Op::JMP:
      case Op::JF:
      case Op::JT:
        if (i + 1 + operand < 0 || i + 1 + operand > m.ncode)
          refuse_game("method %d, instruction %d: jump to %d is outside the method", k, i, i + 1 + operand);
        break;
      case Op::REFLOCALVAR: in_range(m.nvars, "local variable"); break;
      case Op::REFARG: in_range(m.nargs, "argument"); break;
      case Op::REFGLOBALVAR: in_range(nglobals, "global"); break;
      case Op::REFPROPERTY: in_range(nprops, "property"); break;
      case Op::CALLPROC:
      case Op::CALLFUNC: in_range(nmethods, "method"); break;
      case Op::CREATE:
      case Op::IS: in_range(nclasses, "class"); break;
      default: break;
    }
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
  explicit StackCheck(int k) : k_(k), m_(methods[k]), states_(static_cast<std::size_t>(m_.ncode)) {
    // An instruction pushes at most one cell, so there are never more nodes than instructions
    // and the root.
    nodes_.reserve(static_cast<std::size_t>(m_.ncode) + 1);
    nodes_.push_back({-1, {-1, -1}, false});
  }

  // Follows every path from the first instruction; returns the largest depth before any
  // reachable instruction.
  int run() {
    if (m_.ncode == 0) return m_.nvars;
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
    if (j == m_.ncode) {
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

  void step(int i, StackState s) {
    int operand = operand_at(m_, i);
    int next = i + 1;
    auto values = [&](int n) {
      for (int v = 0; v < n; ++v) pop(i, s, false);
    };
    switch (static_cast<Op>(opcode_at(m_, i))) {
      case Op::JMP:
        next = i + 1 + operand;
        break;
      case Op::JF:
      case Op::JT:
        values(1);
        reach(i + 1 + operand, s, i);
        break;
      case Op::INT:
      case Op::CREATE:
      case Op::THIS:
      case Op::LOAD:
        push(s, false);
        break;
      case Op::REFLOCALVAR:
      case Op::REFARG:
      case Op::REFGLOBALVAR:
        push(s, true);
        break;
      case Op::REFPROPERTY:
        values(1);
        push(s, true);
        break;
      case Op::DEREF:
        pop(i, s, true);
        push(s, false);
        break;
      case Op::ASSIGN:
        values(1);
        pop(i, s, true);
        break;
      case Op::CALLPROC:
      case Op::CALLFUNC:
        values(methods[operand].nargs + 1);
        if (static_cast<Op>(opcode_at(m_, i)) == Op::CALLFUNC) push(s, false);
        break;
      case Op::DESTROY:
      case Op::PRINTINT:
      case Op::PRINTSTR:
        values(1);
        break;
      case Op::EXIT:
        return;  // the game ends here; whatever is on the stack stays
      case Op::QUIT:
      case Op::SAVE:
        break;
      case Op::RETFUNC:
        values(1);
        [[fallthrough]];
      case Op::RETPROC:
        if (s.depth != m_.nvars) fail(i, "returns with values left on the stack");
        return;
      case Op::NOT:
      case Op::EXISTS:
      case Op::OBJECT:
      case Op::MINUS:
      case Op::RANDOM:
      case Op::IS:
      case Op::NEXT:
        values(1);
        push(s, false);
        break;
      default:  // the binary operators
        values(2);
        push(s, false);
        break;
    }
    reach(next, s, i);
  }

  int k_;
  const Method& m_;
  std::vector<StackState> states_;
  std::vector<StackNode> nodes_;
  std::vector<int> work_;
};

bool fusion = true;

// The comparisons in the order of their fused jumps (VM_JEQ + index), and each one's opposite.
int comparison_index(int opcode) {
  switch (static_cast<Op>(opcode)) {
    case Op::EQ: return 0;
    case Op::NE: return 1;
    case Op::GT: return 2;
    case Op::LT: return 3;
    case Op::GE: return 4;
    case Op::LE: return 5;
    default: return -1;
  }
}
constexpr int opposite_comparison[6] = {1, 0, 5, 4, 3, 2};

// INT c followed by one of these becomes the operator with c as operand (VM_ADDI + index).
int immediate_index(int opcode) {
  switch (static_cast<Op>(opcode)) {
    case Op::ADD: return 0;
    case Op::SUB: return 1;
    case Op::MUL: return 2;
    default: {
      int c = comparison_index(opcode);
      return c < 0 ? -1 : 3 + c;
    }
  }
}

// Builds the internal code. Each instruction keeps its meaning with an absolute jump target;
// where fusion is on, a run of instructions that the compiler emits together becomes one, if
// no jump lands inside the run (only on its first instruction). Every run's instructions
// before the last have no effect but on the stack, so that a stack overflow anywhere in the
// run, which the run's peak makes the machine report before it starts, is observed exactly as
// before. A JMP back to a fused test of a local whose exit is the instruction after the JMP
// (the closing jump of a while loop) becomes that test with the opposite condition.
void translate(Method& m) {
  const int ncode = m.ncode;
  std::vector<char> target(static_cast<std::size_t>(ncode) + 1);
  for (int i = 0; i < ncode; ++i)
    if (is_jump(opcode_at(m, i))) target[static_cast<std::size_t>(i + 1 + operand_at(m, i))] = 1;
  auto op = [&](int i) { return i < ncode ? opcode_at(m, i) : -1; };
  auto arg = [&](int i) { return operand_at(m, i); };
  // Whether instructions i to i + length - 1 exist and no jump lands after the first.
  auto run = [&](int i, int length) {
    if (!fusion || i + length > ncode) return false;
    for (int j = i + 1; j < i + length; ++j)
      if (target[static_cast<std::size_t>(j)]) return false;
    return true;
  };
  auto conditional = [&](int i) { return op(i) == vm_code(Op::JF) || op(i) == vm_code(Op::JT); };
  // The fused jump for comparison cmp followed by the JF or JT at instruction j.
  auto jump_code = [&](int base, int cmp, int j) {
    int c = op(j) == vm_code(Op::JF) ? opposite_comparison[cmp] : cmp;
    return static_cast<std::uint8_t>(base + c);
  };

  m.ops = static_cast<VmOp*>(checked_alloc((static_cast<std::size_t>(ncode) + 1) * sizeof(VmOp)));
  std::vector<int> at(static_cast<std::size_t>(ncode) + 1);
  std::vector<int> jumps;  // internal ops whose b is still an index into the file's code
  int n = 0;
  for (int i = 0; i < ncode;) {
    VmOp o{static_cast<std::uint8_t>(op(i)), 0, 0, arg(i), 0};
    int length = 1;
    int jump_at = is_jump(op(i)) ? i : -1;  // the original jump whose target o takes
    const Op first = static_cast<Op>(op(i));
    if (first == Op::REFLOCALVAR && run(i, 6) && op(i + 1) == vm_code(Op::REFLOCALVAR) &&
        op(i + 2) == vm_code(Op::DEREF) && op(i + 3) == vm_code(Op::INT) &&
        (op(i + 4) == vm_code(Op::ADD) || op(i + 4) == vm_code(Op::SUB)) && op(i + 5) == vm_code(Op::ASSIGN)) {
      int c = op(i + 4) == vm_code(Op::ADD) ? arg(i + 3) : -arg(i + 3);
      o = VmOp{VM_ADDLOCAL, 3, static_cast<std::int16_t>(arg(i)), arg(i + 1), c};
      length = 6;
    } else if (first == Op::REFLOCALVAR && run(i, 5) && op(i + 1) == vm_code(Op::DEREF) &&
               op(i + 2) == vm_code(Op::INT) && comparison_index(op(i + 3)) >= 0 && conditional(i + 4)) {
      o = VmOp{jump_code(VM_JEQL, comparison_index(op(i + 3)), i + 4), 2, static_cast<std::int16_t>(arg(i)), 0,
               arg(i + 2)};
      length = 5;
      jump_at = i + 4;
    } else if (first == Op::REFLOCALVAR && run(i, 3) && op(i + 1) == vm_code(Op::INT) &&
               op(i + 2) == vm_code(Op::ASSIGN)) {
      o = VmOp{VM_SETLOCALI, 2, static_cast<std::int16_t>(arg(i)), arg(i + 1), 0};
      length = 3;
    } else if (first == Op::INT && run(i, 3) && comparison_index(op(i + 1)) >= 0 && conditional(i + 2)) {
      o = VmOp{jump_code(VM_JEQI, comparison_index(op(i + 1)), i + 2), 1, 0, 0, arg(i)};
      length = 3;
      jump_at = i + 2;
    } else if (comparison_index(op(i)) >= 0 && run(i, 2) && conditional(i + 1)) {
      o = VmOp{jump_code(VM_JEQ, comparison_index(op(i)), i + 1), 0, 0, 0, 0};
      length = 2;
      jump_at = i + 1;
    } else if (first == Op::INT && run(i, 2) && immediate_index(op(i + 1)) >= 0) {
      o = VmOp{static_cast<std::uint8_t>(VM_ADDI + immediate_index(op(i + 1))), 1, 0, arg(i), 0};
      length = 2;
    } else if (run(i, 2) && op(i + 1) == vm_code(Op::DEREF)) {
      switch (first) {
        case Op::REFLOCALVAR: o = VmOp{VM_LOADLOCAL, 1, 0, arg(i), 0}; length = 2; break;
        case Op::REFARG: o = VmOp{VM_LOADARG, 1, 0, arg(i), 0}; length = 2; break;
        case Op::REFGLOBALVAR: o = VmOp{VM_LOADGLOBAL, 1, 0, arg(i), 0}; length = 2; break;
        case Op::REFPROPERTY: o = VmOp{VM_LOADPROP, 0, 0, arg(i), 0}; length = 2; break;
        default: break;
      }
    }
    if (jump_at >= 0) {
      o.b = jump_at + 1 + arg(jump_at);
      jumps.push_back(n);
    }
    for (int j = i; j < i + length; ++j) at[static_cast<std::size_t>(j)] = n;
    m.ops[n++] = o;
    i += length;
  }
  at[static_cast<std::size_t>(ncode)] = n;
  m.ops[n] = VmOp{VM_END, 0, 0, 0, 0};
  for (int j : jumps) m.ops[j].b = at[static_cast<std::size_t>(m.ops[j].b)];

  for (int p = 0; fusion && p < n; ++p) {
    if (m.ops[p].code != vm_code(Op::JMP)) continue;
    const VmOp& test = m.ops[m.ops[p].b];
    if (test.code >= VM_JEQL && test.code <= VM_JLEL && test.b == p + 1) {
      VmOp inverted = test;
      inverted.code = static_cast<std::uint8_t>(VM_JEQL + opposite_comparison[test.code - VM_JEQL]);
      inverted.b = m.ops[p].b + 1;
      m.ops[p] = inverted;
    }
  }
}

}  // namespace

void set_code_fusion(bool on) { fusion = on; }

void check_game() {
  check_tables();
  for (int k = 0; k < nmethods; ++k) check_header(k);
  for (int k = 0; k < nmethods; ++k) {
    check_operands(k);
    methods[k].maxdepth = StackCheck(k).run();
    translate(methods[k]);
  }
}

}  // namespace umi

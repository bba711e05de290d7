#include "interpreter/translator.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <span>
#include <vector>

#include "format/opcodes.h"
#include "interpreter/vmcode.h"

namespace umi {

namespace {

// Whether the file's opcode (checked already) jumps, as the instruction table says.
bool is_jump(int opcode) { return opcode_table[static_cast<std::size_t>(opcode)].jumps(); }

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

// The arithmetic operators in the order of the fused forms with a variable and a constant
// (VM_LADDI + index, VM_AADDI + index); DIV and MOD only by a constant other than 0.
int arithmetic_index(int opcode, int constant) {
  switch (static_cast<Op>(opcode)) {
    case Op::ADD: return 0;
    case Op::SUB: return 1;
    case Op::MUL: return 2;
    case Op::DIV: return constant != 0 ? 3 : -1;
    case Op::MOD: return constant != 0 ? 4 : -1;
    default: return -1;
  }
}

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


// Whether the instruction can stand inside the value of a fused assignment: it has no effect
// but on the stack and the objects (no call, no jump, no output, no question, no end).
bool straight(int opcode) {
  switch (static_cast<Op>(opcode)) {
    case Op::INT: case Op::OR: case Op::AND: case Op::NOT: case Op::REFLOCALVAR: case Op::REFARG:
    case Op::REFGLOBALVAR: case Op::REFPROPERTY: case Op::DEREF: case Op::CREATE: case Op::THIS:
    case Op::EXISTS: case Op::OBJECT: case Op::MINUS: case Op::ADD: case Op::SUB: case Op::MUL:
    case Op::DIV: case Op::MOD: case Op::EQ: case Op::NE: case Op::GT: case Op::LT: case Op::GE:
    case Op::LE: case Op::OEQ: case Op::ONE: case Op::RANDOM: case Op::IS: case Op::NEXT:
      return true;
    default:
      return false;
  }
}

// Whether an internal instruction jumps (its b is the distance to the target).
bool jumps_to(std::uint8_t code) {
  return (code < nopcodes && is_jump(code)) || (code >= VM_JEQ && code <= VM_INCJLE);
}

// Joins a fused assignment's store with the end of its value, the internal ops[first .. n),
// where they have a joint form. Returns the number of internal ops after the join (the joint
// op last), or -1 where nothing joins.
int merge_store(std::vector<VmOp>& ops, int first, int n, const VmOp& store) {
  auto peak = [](std::initializer_list<int> parts) { return static_cast<std::uint8_t>(std::max(parts)); };
  const int length = n - first;
  if (length < 1) return -1;
  VmOp& v = ops[static_cast<std::size_t>(first)];
  VmOp& last = ops[static_cast<std::size_t>(n - 1)];
  if (store.code == VM_STORELOCAL && length == 1 && v.code == VM_LOADLOCAL) {
    v = VmOp{VM_MOVELOCAL, peak({v.peak, 1 + store.peak}), store.a, v.b, 0};
    return first + 1;
  }
  if (store.code == VM_STORELOCAL && length == 1 && (v.code == VM_LOADLOCALPROP || v.code == VM_LOADLOCALPROPO)) {
    const std::uint8_t code = v.code == VM_LOADLOCALPROP ? VM_LOCALFROMPROP : VM_LOCALFROMPROPO;
    v = VmOp{code, peak({v.peak, 1 + store.peak}), store.a, v.b, v.a};
    return first + 1;
  }
  if (store.code == VM_STORELOCALPROP && length == 1 && v.code == VM_LOADLOCAL) {
    v = VmOp{VM_PROPFROMLOCAL, peak({v.peak, 1 + store.peak}), store.a, store.b, v.b};
    return first + 1;
  }
  if (store.code == VM_STORELOCAL && length == 2 && v.code == VM_LOADLOCAL && last.code == vm_code(Op::NEXT)) {
    v = VmOp{VM_LOCALNEXT, peak({v.peak, 1 + last.peak, 1 + store.peak}), store.a, v.b, 0};
    return first + 1;
  }
  if (store.code == VM_STORELOCAL && length == 2 && v.code == VM_LOADLOCAL &&
      (last.code == VM_ADDL || last.code == VM_SUBL || last.code == VM_MULL)) {
    const auto code = static_cast<std::uint8_t>(VM_ADDLL + (last.code - VM_ADDL));
    v = VmOp{code, peak({v.peak, 1 + last.peak, 1 + store.peak}), store.a, v.b, last.b};
    return first + 1;
  }
  if (store.code == VM_STORELOCAL &&
      (last.code == vm_code(Op::ADD) || last.code == vm_code(Op::SUB) || last.code == vm_code(Op::MUL))) {
    // The operator takes the store; the store starts one cell below the operator.
    last = VmOp{static_cast<std::uint8_t>(VM_ADDTOLOCAL + (last.code - vm_code(Op::ADD))),
                peak({last.peak, store.peak - 1}), store.a, 0, 0};
    return n;
  }
  return -1;
}


// Builds the internal code. Each instruction keeps its meaning, a jump's target counted in
// internal instructions; where fusion is on, a run of instructions that the compiler emits together becomes one, if
// no jump lands inside the run (only on its first instruction). Every run's instructions
// before the last have no effect but on the stack, so that a stack overflow anywhere in the
// run, which the run's peak makes the machine report before it starts, is observed exactly as
// before. A JMP back to a fused test of a local or an argument whose exit is the instruction
// after the JMP (the closing jump of a while loop) becomes that test with the opposite
// condition.
//
// An assignment to a local, an argument, a global or a property of a local's object or of this
// whose value is a straight expression is translated without its target: the value's
// instructions run one cell lower than in the file's code (the target's cell is not there), so
// each of them has its peak raised by one, and the ASSIGN becomes a store into the target.

// What translating a method needs beside it.
struct Scratch {
  std::vector<char> target;     // per instruction: a jump lands there
  std::vector<int> next_target; // per instruction: the first instruction after it where a jump lands
  std::vector<int> at;          // per instruction: the internal op it became part of
  std::vector<int> jumps;       // internal ops whose b is still an index into the file's code
  std::vector<char> landed;     // per internal op: a jump lands there
};

// The longest value of an assignment that the translation fuses without its target; longer
// values (rare) keep the target, so that the search for a value's end costs a bounded number
// of steps from each instruction.
constexpr int longest_fused_value = 256;

void translate_code(const Program& program, const Method& m, bool fusion, Scratch& scratch) {
  const std::span<const std::int16_t> proptypes = program.proptypes;
  const int ncode = m.ncode;
  const auto size = static_cast<std::size_t>(ncode) + 1;
  std::vector<char>& target = scratch.target;
  target.assign(size, 0);
  for (int i = 0; i < ncode; ++i)
    if (is_jump(m.opcode(i))) target[static_cast<std::size_t>(i + 1 + m.operand(i))] = 1;
  std::vector<int>& next_target = scratch.next_target;
  next_target.resize(size);
  next_target[static_cast<std::size_t>(ncode)] = ncode + 1;
  for (int i = ncode - 1; i >= 0; --i) {
    const auto after = static_cast<std::size_t>(i + 1);
    next_target[static_cast<std::size_t>(i)] = target[after] ? i + 1 : next_target[after];
  }
  auto op = [&](int i) { return i < ncode ? m.opcode(i) : -1; };
  auto arg = [&](int i) { return m.operand(i); };
  // The ASSIGN of a fused assignment being translated (its value lies before it), or -1.
  int store_at = -1;
  // Whether instructions i to i + length - 1 exist, no jump lands after the first, and the run
  // does not reach the ASSIGN of a fused assignment.
  auto run = [&](int i, int length) {
    if (!fusion || i + length > ncode) return false;
    if (store_at >= 0 && i < store_at && i + length > store_at) return false;
    return next_target[static_cast<std::size_t>(i)] >= i + length;
  };
  // For an assignment target that ends before instruction from: the ASSIGN that takes it,
  // when the instructions from there to the ASSIGN (at most longest_fused_value of them) leave
  // one value by straight instructions that never reach below it and no jump lands anywhere
  // from the target's second instruction on; else -1.
  auto assignment_of = [&](int i, int from) {
    if (!fusion) return -1;
    const int last = std::min({ncode - 1, from + longest_fused_value, next_target[static_cast<std::size_t>(i)] - 1});
    int depth = 0;
    for (int j = from; j <= last; ++j) {
      if (op(j) == vm_code(Op::ASSIGN)) return depth == 1 ? j : -1;
      if (!straight(op(j))) return -1;
      const StackEffect& effect = opcode_table[static_cast<std::size_t>(op(j))].stack;
      if (effect.pops > depth) return -1;
      depth += effect.pushes - effect.pops;
    }
    return -1;
  };
  auto object_property = [&](int p) {
    return p >= 0 && static_cast<std::size_t>(p) < proptypes.size() && proptypes[static_cast<std::size_t>(p)] == OBJECT;
  };
  auto conditional = [](int opcode) { return opcode == vm_code(Op::JF) || opcode == vm_code(Op::JT); };
  // The fused jump for comparison cmp followed by the JF or JT whose opcode is given.
  auto jump_code = [](int base, int cmp, int jump) {
    int c = jump == vm_code(Op::JF) ? opposite_comparison[cmp] : cmp;
    return static_cast<std::uint8_t>(base + c);
  };
  auto code = [](int base, int offset) { return static_cast<std::uint8_t>(base + offset); };

  m.ops.assign(size, VmOp{});
  std::vector<int>& at = scratch.at;
  at.assign(size, 0);
  std::vector<int>& jumps = scratch.jumps;
  jumps.clear();
  VmOp store{};            // the store that the ASSIGN at store_at becomes
  int value_start = 0;     // the internal op that starts that store's value
  int n = 0;
  for (int i = 0; i < ncode;) {
    // The opcodes of this instruction and the six after it (-1 past the end).
    int w[7];
    for (int k = 0; k < 7; ++k) w[k] = op(i + k);
    VmOp o{static_cast<std::uint8_t>(w[0]), 0, 0, arg(i), 0};
    int length = 1;
    int jump_at = is_jump(w[0]) ? i : -1;  // the original jump whose target o takes
    bool emit = true;
    const Op first = static_cast<Op>(w[0]);
    if (i == store_at) {
      o = store;
      store_at = -1;
      // A value of one load or one operator on two locals becomes one instruction with its
      // store, as does an ADD, SUB or MUL that ends a value stored into a local. No jump lands
      // inside the value, and the result takes the largest peak of its parts, each measured
      // from where the first part starts.
      if (int joined = merge_store(m.ops, value_start, n, o); joined >= 0) {
        n = joined;
        for (int j = i; j >= 0 && at[static_cast<std::size_t>(j)] >= n - 1; --j) at[static_cast<std::size_t>(j)] = n - 1;
        at[static_cast<std::size_t>(i)] = n - 1;
        ++i;
        continue;
      }
    } else if (first == Op::REFLOCALVAR && run(i, 6) && w[1] == vm_code(Op::REFLOCALVAR) &&
        w[2] == vm_code(Op::DEREF) && w[3] == vm_code(Op::INT) &&
        (w[4] == vm_code(Op::ADD) || w[4] == vm_code(Op::SUB)) && w[5] == vm_code(Op::ASSIGN)) {
      int c = w[4] == vm_code(Op::ADD) ? arg(i + 3) : -arg(i + 3);
      o = VmOp{VM_ADDLOCAL, 3, static_cast<std::int16_t>(arg(i)), arg(i + 1), c};
      length = 6;
    } else if ((first == Op::REFLOCALVAR || first == Op::REFARG) && run(i, 5) && w[1] == vm_code(Op::DEREF) &&
               w[2] == vm_code(Op::INT) && comparison_index(w[3]) >= 0 && conditional(w[4])) {
      o = VmOp{jump_code(first == Op::REFLOCALVAR ? VM_JEQL : VM_JEQA, comparison_index(w[3]), w[4]), 2,
               static_cast<std::int16_t>(arg(i)), 0, arg(i + 2)};
      length = 5;
      jump_at = i + 4;
    } else if (first == Op::REFLOCALVAR && run(i, 3) && w[1] == vm_code(Op::INT) &&
               w[2] == vm_code(Op::ASSIGN)) {
      o = VmOp{VM_SETLOCALI, 2, static_cast<std::int16_t>(arg(i)), arg(i + 1), 0};
      length = 3;
    } else if ((first == Op::REFLOCALVAR || first == Op::REFARG) && run(i, 3) && w[1] == vm_code(Op::DEREF) &&
               w[2] == vm_code(Op::RETFUNC)) {
      o = VmOp{first == Op::REFLOCALVAR ? VM_RETURNLOCAL : VM_RETURNARG, 1, static_cast<std::int16_t>(arg(i)), 0, 0};
      length = 3;
    } else if (first == Op::INT && run(i, 2) && w[1] == vm_code(Op::RETFUNC)) {
      o = VmOp{VM_RETURNINT, 1, 0, arg(i), 0};
      length = 2;
    } else if (store_at < 0 && (first == Op::REFLOCALVAR || first == Op::REFARG || first == Op::REFGLOBALVAR) &&
               (store_at = assignment_of(i, i + 1)) >= 0) {
      store = first == Op::REFLOCALVAR ? VmOp{VM_STORELOCAL, 1, static_cast<std::int16_t>(arg(i)), 0, 0}
              : first == Op::REFARG    ? VmOp{VM_STOREARG, 1, static_cast<std::int16_t>(arg(i)), 0, 0}
                                       : VmOp{VM_STOREGLOBAL, 1, 0, arg(i), 0};
      emit = false;
    } else if (store_at < 0 && first == Op::REFLOCALVAR && i + 3 <= ncode && w[1] == vm_code(Op::DEREF) &&
               w[2] == vm_code(Op::REFPROPERTY) && (store_at = assignment_of(i, i + 3)) >= 0) {
      store = VmOp{VM_STORELOCALPROP, 1, static_cast<std::int16_t>(arg(i)), arg(i + 2), 0};
      length = 3;
      emit = false;
    } else if (store_at < 0 && first == Op::THIS && i + 2 <= ncode && w[1] == vm_code(Op::REFPROPERTY) &&
               (store_at = assignment_of(i, i + 2)) >= 0) {
      store = VmOp{VM_STORETHISPROP, 1, 0, arg(i + 1), 0};
      length = 2;
      emit = false;
    } else if (first == Op::REFLOCALVAR && run(i, 4) && w[1] == vm_code(Op::DEREF) &&
               w[2] == vm_code(Op::REFPROPERTY) && w[3] == vm_code(Op::DEREF)) {
      o = VmOp{code(VM_LOADLOCALPROP, object_property(arg(i + 2))), 1, static_cast<std::int16_t>(arg(i)),
               arg(i + 2), 0};
      length = 4;
    } else if (first == Op::THIS && run(i, 3) && w[1] == vm_code(Op::REFPROPERTY) &&
               w[2] == vm_code(Op::DEREF)) {
      o = VmOp{code(VM_LOADTHISPROP, object_property(arg(i + 1))), 1, 0, arg(i + 1), 0};
      length = 3;
    } else if (first == Op::REFLOCALVAR && run(i, 4) && w[1] == vm_code(Op::DEREF) && w[2] == vm_code(Op::EXISTS) &&
               conditional(w[3])) {
      o = VmOp{w[3] == vm_code(Op::JT) ? VM_JEXISTSL : VM_JNEXISTSL, 1, static_cast<std::int16_t>(arg(i)), 0, 0};
      length = 4;
      jump_at = i + 3;
    } else if (first == Op::REFLOCALVAR && run(i, 7) && w[1] == vm_code(Op::DEREF) &&
               w[2] == vm_code(Op::INT) && arg(i + 2) != 0 && w[3] == vm_code(Op::MOD) &&
               w[4] == vm_code(Op::INT) && (w[5] == vm_code(Op::EQ) || w[5] == vm_code(Op::NE)) &&
               conditional(w[6])) {
      // Jump when the remainder equals k: EQ before JT, or NE before JF.
      bool on_equal = (w[5] == vm_code(Op::EQ)) == (w[6] == vm_code(Op::JT));
      std::int32_t packed = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(arg(i + 2))) << 16 |
                                                      static_cast<std::uint16_t>(arg(i + 4)));
      o = VmOp{on_equal ? VM_JMODEQ : VM_JMODNE, 2, static_cast<std::int16_t>(arg(i)), 0, packed};
      length = 7;
      jump_at = i + 6;
    } else if ((first == Op::REFLOCALVAR || first == Op::REFARG) && run(i, 4) && w[1] == vm_code(Op::DEREF) &&
               w[2] == vm_code(Op::INT) && arithmetic_index(w[3], arg(i + 2)) >= 0) {
      o = VmOp{code(first == Op::REFLOCALVAR ? VM_LADDI : VM_AADDI, arithmetic_index(w[3], arg(i + 2))), 2,
               static_cast<std::int16_t>(arg(i)), arg(i + 2), 0};
      length = 4;
    } else if ((first == Op::REFLOCALVAR || first == Op::REFARG) && run(i, 4) && w[1] == vm_code(Op::DEREF) &&
               arithmetic_index(w[2], 0) >= 0 && arithmetic_index(w[2], 0) <= 2 && w[3] == vm_code(Op::RETFUNC)) {
      o = VmOp{code(first == Op::REFLOCALVAR ? VM_ADDLRETURN : VM_ADDARETURN, arithmetic_index(w[2], 0)), 1, 0,
               arg(i), 0};
      length = 4;
    } else if ((first == Op::REFLOCALVAR || first == Op::REFARG) && run(i, 3) && w[1] == vm_code(Op::DEREF) &&
               arithmetic_index(w[2], 0) >= 0) {
      o = VmOp{code(first == Op::REFLOCALVAR ? VM_ADDL : VM_ADDA, arithmetic_index(w[2], 0)), 1, 0, arg(i), 0};
      length = 3;
    } else if (arithmetic_index(w[0], 0) >= 0 && arithmetic_index(w[0], 0) <= 2 && run(i, 2) &&
               (w[1] == vm_code(Op::ASSIGN) || w[1] == vm_code(Op::RETFUNC))) {
      const int base = w[1] == vm_code(Op::ASSIGN) ? VM_ADDASSIGN : VM_ADDRETURN;
      o = VmOp{code(base, arithmetic_index(w[0], 0)), 0, 0, 0, 0};
      length = 2;
    } else if (first == Op::REFLOCALVAR && run(i, 4) && w[1] == vm_code(Op::DEREF) &&
               w[2] == vm_code(Op::REFLOCALVAR) && w[3] == vm_code(Op::DEREF) &&
               arithmetic_index(w[4], 0) < 0) {
      // Two locals pushed, unless the second is the right operand of an operator that takes a
      // local as one.
      o = VmOp{VM_LOADLOCAL2, 2, static_cast<std::int16_t>(arg(i)), arg(i + 2), 0};
      length = 4;
    } else if (first == Op::CALLFUNC && run(i, 2) && w[1] == vm_code(Op::ASSIGN)) {
      o = VmOp{VM_CALLASSIGN, 0, 0, arg(i), 0};
      length = 2;
    } else if (first == Op::INT && run(i, 3) && comparison_index(w[1]) >= 0 && conditional(w[2])) {
      o = VmOp{jump_code(VM_JEQI, comparison_index(w[1]), w[2]), 1, 0, 0, arg(i)};
      length = 3;
      jump_at = i + 2;
    } else if (comparison_index(w[0]) >= 0 && run(i, 2) && conditional(w[1])) {
      o = VmOp{jump_code(VM_JEQ, comparison_index(w[0]), w[1]), 0, 0, 0, 0};
      length = 2;
      jump_at = i + 1;
    } else if (first == Op::INT && run(i, 2) && immediate_index(w[1]) >= 0) {
      o = VmOp{static_cast<std::uint8_t>(VM_ADDI + immediate_index(w[1])), 1, 0, arg(i), 0};
      length = 2;
    } else if (first == Op::INT && arg(i) != 0 && run(i, 2) &&
               (w[1] == vm_code(Op::DIV) || w[1] == vm_code(Op::MOD))) {
      o = VmOp{w[1] == vm_code(Op::DIV) ? VM_DIVI : VM_MODI, 1, 0, arg(i), 0};
      length = 2;
    } else if (run(i, 2) && w[1] == vm_code(Op::DEREF)) {
      switch (first) {
        case Op::REFLOCALVAR: o = VmOp{VM_LOADLOCAL, 1, 0, arg(i), 0}; length = 2; break;
        case Op::REFARG: o = VmOp{VM_LOADARG, 1, 0, arg(i), 0}; length = 2; break;
        case Op::REFGLOBALVAR: o = VmOp{VM_LOADGLOBAL, 1, 0, arg(i), 0}; length = 2; break;
        case Op::REFPROPERTY:
          o = VmOp{code(VM_LOADPROP, object_property(arg(i)) ? VM_LOADPROPO - VM_LOADPROP : 0), 0, 0, arg(i), 0};
          length = 2;
          break;
        default: break;
      }
    }
    if (!emit) {
      // The target of a fused assignment: nothing of it runs; its instructions stand for the
      // value's first.
      value_start = n;
      for (int j = i; j < i + length; ++j) at[static_cast<std::size_t>(j)] = n;
      i += length;
      continue;
    }
    // Inside the value of a fused assignment the stack stands one cell lower.
    if (store_at >= 0) ++o.peak;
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
    if (((test.code >= VM_JEQL && test.code <= VM_JLEA) || test.code == VM_JEXISTSL || test.code == VM_JNEXISTSL) &&
        test.b == p + 1) {
      VmOp inverted = test;
      if (test.code == VM_JEXISTSL || test.code == VM_JNEXISTSL) {
        inverted.code = test.code == VM_JEXISTSL ? VM_JNEXISTSL : VM_JEXISTSL;
      } else {
        const int base = test.code >= VM_JEQA ? VM_JEQA : VM_JEQL;
        inverted.code = static_cast<std::uint8_t>(base + opposite_comparison[test.code - base]);
      }
      inverted.b = m.ops[p].b + 1;
      m.ops[p] = inverted;
    }
  }

  // Stores into an OBJECT property take their own forms. A call carries the called method's
  // number of arguments in a, and in c whether it is the init method (which runs on any
  // receiver).
  for (int p = 0; p < n; ++p) {
    VmOp& o = m.ops[static_cast<std::size_t>(p)];
    if (o.code == vm_code(Op::CALLPROC) || o.code == vm_code(Op::CALLFUNC) || o.code == VM_CALLASSIGN) {
      o.a = program.methods[static_cast<std::size_t>(o.b)].nargs;
      o.c = o.b == program.initmethod ? 1 : 0;
      continue;
    }
    if (!object_property(o.b)) continue;
    if (o.code == VM_STORELOCALPROP) o.code = VM_STORELOCALPROPO;
    if (o.code == VM_STORETHISPROP) o.code = VM_STORETHISPROPO;
    if (o.code == VM_PROPFROMLOCAL) o.code = VM_PROPFROMLOCALO;
  }

  // An increment of a local just before the test of that local that closes a loop becomes one
  // with it, where no jump lands on the test; the test stays in place, passed over.
  std::vector<char>& landed = scratch.landed;
  landed.assign(static_cast<std::size_t>(n) + 1, 0);
  for (int p = 0; fusion && p < n; ++p) {
    const std::uint8_t c = m.ops[p].code;
    if (jumps_to(c)) landed[static_cast<std::size_t>(m.ops[p].b)] = 1;
  }
  for (int p = 1; fusion && p < n; ++p) {
    const VmOp& test = m.ops[p];
    const VmOp& increment = m.ops[p - 1];
    if (test.code < VM_JEQL || test.code > VM_JLEL || landed[static_cast<std::size_t>(p)] ||
        increment.code != VM_ADDLOCAL || increment.a != test.a || increment.b != test.a || increment.c < -32768 ||
        increment.c > 32767)
      continue;
    auto packed = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(increment.c)) << 16 |
                                            static_cast<std::uint16_t>(test.c));
    m.ops[p - 1] = VmOp{static_cast<std::uint8_t>(VM_INCJEQ + (test.code - VM_JEQL)),
                        std::max(increment.peak, test.peak), test.a, test.b, packed};
  }
  // Jumps are made relative to their own place and counted in bytes, so that a taken jump is
  // one addition.
  for (int p = 0; p < n; ++p)
    if (jumps_to(m.ops[static_cast<std::size_t>(p)].code))
      m.ops[static_cast<std::size_t>(p)].b = (m.ops[static_cast<std::size_t>(p)].b - p) * static_cast<int>(sizeof(VmOp));
  m.ops.resize(static_cast<std::size_t>(n) + 1);
}

}  // namespace

void prepare_translation(Program& program, bool fuse) {
  program.fuse = fuse;
  for (Method& m : program.methods) m.ops.assign(1, VmOp{VM_TRANSLATE, 0, 0, 0, 0});
}

void translate_method(const Program& program, const Method& m) {
  Scratch scratch;
  translate_code(program, m, program.fuse, scratch);
}

namespace {

// Which operands of an internal instruction mean something.
constexpr unsigned uses_a = 1, uses_b = 2, uses_c = 4, uses_target = 8;

unsigned uses(std::uint8_t code) {
  if (code < nopcodes) {
    if (is_jump(code)) return uses_target;
    return opcode_table[code].takes_operand() ? uses_b : 0;
  }
  if (code >= VM_LADDI && code <= VM_AMODI) return uses_a | uses_b;
  if ((code >= VM_LOADLOCAL && code <= VM_LOADPROPO) || code == VM_CALLASSIGN) return uses_b;
  if (code == VM_LOADLOCALPROP || code == VM_LOADLOCALPROPO || code == VM_STORELOCALPROP || code == VM_STORELOCALPROPO)
    return uses_a | uses_b;
  if (code == VM_LOADTHISPROP || code == VM_LOADTHISPROPO || code == VM_STOREGLOBAL || code == VM_STORETHISPROP ||
      code == VM_STORETHISPROPO)
    return uses_b;
  if (code == VM_STORELOCAL || code == VM_STOREARG || (code >= VM_ADDTOLOCAL && code <= VM_MULTOLOCAL) ||
      code == VM_RETURNLOCAL || code == VM_RETURNARG)
    return uses_a;
  if (code == VM_RETURNINT || (code >= VM_ADDLRETURN && code <= VM_MULARETURN)) return uses_b;
  if (code == VM_MOVELOCAL || code == VM_LOADLOCAL2 || code == VM_LOCALNEXT) return uses_a | uses_b;
  if (code >= VM_LOCALFROMPROP && code <= VM_MULLL) return uses_a | uses_b | uses_c;
  if (code >= VM_JEQ && code <= VM_JLE) return uses_target;
  if (code >= VM_JEQI && code <= VM_JLEI) return uses_c | uses_target;
  if (code == VM_JEXISTSL || code == VM_JNEXISTSL) return uses_a | uses_target;
  if (code >= VM_JEQL && code <= VM_INCJLE) return uses_a | uses_c | uses_target;
  if (code == VM_ADDLOCAL) return uses_a | uses_b | uses_c;
  if (code == VM_SETLOCALI) return uses_a | uses_b;
  return 0;  // END
}

}  // namespace

std::string list_ops(const Program& program, int method) {
  const Method& m = program.methods[static_cast<std::size_t>(method)];
  if (m.ops.size() == 1 && m.ops[0].code == VM_TRANSLATE) translate_method(program, m);
  std::string out;
  char line[96];
  for (std::size_t p = 0; p < m.ops.size(); ++p) {
    const VmOp& o = m.ops[p];
    unsigned u = o.code < VM_NCODES ? uses(o.code) : 0;
    const char* name = o.code < VM_NCODES ? vm_code_check::names[o.code] : "?";
    int length = std::snprintf(line, sizeof line, "%zu %s", p, name);
    auto add = [&](const char* format, long value) {
      length += std::snprintf(line + length, sizeof line - static_cast<std::size_t>(length), format, value);
    };
    if (u & uses_a) add(" a=%ld", o.a);
    if (u & uses_b) add(" b=%ld", o.b);
    if ((u & uses_c) && o.code >= VM_JMODEQ && o.code <= VM_INCJLE) {
      // Two 16-bit constants in one operand.
      add(" c=%ld", o.c >> 16);
      add(":%ld", static_cast<std::int16_t>(o.c));
    } else if (u & uses_c) {
      add(" c=%ld", o.c);
    }
    if (u & uses_target) add(" -> %ld", static_cast<long>(p) + o.b / static_cast<long>(sizeof(VmOp)));
    if (o.peak != 0) add(" peak=%ld", o.peak);
    out.append(line, static_cast<std::size_t>(length));
    out += '\n';
  }
  return out;
}

}  // namespace umi

#include "interpreter/vm.h"

#include <cstdint>

#include "interpreter/game.h"
#include "interpreter/save.h"
#include "interpreter/translator.h"
#include "interpreter/vmcode.h"
#include "support/checked.h"

namespace umi {

// Variable references exist only on the evaluation stack. A reference to a cell that never moves
// (a global, a local or argument on the stack, a command argument, scratch) is the cell's
// address; those are 8-byte aligned, so bit 0 is clear. A reference to a property is
// (handle << 32) | (property << 1) | 1, and is resolved when it is used: if the object has been
// destroyed in between, or a restore has replaced it, the reference designates scratch, as a
// property of null does.

namespace {

Cell ref_to(Cell* cell) { return reinterpret_cast<std::uintptr_t>(cell); }

Cell prop_ref(Cell object, int property) {
  return static_cast<Cell>(static_cast<std::uint32_t>(object)) << 32 | static_cast<Cell>(property) << 1 | 1;
}

// OBJECT property cells. Destroying an object (or freeing all of them for a restore or a new
// game) clears no cell: instead a cell that holds a handle whose object has gone since it was
// stored reads as null, as if the destruction had cleared every property that held it. A handle
// whose object was already gone when it was stored (kept in a local, say) was never one that a
// destruction cleared, so it keeps its bits: the cell marks it with this bit, above the 32 bits
// of a value. Values that were never handles (generation 0, only stored through scratch) are
// kept as they are.
constexpr Cell stored_stale = Cell{1} << 40;

bool names_object(Cell value) { return (static_cast<std::uint32_t>(value) >> 16) != 0; }

// What an OBJECT property cell reads as.
Cell live_or_null(const ObjectStore& objects, Cell value) {
  if ((value & stored_stale) != 0) return value & ~stored_stale;
  return !names_object(value) || objects.exists(value) ? value : 0;
}

// What an OBJECT property cell is given to hold the value.
Cell object_cell(const ObjectStore& objects, Cell value) {
  return names_object(value) && !objects.exists(value) ? value | stored_stale : value;
}

// Stores the value into property p of the object that handle names (an OBJECT property when
// object_type), or into scratch, which keeps whatever it is given.
void store_property(Game& g, Cell handle, std::uint32_t p, bool object_type, Cell value) {
  std::uint32_t slot = g.objects.slot_of(handle);
  if (slot == 0) {
    g.scratch = value;
  } else {
    g.objects.props(slot)[p] = object_type ? object_cell(g.objects, value) : value;
  }
}

// Stores the value through a variable reference.
void assign(Game& g, Cell ref, Cell value) {
  if ((ref & 1) == 0) {
    *reinterpret_cast<Cell*>(static_cast<std::uintptr_t>(ref)) = value;
    return;
  }
  std::uint32_t p = static_cast<std::uint32_t>(ref) >> 1;
  store_property(g, ref >> 32, p, g.program->proptypes[p] == OBJECT, value);
}

// The value a reference designates, for reading.
Cell read(Game& g, Cell ref) {
  if ((ref & 1) == 0) return *reinterpret_cast<Cell*>(static_cast<std::uintptr_t>(ref));
  std::uint32_t slot = g.objects.slot_of(ref >> 32);
  if (slot == 0) return g.scratch;
  std::uint32_t property = static_cast<std::uint32_t>(ref) >> 1;
  Cell value = g.objects.props(slot)[property];
  return g.program->proptypes[property] == OBJECT ? live_or_null(g.objects, value) : value;
}

Cell truth(bool b) { return b ? 1 : 0; }

[[noreturn]] void stack_overflow() { fatal("ERROR - Stack overflow"); }
[[noreturn]] void division_by_zero() { fatal("ERROR - Division by zero"); }

}  // namespace

Cell run_method(Game& g, Cell receiver, int k, Cell* args) {
  // Two dispatch tables: the plain one, and one that first checks for a stack overflow. An
  // activation uses the checked one only when its method's largest depth, which the load-time
  // checks recorded, would not fit above its frame base.
#define UMVIR_FAST_ENTRY(name) &&op_##name,
#define UMVIR_CHECKED_ENTRY(name) &&check,
  static const void* const fast[] = {UMVIR_VM_CODES(UMVIR_FAST_ENTRY)};
  static const void* const checked[] = {UMVIR_VM_CODES(UMVIR_CHECKED_ENTRY)};
#undef UMVIR_FAST_ENTRY
#undef UMVIR_CHECKED_ENTRY
  static_assert(sizeof fast / sizeof fast[0] == VM_NCODES);

  ObjectStore& objects = g.objects;
  const Method* const methods = g.program->methods.data();
  const int initmethod = g.program->initmethod;
  Cell* const stack = g.stack.data();

  if (k != initmethod && !objects.exists(receiver)) return g.scratch;
  // The frames of the calls this run makes, from the start of the game's table: a run never
  // starts while another runs (the machine calls out only to the console, save and restore,
  // which run no method).
  Frame* const frames = g.frames.data();
  Frame* fp = frames;  // the next free frame
  const Method* m = &methods[k];
  Cell* s = stack + g.sp;  // the next free cell
  Cell* const end = stack + STACK_CELLS;
  Cell* bp;
  Cell* ap = args;
  Cell self = receiver;
  const VmOp* pc;
  const void* const* table;
  Cell value;
  // The property cells of the object that a fused property access last reached, kept until
  // anything may move or free them: a creation (the tables may grow), a destruction or a
  // restore, in whichever method of the run it happens.
  Cell cached_handle = 0;
  Cell* cached_cells = nullptr;
  // The receiver of the last call made, known to be live until the same events: a run of
  // calls to one object checks its handle once. No cell holds all ones, so that means none.
  constexpr Cell no_receiver = ~Cell{0};
  Cell live_receiver = no_receiver;
  // Only the end of the run sets gameover, so whether the game had ended before the run began
  // is all a return needs to know.
  const bool ended_before = g.gameover;
  auto cached_property = [&](Cell handle, int p) -> Cell* {
    if (handle != cached_handle || cached_cells == nullptr) {
      std::uint32_t slot = objects.slot_of(handle);
      if (slot == 0) return &g.scratch;
      cached_handle = handle;
      cached_cells = objects.props(slot);
    }
    return cached_cells + p;
  };
  // An OBJECT property's value, as live_or_null reads it; scratch (a property of null) is read
  // as it is.
  auto object_property = [&](Cell handle, int p) -> Cell {
    const Cell* cell = cached_property(handle, p);
    return cell == &g.scratch ? g.scratch : live_or_null(objects, *cell);
  };
#define FORGET_CACHED_OBJECT() (cached_cells = nullptr, live_receiver = no_receiver)

#define DISPATCH() goto* table[pc->code]
// A jump's operand is its distance in bytes, so the taken path is one load and one addition.
#ifndef UMVIR_STEP_BUDGET
#define JUMP() (pc = reinterpret_cast<const VmOp*>(reinterpret_cast<const char*>(pc) + pc->b))
#define SPEND_STEP()
#else
// The fuzzing build spends a step at every backward jump and every method entry: the only ways
// a run can go on without end, and the same count whether the code is fused or not.
#define SPEND_STEP() \
  if (--g.steps_left < 0) end_program(STEP_BUDGET_SPENT)
#define JUMP()                                                               \
  do {                                                                       \
    if (pc->b <= 0) SPEND_STEP();                                            \
    pc = reinterpret_cast<const VmOp*>(reinterpret_cast<const char*>(pc) + pc->b); \
  } while (0)
#endif
// A conditional jump over one instruction (`if c x = y`, the commonest shape) steps by a
// constant: the processor predicts the test of the distance, so the next instruction's operands
// do not wait for the distance to be loaded. The empty asm keeps the compiler from folding the
// two ways into the one addition.
#define TAKE_JUMP()                                        \
  do {                                                     \
    if (pc->b == static_cast<std::int32_t>(2 * sizeof(VmOp))) { \
      pc += 2;                                             \
      asm("" : "+r"(pc));                                  \
      DISPATCH();                                          \
    }                                                      \
    JUMP();                                                \
    DISPATCH();                                            \
  } while (0)
#define NEXT() \
  do {         \
    ++pc;      \
    DISPATCH(); \
  } while (0)
#define CHECK_BALANCED() \
  if (s != bp + m->nvars) report_assertion("sp == bp+m->nvars", "umi", __LINE__)

enter:
  SPEND_STEP();
  bp = s;
  {
    const int nvars = m->nvars;
    if (nvars > end - bp) stack_overflow();
    for (int i = 0; i < nvars; ++i) *s++ = 0;
  }
  pc = m->ops.data();
  table = end - bp > m->maxdepth ? fast : checked;
  DISPATCH();

check:
  // Falling off the end is not an instruction, nor is the translation of a method about to
  // run, so neither is ever an overflow.
  if (pc->code != VM_END && pc->code != VM_TRANSLATE && end - s <= pc->peak) stack_overflow();
  goto* fast[pc->code];

op_JMP:
  JUMP();
  DISPATCH();
op_JF:
  if (int_of(*--s) == 0) {
    TAKE_JUMP();
  }
  NEXT();
op_JT:
  if (int_of(*--s) != 0) {
    TAKE_JUMP();
  }
  NEXT();
op_INT:
  *s++ = make_int(pc->b);
  NEXT();
op_OR:
  --s;
  s[-1] = truth(int_of(s[-1]) != 0 || int_of(s[0]) != 0);
  NEXT();
op_AND:
  --s;
  s[-1] = truth(int_of(s[-1]) != 0 && int_of(s[0]) != 0);
  NEXT();
op_NOT:
  s[-1] = truth(int_of(s[-1]) == 0);
  NEXT();
op_REFLOCALVAR:
  *s++ = ref_to(bp + pc->b);
  NEXT();
op_REFARG:
  *s++ = ref_to(ap + pc->b);
  NEXT();
op_REFGLOBALVAR:
  *s++ = ref_to(g.globals.data() + pc->b);
  NEXT();
op_REFPROPERTY:
  s[-1] = prop_ref(s[-1], pc->b);
  NEXT();
op_DEREF:
  s[-1] = read(g, s[-1]);
  NEXT();
op_CALLPROC:
op_CALLFUNC:
op_CALLASSIGN: {
  Cell* receiver_cell = s - pc->a - 1;
  if (pc->c == 0 && *receiver_cell != live_receiver && !objects.exists(*receiver_cell)) {
    // Nothing runs; the call yields scratch.
    if (ended_before) goto ended;
    s = receiver_cell;
    if (pc->code == vm_code(Op::CALLFUNC)) *s++ = g.scratch;
    if (pc->code == VM_CALLASSIGN) {
      --s;
      assign(g, *s, g.scratch);
    }
    NEXT();
  }
  if (fp == frames + MAX_FRAMES) stack_overflow();
  *fp++ = Frame{pc + 1, m, bp, ap, self, table};
  m = &methods[pc->b];
  self = *receiver_cell;
  if (pc->c == 0) live_receiver = self;
  ap = receiver_cell + 1;
  goto enter;
}
op_ASSIGN:
  s -= 2;
  assign(g, s[0], s[1]);
  NEXT();
op_DESTROY:
  FORGET_CACHED_OBJECT();
  destroy_object(g, *--s);
  NEXT();
op_CREATE:
  FORGET_CACHED_OBJECT();
  *s++ = objects.create(pc->b);
  NEXT();
op_EXIT:
  goto ended;
op_QUIT:
  g.sp = static_cast<int>(s - stack);
  if (g.console.ask_yes_no("Are you sure? (Y/N) ")) goto ended;
  NEXT();
op_THIS:
  *s++ = self;
  NEXT();
op_RETPROC:
  CHECK_BALANCED();
  value = g.scratch;
  goto leave;
op_RETFUNC:
  value = *--s;
  CHECK_BALANCED();
  goto leave;
op_RETURNLOCAL:
  value = bp[pc->a];
  CHECK_BALANCED();
  goto leave;
op_RETURNARG:
  value = ap[pc->a];
  CHECK_BALANCED();
  goto leave;
op_RETURNINT:
  value = make_int(pc->b);
  CHECK_BALANCED();
  goto leave;
op_EXISTS:
  s[-1] = truth(objects.exists(s[-1]));
  NEXT();
op_OBJECT:
  s[-1] = objects.nth(int_of(s[-1]));
  NEXT();
op_PRINTINT:
  g.console.putnum(int_of(*--s));
  NEXT();
op_PRINTSTR: {
  // An index outside the table (only reachable through scratch) prints nothing.
  int index = static_cast<std::uint16_t>(*--s);
  if (index < g.program->nstrings()) g.console.puts(g.program->strings[static_cast<std::size_t>(index)], g.program->string_words.of(static_cast<std::size_t>(index)));
  NEXT();
}
op_SAVE:
  g.sp = static_cast<int>(s - stack);
  save_position(g);
  NEXT();
op_LOAD: {
  FORGET_CACHED_OBJECT();
  g.sp = static_cast<int>(s - stack);
  int restored = restore_position(g);
  *s++ = make_int(restored);
  NEXT();
}
op_MINUS:
  s[-1] = make_int(-int_of(s[-1]));
  NEXT();
op_ADD:
  --s;
  s[-1] = make_int(int_of(s[-1]) + int_of(s[0]));
  NEXT();
op_SUB:
  --s;
  s[-1] = make_int(int_of(s[-1]) - int_of(s[0]));
  NEXT();
op_MUL:
  --s;
  s[-1] = make_int(int_of(s[-1]) * int_of(s[0]));
  NEXT();
op_DIV: {
  // In int, -32768 / -1 is 32768, whose low 16 bits are -32768 again; -32768 % -1 is 0.
  int b = int_of(*--s);
  if (b == 0) division_by_zero();
  s[-1] = make_int(int_of(s[-1]) / b);
  NEXT();
}
op_MOD: {
  int b = int_of(*--s);
  if (b == 0) division_by_zero();
  s[-1] = make_int(int_of(s[-1]) % b);
  NEXT();
}
op_EQ:
  --s;
  s[-1] = truth(int_of(s[-1]) == int_of(s[0]));
  NEXT();
op_NE:
  --s;
  s[-1] = truth(int_of(s[-1]) != int_of(s[0]));
  NEXT();
op_GT:
  --s;
  s[-1] = truth(int_of(s[-1]) > int_of(s[0]));
  NEXT();
op_LT:
  --s;
  s[-1] = truth(int_of(s[-1]) < int_of(s[0]));
  NEXT();
op_GE:
  --s;
  s[-1] = truth(int_of(s[-1]) >= int_of(s[0]));
  NEXT();
op_LE:
  --s;
  s[-1] = truth(int_of(s[-1]) <= int_of(s[0]));
  NEXT();
op_OEQ:
  --s;
  s[-1] = truth(objects.slot_of(s[-1]) == objects.slot_of(s[0]));
  NEXT();
op_ONE:
  --s;
  s[-1] = truth(objects.slot_of(s[-1]) != objects.slot_of(s[0]));
  NEXT();
op_RANDOM: {
  int n = int_of(s[-1]);
  if (n == 0) division_by_zero();
  s[-1] = make_int(g.random.draw() % n);
  NEXT();
}
op_IS: {
  std::uint32_t slot = objects.slot_of(s[-1]);
  s[-1] = truth(slot != 0 && objects.class_of(slot) == pc->b);
  NEXT();
}
op_NEXT:
  s[-1] = objects.next_object(s[-1]);
  NEXT();
op_LOADLOCAL:
  *s++ = bp[pc->b];
  NEXT();
op_LOADARG:
  *s++ = ap[pc->b];
  NEXT();
op_LOADGLOBAL:
  *s++ = g.globals[static_cast<std::size_t>(pc->b)];
  NEXT();
op_LOADPROP: {
  std::uint32_t slot = objects.slot_of(s[-1]);
  s[-1] = slot != 0 ? objects.props(slot)[pc->b] : g.scratch;
  NEXT();
}
op_LOADPROPO:
  s[-1] = object_property(s[-1], pc->b);
  NEXT();
op_LOADLOCALPROP:
  *s++ = *cached_property(bp[pc->a], pc->b);
  NEXT();
op_LOADLOCALPROPO:
  *s++ = object_property(bp[pc->a], pc->b);
  NEXT();
op_LOADTHISPROP:
  *s++ = *cached_property(self, pc->b);
  NEXT();
op_LOADTHISPROPO:
  *s++ = object_property(self, pc->b);
  NEXT();
op_STORELOCAL:
  bp[pc->a] = *--s;
  NEXT();
op_STOREARG:
  ap[pc->a] = *--s;
  NEXT();
op_STOREGLOBAL:
  g.globals[static_cast<std::size_t>(pc->b)] = *--s;
  NEXT();
op_STORELOCALPROP:
  --s;
  *cached_property(bp[pc->a], pc->b) = *s;
  NEXT();
op_STORETHISPROP:
  --s;
  *cached_property(self, pc->b) = *s;
  NEXT();
op_STORELOCALPROPO:
  --s;
  store_property(g, bp[pc->a], static_cast<std::uint32_t>(pc->b), true, *s);
  NEXT();
op_STORETHISPROPO:
  --s;
  store_property(g, self, static_cast<std::uint32_t>(pc->b), true, *s);
  NEXT();
#define VARIABLE_AND_CONSTANT(name, variables, expression) \
  op_##name: {                                        \
    int v = int_of(variables[pc->a]);                 \
    int c = pc->b;                                    \
    *s++ = make_int(expression);                      \
    NEXT();                                           \
  }
  VARIABLE_AND_CONSTANT(LADDI, bp, v + c)
  VARIABLE_AND_CONSTANT(LSUBI, bp, v - c)
  VARIABLE_AND_CONSTANT(LMULI, bp, v * c)
  VARIABLE_AND_CONSTANT(LDIVI, bp, v / c)
  VARIABLE_AND_CONSTANT(LMODI, bp, v % c)
  VARIABLE_AND_CONSTANT(AADDI, ap, v + c)
  VARIABLE_AND_CONSTANT(ASUBI, ap, v - c)
  VARIABLE_AND_CONSTANT(AMULI, ap, v * c)
  VARIABLE_AND_CONSTANT(ADIVI, ap, v / c)
  VARIABLE_AND_CONSTANT(AMODI, ap, v % c)
#undef VARIABLE_AND_CONSTANT
#define VARIABLE_OPERAND(name, variables, op)                  \
  op_##name:                                                  \
  s[-1] = make_int(int_of(s[-1]) op int_of(variables[pc->b])); \
  NEXT();                                                     \
  op_##name##RETURN:                                          \
  value = make_int(int_of(*--s) op int_of(variables[pc->b])); \
  CHECK_BALANCED();                                           \
  goto leave;
  VARIABLE_OPERAND(ADDL, bp, +)
  VARIABLE_OPERAND(SUBL, bp, -)
  VARIABLE_OPERAND(MULL, bp, *)
  VARIABLE_OPERAND(ADDA, ap, +)
  VARIABLE_OPERAND(SUBA, ap, -)
  VARIABLE_OPERAND(MULA, ap, *)
#undef VARIABLE_OPERAND
op_LOADLOCAL2:
  s[0] = bp[pc->a];
  s[1] = bp[pc->b];
  s += 2;
  NEXT();
#define OPERATOR_ASSIGN(name, op)                                 \
  op_##name##ASSIGN:                                              \
  s -= 3;                                                         \
  assign(g, s[0], make_int(int_of(s[1]) op int_of(s[2])));        \
  NEXT();                                                         \
  op_##name##RETURN:                                              \
  s -= 2;                                                         \
  value = make_int(int_of(s[0]) op int_of(s[1]));                 \
  CHECK_BALANCED();                                               \
  goto leave;
  OPERATOR_ASSIGN(ADD, +)
  OPERATOR_ASSIGN(SUB, -)
  OPERATOR_ASSIGN(MUL, *)
#undef OPERATOR_ASSIGN
op_MOVELOCAL:
  bp[pc->a] = bp[pc->b];
  NEXT();
op_LOCALNEXT:
  bp[pc->a] = objects.next_object(bp[pc->b]);
  NEXT();
op_LOCALFROMPROP:
  bp[pc->a] = *cached_property(bp[pc->c], pc->b);
  NEXT();
op_LOCALFROMPROPO:
  bp[pc->a] = object_property(bp[pc->c], pc->b);
  NEXT();
op_PROPFROMLOCAL:
  *cached_property(bp[pc->a], pc->b) = bp[pc->c];
  NEXT();
op_PROPFROMLOCALO:
  store_property(g, bp[pc->a], static_cast<std::uint32_t>(pc->b), true, bp[pc->c]);
  NEXT();
op_ADDLL:
  bp[pc->a] = make_int(int_of(bp[pc->b]) + int_of(bp[pc->c]));
  NEXT();
op_SUBLL:
  bp[pc->a] = make_int(int_of(bp[pc->b]) - int_of(bp[pc->c]));
  NEXT();
op_MULLL:
  bp[pc->a] = make_int(int_of(bp[pc->b]) * int_of(bp[pc->c]));
  NEXT();
op_ADDTOLOCAL:
  s -= 2;
  bp[pc->a] = make_int(int_of(s[0]) + int_of(s[1]));
  NEXT();
op_SUBTOLOCAL:
  s -= 2;
  bp[pc->a] = make_int(int_of(s[0]) - int_of(s[1]));
  NEXT();
op_MULTOLOCAL:
  s -= 2;
  bp[pc->a] = make_int(int_of(s[0]) * int_of(s[1]));
  NEXT();
op_DIVI:
  s[-1] = make_int(int_of(s[-1]) / pc->b);
  NEXT();
op_MODI:
  s[-1] = make_int(int_of(s[-1]) % pc->b);
  NEXT();
#define IMMEDIATE(name, expression) \
  op_##name: {                     \
    int a = int_of(s[-1]);         \
    int c = pc->b;                 \
    s[-1] = expression;            \
    NEXT();                        \
  }
  IMMEDIATE(ADDI, make_int(a + c))
  IMMEDIATE(SUBI, make_int(a - c))
  IMMEDIATE(MULI, make_int(a * c))
  IMMEDIATE(EQI, truth(a == c))
  IMMEDIATE(NEI, truth(a != c))
  IMMEDIATE(GTI, truth(a > c))
  IMMEDIATE(LTI, truth(a < c))
  IMMEDIATE(GEI, truth(a >= c))
  IMMEDIATE(LEI, truth(a <= c))
#undef IMMEDIATE
#define JUMP_IF(condition) \
  if (condition) TAKE_JUMP(); \
  NEXT();
#define COMPARE_JUMPS(name, op)                  \
  op_J##name:                                    \
  s -= 2;                                        \
  JUMP_IF(int_of(s[0]) op int_of(s[1]))          \
  op_J##name##I:                                 \
  --s;                                           \
  JUMP_IF(int_of(s[0]) op pc->c)                 \
  op_J##name##L:                                 \
  JUMP_IF(int_of(bp[pc->a]) op pc->c)            \
  op_J##name##A:                                 \
  JUMP_IF(int_of(ap[pc->a]) op pc->c)
  COMPARE_JUMPS(EQ, ==)
  COMPARE_JUMPS(NE, !=)
  COMPARE_JUMPS(GT, >)
  COMPARE_JUMPS(LT, <)
  COMPARE_JUMPS(GE, >=)
  COMPARE_JUMPS(LE, <=)
#undef COMPARE_JUMPS
#define INCREMENT_JUMP(name, op)                   \
  op_INCJ##name: {                                 \
    int v = int_of(bp[pc->a]) + (pc->c >> 16);     \
    bp[pc->a] = make_int(v);                       \
    if (int_of(bp[pc->a]) op static_cast<std::int16_t>(pc->c)) { \
      JUMP();                  \
      DISPATCH();                                  \
    }                                              \
    pc += 2;                                       \
    DISPATCH();                                    \
  }
  INCREMENT_JUMP(EQ, ==)
  INCREMENT_JUMP(NE, !=)
  INCREMENT_JUMP(GT, >)
  INCREMENT_JUMP(LT, <)
  INCREMENT_JUMP(GE, >=)
  INCREMENT_JUMP(LE, <=)
#undef INCREMENT_JUMP
#undef JUMP_IF
op_JEXISTSL:
  if (objects.exists(bp[pc->a])) {
    TAKE_JUMP();
  }
  NEXT();
op_JNEXISTSL:
  if (!objects.exists(bp[pc->a])) {
    TAKE_JUMP();
  }
  NEXT();
op_JMODEQ:
  if ((int_of(bp[pc->a]) % (pc->c >> 16)) == static_cast<std::int16_t>(pc->c)) {
    TAKE_JUMP();
  }
  NEXT();
op_JMODNE:
  if ((int_of(bp[pc->a]) % (pc->c >> 16)) != static_cast<std::int16_t>(pc->c)) {
    TAKE_JUMP();
  }
  NEXT();
op_ADDLOCAL:
  bp[pc->a] = make_int(int_of(bp[pc->b]) + pc->c);
  NEXT();
op_SETLOCALI:
  bp[pc->a] = make_int(pc->b);
  NEXT();
op_TRANSLATE:
  // The method's first run: its code is made now, and the run starts on it.
  translate_method(*g.program, *m);
  pc = m->ops.data();
  DISPATCH();
op_END:
  CHECK_BALANCED();
  value = g.scratch;
  goto leave;

leave:
  // A normal return: drop the locals; back in the caller, drop its receiver and arguments
  // unless the game has ended meanwhile.
  s = bp;
  if (fp == frames) {
    g.sp = static_cast<int>(s - stack);
    return value;
  }
  {
    const Frame& f = *--fp;
    int nargs = m->nargs;
    m = f.m;
    pc = f.pc;
    bp = f.bp;
    ap = f.args;
    self = f.self;
    table = f.table;
    if (ended_before) goto ended;
    s -= nargs + 1;
    if (pc[-1].code == vm_code(Op::CALLFUNC)) {
      *s++ = value;
    } else if (pc[-1].code == VM_CALLASSIGN) {
      --s;
      assign(g, *s, value);
    }
    DISPATCH();
  }

ended:
  // EXIT, a confirmed QUIT, or a call that returned into an ended game: every activation of
  // this run is abandoned at once, its cells left on the stack.
  g.gameover = true;
  g.sp = static_cast<int>(s - stack);
  return g.scratch;

#undef FORGET_CACHED_OBJECT
#undef DISPATCH
#undef NEXT
#undef CHECK_BALANCED
}

}  // namespace umi

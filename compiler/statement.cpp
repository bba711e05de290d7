// The statement compiler.
//
//   statement = "{" { statement } "}"
//             | "print" expression | "return" [expression] | "destroy" expression
//             | "exit" | "quit" | "save" | "break" | "continue"
//             | "if" expression statement [ "else" statement ]
//             | "while" expression statement
//             | "do" statement "while" expression
//             | expression [ "=" expression ]
//
// Jump operands come from the instruction counts of the parts. break and continue are emitted
// as placeholders (opcodes 45 and 46, operand -1) and become JMPs when their innermost loop is
// complete; placeholders left outside every loop are reported by the writer.
#include "compiler/code.h"

#include <vector>

#include "compiler/diagnostics.h"
#include "compiler/lexer.h"
#include "compiler/nesting.h"

namespace {

constexpr int int_type = static_cast<int>(Type::INT);
constexpr int str_type = static_cast<int>(Type::STR);

// Positions of the placeholders not yet bound to a loop, innermost last. A loop binds those
// emitted since its body began, so each placeholder is rewritten once: compiling stays linear
// however deeply loops nest.
std::vector<int> pending_placeholders;

// Turns the placeholders emitted since mark into JMPs to the loop's exit or continue point.
void bind_placeholders(MethodRecord& method, std::size_t mark, int exit_position, int continue_position) {
  for (std::size_t i = mark; i < pending_placeholders.size(); ++i) {
    int position = pending_placeholders[i];
    Instruction& instruction = method.code[static_cast<std::size_t>(position)];
    int target = instruction.opcode == BREAK_PLACEHOLDER ? exit_position : continue_position;
    instruction.opcode = static_cast<std::uint16_t>(Op::JMP);
    instruction.operand = static_cast<std::int16_t>(target - position - 1);
  }
  pending_placeholders.resize(mark);
}

int print_statement(MethodRecord& method) {
  int count = expression(method);
  int type = pop();
  if (type == int_type) {
    emit(method, Op::PRINTINT);
  } else if (type == str_type) {
    emit(method, Op::PRINTSTR);
  } else {
    compile_error("Can only print int or string expression");
    return count;
  }
  return count + 1;
}

int return_statement(MethodRecord& method) {
  if (method.type == static_cast<int>(Type::VOID)) {
    emit(method, Op::RETPROC);
    return 1;
  }
  int count = expression(method);
  if (pop() != method.type) compile_error("Return value of wrong type");
  emit(method, Op::RETFUNC);
  return count + 1;
}

// Ends a statement: a value left on the type stack is reported (and stays there, so that every
// enclosing statement reports it again).
void end_statement() {
  if (type_depth() != 0) compile_error("Expression outside statement");
}

// The JMPs at the ends of the then-branches of the `if` chains being compiled, innermost
// chain last; each jumps to the end of its whole chain.
std::vector<int> pending_chain_jumps;

// "if" expression statement [ "else" statement ], with "if" consumed. An `else if` chain is
// compiled link by link in one loop: each link's JMP skips the rest of the chain, and the
// links' nested if statements all end where the chain ends.
int if_statement(MethodRecord& method) {
  int start = static_cast<int>(method.code.size());
  std::size_t mark = pending_chain_jumps.size();
  int nested_ifs = 0;
  for (;;) {
    expression(method);
    int jf = emit(method, Op::JF);
    require_int();
    int then_count = statement(method);
    if (!is_keyword(K_ELSE)) {
      set_operand(method, jf, then_count);
      break;
    }
    next_token();
    pending_chain_jumps.push_back(emit(method, Op::JMP));
    set_operand(method, jf, then_count + 1);
    if (!is_keyword(K_IF)) {
      statement(method);
      break;
    }
    next_token();
    ++nested_ifs;
  }
  int end = static_cast<int>(method.code.size());
  for (std::size_t i = mark; i < pending_chain_jumps.size(); ++i)
    set_operand(method, pending_chain_jumps[i], end - pending_chain_jumps[i] - 1);
  pending_chain_jumps.resize(mark);
  for (int i = 0; i < nested_ifs; ++i) end_statement();
  return end - start;
}

int while_statement(MethodRecord& method) {
  int start = static_cast<int>(method.code.size());
  int condition = expression(method);
  int jf = emit(method, Op::JF);
  require_int();
  std::size_t mark = pending_placeholders.size();
  int body = statement(method);
  int closing = emit(method, Op::JMP, -(condition + body + 2));
  set_operand(method, jf, body + 1);
  UMC_CHECK(closing == start + condition + 1 + body);
  bind_placeholders(method, mark, closing + 1, closing);
  return condition + body + 2;
}

int do_statement(MethodRecord& method) {
  int start = static_cast<int>(method.code.size());
  std::size_t mark = pending_placeholders.size();
  int body = statement(method);
  expect_keyword(K_WHILE);
  int condition = expression(method);
  int closing = emit(method, Op::JT, -(body + condition + 1));
  require_int();
  UMC_CHECK(closing == start + body + condition);
  bind_placeholders(method, mark, closing + 1, start + body);
  return body + condition + 1;
}

int assignment_or_expression(MethodRecord& method) {
  int count = expression(method);
  if (token != '=') return count;
  int left = pop();
  if ((left & REFERENCE_FLAG) == 0) compile_error("Can only assign to variable or property");
  next_token();
  int right_count = expression(method);
  if (pop() != (left & 0xFF)) compile_error("Different types in assignment");
  emit(method, Op::ASSIGN);
  return count + right_count + 1;
}

int placeholder(MethodRecord& method, Op opcode) {
  pending_placeholders.push_back(emit(method, opcode, -1));
  return 1;
}

int keyword_statement(MethodRecord& method, Keyword keyword) {
  switch (keyword) {
    case K_PRINT: return print_statement(method);
    case K_RETURN: return return_statement(method);
    case K_DESTROY: {
      int count = expression(method);
      require_object();
      emit(method, Op::DESTROY);
      return count + 1;
    }
    case K_EXIT: emit(method, Op::EXIT); return 1;
    case K_QUIT: emit(method, Op::QUIT); return 1;
    case K_SAVE: emit(method, Op::SAVE); return 1;
    case K_BREAK: return placeholder(method, static_cast<Op>(BREAK_PLACEHOLDER));
    case K_CONTINUE: return placeholder(method, static_cast<Op>(CONTINUE_PLACEHOLDER));
    case K_IF: return if_statement(method);
    case K_WHILE: return while_statement(method);
    case K_DO: return do_statement(method);
    default: UMC_CHECK(false); return 0;
  }
}

bool statement_keyword(const Name* name, Keyword& keyword) {
  static constexpr Keyword statement_keywords[] = {K_PRINT, K_RETURN, K_DESTROY, K_EXIT, K_QUIT, K_SAVE,
                                                   K_BREAK, K_CONTINUE, K_IF, K_WHILE, K_DO};
  for (Keyword k : statement_keywords) {
    if (name == keywords[k]) {
      keyword = k;
      return true;
    }
  }
  return false;
}

// simple_statement = every form of statement above but a block
int simple_statement(MethodRecord& method) {
  int start = static_cast<int>(method.code.size());
  int count;
  Keyword keyword;
  if (token != T_IDENT) {
    compile_fatal("Statement expected");
  } else if (statement_keyword(tokval.name, keyword)) {
    next_token();
    count = keyword_statement(method, keyword);
  } else {
    count = assignment_or_expression(method);
  }
  UMC_CHECK(count == static_cast<int>(method.code.size()) - start);
  end_statement();
  return count;
}

}  // namespace

void start_method_code() { pending_placeholders.clear(); }

// statement = "{" { statement } "}" | simple_statement
// Blocks produce no code of their own, so blocks nested directly in blocks are followed with a
// counter of open blocks instead of by recursion: their depth costs no stack. Each closing
// brace ends a statement, as each simple statement does.
int statement(MethodRecord& method) {
  check_stack();
  int start = static_cast<int>(method.code.size());
  std::size_t open_blocks = 0;
  do {
    if (token == '{') {
      next_token();
      ++open_blocks;
    } else if (open_blocks > 0 && token == '}') {
      next_token();
      --open_blocks;
      end_statement();
    } else {
      simple_statement(method);
    }
  } while (open_blocks > 0);
  return static_cast<int>(method.code.size()) - start;
}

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
// as placeholders (BREAK_PLACEHOLDER and CONTINUE_PLACEHOLDER, operand -1) and become JMPs when
// their innermost loop is complete; placeholders left outside every loop are reported by the
// writer. A loop binds the placeholders emitted since its body began, so each is rewritten
// once: compiling stays linear however deeply loops nest.
#include "compiler/code.h"

#include "compiler/nesting.h"

namespace {

constexpr int int_type = static_cast<int>(Type::INT);
constexpr int str_type = static_cast<int>(Type::STR);

// Turns the placeholders emitted since mark into JMPs to the loop's exit or continue point.
void bind_placeholders(Compiler& c, MethodRecord& method, std::size_t mark, int exit_position, int continue_position) {
  std::vector<int>& placeholders = c.code.pending_placeholders;
  for (std::size_t i = mark; i < placeholders.size(); ++i) {
    int position = placeholders[i];
    int target = method.code->opcode_at(position) == BREAK_PLACEHOLDER ? exit_position : continue_position;
    method.code->rewrite(position, static_cast<unsigned>(Op::JMP), target - position - 1);
  }
  placeholders.resize(mark);
}

// "print" expression, with "print" consumed: an INT or STR value.
int print_statement(Compiler& c, MethodRecord& method) {
  int count = expression(c, method);
  int type = pop(c);
  if (type == int_type) {
    emit(method, Op::PRINTINT);
  } else if (type == str_type) {
    emit(method, Op::PRINTSTR);
  } else {
    c.error("Can only print int or string expression");
    return count;
  }
  return count + 1;
}

// "return" [expression], with "return" consumed: the value only in a method with a result type.
int return_statement(Compiler& c, MethodRecord& method) {
  if (method.type == static_cast<int>(Type::VOID)) {
    emit(method, Op::RETPROC);
    return 1;
  }
  int count = expression(c, method);
  if (pop(c) != method.type) c.error("Return value of wrong type");
  emit(method, Op::RETFUNC);
  return count + 1;
}

// Ends a statement: a value left on the type stack is reported (and stays there, so that every
// enclosing statement reports it again).
void end_statement(Compiler& c) {
  if (c.code.depth != 0) c.error("Expression outside statement");
}

// "if" expression statement [ "else" statement ], with "if" consumed. An `else if` chain is
// compiled link by link in one loop: each link's JMP skips the rest of the chain, and the
// links' nested if statements all end where the chain ends.
int if_statement(Compiler& c, MethodRecord& method) {
  std::vector<int>& chain_jumps = c.nesting.pending_chain_jumps;
  int start = method.code->size();
  std::size_t mark = chain_jumps.size();
  int nested_ifs = 0;
  for (;;) {
    expression(c, method);
    int jf = emit(method, Op::JF);
    require_int(c);
    int then_count = statement(c, method);
    if (!c.is_keyword(K_ELSE)) {
      set_jump_distance(method, jf, then_count);
      break;
    }
    c.next_token();
    chain_jumps.push_back(emit(method, Op::JMP));
    set_jump_distance(method, jf, then_count + 1);
    if (!c.is_keyword(K_IF)) {
      statement(c, method);
      break;
    }
    c.next_token();
    ++nested_ifs;
  }
  int end = method.code->size();
  for (std::size_t i = mark; i < chain_jumps.size(); ++i) set_jump_distance(method, chain_jumps[i], end - chain_jumps[i] - 1);
  chain_jumps.resize(mark);
  for (int i = 0; i < nested_ifs; ++i) end_statement(c);
  return end - start;
}

// "while" expression statement, with "while" consumed.
int while_statement(Compiler& c, MethodRecord& method) {
  int start = method.code->size();
  int condition = expression(c, method);
  int jf = emit(method, Op::JF);
  require_int(c);
  std::size_t mark = c.code.pending_placeholders.size();
  int body = statement(c, method);
  int closing = emit(method, Op::JMP, -(condition + body + 2));
  set_jump_distance(method, jf, body + 1);
  UMC_CHECK(closing == start + condition + 1 + body);
  bind_placeholders(c, method, mark, closing + 1, closing);
  return condition + body + 2;
}

// "do" statement "while" expression, with "do" consumed.
int do_statement(Compiler& c, MethodRecord& method) {
  int start = method.code->size();
  std::size_t mark = c.code.pending_placeholders.size();
  int body = statement(c, method);
  c.expect_keyword(K_WHILE);
  int condition = expression(c, method);
  int closing = emit(method, Op::JT, -(body + condition + 1));
  require_int(c);
  UMC_CHECK(closing == start + body + condition);
  bind_placeholders(c, method, mark, closing + 1, start + body);
  return body + condition + 1;
}

// expression [ "=" expression ]: the left side of an assignment must be a variable or property.
int assignment_or_expression(Compiler& c, MethodRecord& method) {
  int count = expression(c, method);
  if (c.token() != '=') return count;
  int left = pop(c);
  if ((left & REFERENCE_FLAG) == 0) c.error("Can only assign to variable or property");
  c.next_token();
  int right_count = expression(c, method);
  if (pop(c) != (left & 0xFF)) c.error("Different types in assignment");
  emit(method, Op::ASSIGN);
  return count + right_count + 1;
}

// "break" | "continue", consumed: a placeholder for its innermost loop to bind.
int placeholder(Compiler& c, MethodRecord& method, std::uint16_t opcode) {
  c.code.pending_placeholders.push_back(emit(method, opcode, -1));
  return 1;
}

// A statement that starts with a keyword, which is consumed.
int keyword_statement(Compiler& c, MethodRecord& method, Keyword keyword) {
  switch (keyword) {
    case K_PRINT: return print_statement(c, method);
    case K_RETURN: return return_statement(c, method);
    case K_DESTROY: {
      int count = expression(c, method);
      require_object(c);
      emit(method, Op::DESTROY);
      return count + 1;
    }
    case K_EXIT: emit(method, Op::EXIT); return 1;
    case K_QUIT: emit(method, Op::QUIT); return 1;
    case K_SAVE: emit(method, Op::SAVE); return 1;
    case K_BREAK: return placeholder(c, method, BREAK_PLACEHOLDER);
    case K_CONTINUE: return placeholder(c, method, CONTINUE_PLACEHOLDER);
    case K_IF: return if_statement(c, method);
    case K_WHILE: return while_statement(c, method);
    case K_DO: return do_statement(c, method);
    default: UMC_CHECK(false); return 0;
  }
}

// Whether the keyword (NKEYWORDS for none) starts a statement.
bool statement_keyword(Keyword keyword) {
  switch (keyword) {
    case K_PRINT: case K_RETURN: case K_DESTROY: case K_EXIT: case K_QUIT: case K_SAVE:
    case K_BREAK: case K_CONTINUE: case K_IF: case K_WHILE: case K_DO:
      return true;
    default:
      return false;
  }
}

// simple_statement = every form of statement above but a block
int simple_statement(Compiler& c, MethodRecord& method) {
  int start = method.code->size();
  int count;
  if (c.token() != T_IDENT) c.fatal("Statement expected");
  Keyword keyword = c.value().name->keyword;
  if (statement_keyword(keyword)) {
    c.next_token();
    count = keyword_statement(c, method, keyword);
  } else {
    count = assignment_or_expression(c, method);
  }
  UMC_CHECK(count == method.code->size() - start);
  end_statement(c);
  return count;
}

}  // namespace

// statement = "{" { statement } "}" | simple_statement
// Blocks produce no code of their own, so blocks nested directly in blocks are followed with a
// counter of open blocks instead of by recursion: their depth costs no stack. Each closing
// brace ends a statement, as each simple statement does.
int statement(Compiler& c, MethodRecord& method) {
  check_stack(c);
  int start = method.code->size();
  std::size_t open_blocks = 0;
  do {
    if (c.token() == '{') {
      c.next_token();
      ++open_blocks;
    } else if (open_blocks > 0 && c.token() == '}') {
      c.next_token();
      --open_blocks;
      end_statement(c);
    } else {
      simple_statement(c, method);
    }
  } while (open_blocks > 0);
  return method.code->size() - start;
}

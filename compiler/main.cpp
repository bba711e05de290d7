// umc: compiles a game source into a game file.
#include "compiler/driver.h"
#include "support/stack_guard.h"

int main(int argc, char** argv) {
  note_stack_base();
  return run_compiler(argc, argv);
}

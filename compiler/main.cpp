// umc: compiles a game source into a game file.
#include "compiler/driver.h"
#include "support/process.h"
#include "support/stack_guard.h"

int main(int argc, char** argv) {
  prepare_process();
  note_stack_base();
  return run_compiler(argc, argv);
}

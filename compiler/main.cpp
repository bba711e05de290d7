// umc: compiles a game source into a game file.
#include "compiler/driver.h"
#include "support/process.h"

int main(int argc, char** argv) {
  prepare_process();
  return run_compiler(argc, argv);
}

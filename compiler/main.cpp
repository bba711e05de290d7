// umc: compiles a game source into a game file.
#include "compiler/driver.h"

int main(int argc, char** argv) { return run_compiler(argc, argv); }

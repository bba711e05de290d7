#include "interpreter/driver.h"

#include "interpreter/console.h"
#include "interpreter/model.h"
#include "interpreter/vm.h"
#include "support/checked.h"

namespace umi {

int ask_yes_no(const char* question) {
  for (;;) {
    console_puts(question);
    console_getline(linebuf);
    if (linebuf[0] == 'y' || linebuf[0] == 'Y') return 1;
    if (linebuf[0] == 'n' || linebuf[0] == 'N') return 0;
  }
}

void start_game() {
  zero_globals();
  Cell result;
  run_method(0, initmethod, nullptr, &result);
}

void play_game(void (*match)()) {
  start_game();
  for (;;) {
    while (!gameover) {
      if (sp != 0) report_assertion("sp == 0", "umi", __LINE__);
      match();
    }
    if (!ask_yes_no("Would you like to play again? (Y/N) ")) return;
    free_all_objects();
    sp = 0;
    gameover = false;
    start_game();
  }
}

}  // namespace umi

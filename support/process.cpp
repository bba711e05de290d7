#include "support/process.h"

#include <signal.h>

void prepare_process() { signal(SIGXFSZ, SIG_IGN); }

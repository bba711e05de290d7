#include "support/process.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

void prepare_process() {
  signal(SIGXFSZ, SIG_IGN);
  // In order, so that each open takes the lowest free descriptor, the one that was closed.
  for (int fd = 0; fd <= 2; ++fd)
    if (fcntl(fd, F_GETFD) == -1) open("/dev/null", O_RDWR);
}

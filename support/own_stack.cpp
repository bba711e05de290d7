#include "support/own_stack.h"

#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace {

struct Job {
  int (*run)(void*, std::size_t);
  void* argument;
  std::size_t stack_size;
  int result;
};

void* start(void* data) {
  auto* job = static_cast<Job*>(data);
  job->result = job->run(job->argument, job->stack_size);
  return nullptr;
}

// The smallest stack worth a thread of its own; a request is halved no further.
constexpr std::size_t smallest_stack = 128u << 10;

// The size of the main thread's stack: the shell's limit, or the usual 8 MB when it sets none.
std::size_t main_stack_size() {
  rlimit limit{};
  if (getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) return limit.rlim_cur;
  return 8u << 20;
}

// Address space still free under the shell's limit on it; SIZE_MAX when there is no limit.
// Read without allocating: the heap may be as short as the address space.
std::size_t free_address_space() {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return SIZE_MAX;
  std::size_t used = 0;
  int fd = ::open("/proc/self/statm", O_RDONLY);
  if (fd >= 0) {
    char text[64] = {};
    if (::read(fd, text, sizeof text - 1) > 0) used = std::strtoul(text, nullptr, 10) * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    ::close(fd);
  }
  return limit.rlim_cur > used ? static_cast<std::size_t>(limit.rlim_cur - used) : 0;
}

bool run_on_thread(Job& job) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  pthread_t thread;
  bool started = pthread_attr_setstacksize(&attributes, job.stack_size) == 0 &&
                 pthread_create(&thread, &attributes, start, &job) == 0;
  pthread_attr_destroy(&attributes);
  if (started) pthread_join(thread, nullptr);
  return started;
}

}  // namespace

int run_on_own_stack(std::size_t size, int (*job)(void*, std::size_t), void* argument) {
  std::size_t free = free_address_space();
  std::size_t main_size = main_stack_size();
  // The calling thread's stack does when it is large enough and nothing keeps it from growing
  // as far as the shell's stack limit says.
  if (free == SIZE_MAX && size <= main_size) {
    return job(argument, main_size);
  }
#ifdef M_ARENA_MAX
  // A second thread would get a heap arena of its own, which reserves tens of megabytes of
  // address space; the calling thread only waits, so the one main arena serves the job.
  mallopt(M_ARENA_MAX, 1);
#endif
  // Under a limit on address space most of what is free stays for the heap.
  std::size_t room = free / 4;
  Job work{job, argument, size < room ? size : room, 0};
  for (; work.stack_size >= smallest_stack; work.stack_size /= 2)
    if (run_on_thread(work)) return work.result;
  // No thread could be made: so little address space is free that the heap will most likely
  // run out first. The main thread's stack grows on demand and may not grow as far as the
  // shell's stack limit says; the guard counts on half of what is free, which leaves an
  // ordinary source the few pages of stack it needs.
  std::size_t share = free / 2;
  return job(argument, main_size < share ? main_size : share);
}

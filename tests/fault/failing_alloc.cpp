// Allocation failure on demand, for the test-only copies of the programs (linked with
// --wrap=malloc, --wrap=calloc and --wrap=realloc, so that every call of those routines in the
// kit's own code comes here first).
//
// UMVIR_FAIL_ALLOC=n makes the n-th call, counted from the start of the process over the three
// routines together, return null as an exhausted heap would; every other call goes through.
// Unset, 0 or not a number, no call fails. When a call is failed and UMVIR_FAIL_ALLOC_REPORT
// names a file, the file is created and holds the size that was asked for, in decimal: a run
// without that file ran to its end with no failure injected.
//
// The wrapper itself allocates nothing and calls nothing that might: it reads the environment
// and writes the report with system calls only.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>

extern "C" {
void* __real_malloc(std::size_t size);
void* __real_calloc(std::size_t count, std::size_t size);
void* __real_realloc(void* block, std::size_t size);
void* __wrap_malloc(std::size_t size);
void* __wrap_calloc(std::size_t count, std::size_t size);
void* __wrap_realloc(void* block, std::size_t size);
}

namespace {

unsigned long calls = 0;
unsigned long fail_at = 0;
bool configured = false;

// The decimal value of text, 0 for anything that is not a plain number.
unsigned long number_of(const char* text) {
  if (text == nullptr || *text == '\0') return 0;
  unsigned long value = 0;
  for (; *text != '\0'; ++text) {
    if (*text < '0' || *text > '9') return 0;
    value = value * 10 + static_cast<unsigned long>(*text - '0');
  }
  return value;
}

void report(std::size_t size) {
  const char* name = std::getenv("UMVIR_FAIL_ALLOC_REPORT");
  if (name == nullptr) return;
  char digits[32];
  std::size_t at = sizeof digits;
  do {
    digits[--at] = static_cast<char>('0' + size % 10);
    size /= 10;
  } while (size != 0);
  int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  ssize_t written = ::write(fd, digits + at, sizeof digits - at);
  (void)written;  // a report that cannot be written shows as a run with no failure
  ::close(fd);
}

// Counts one call; true when it is the one to fail.
bool fails(std::size_t size) {
  if (!configured) {
    fail_at = number_of(std::getenv("UMVIR_FAIL_ALLOC"));
    configured = true;
  }
  if (++calls != fail_at) return false;
  report(size);
  return true;
}

}  // namespace

extern "C" void* __wrap_malloc(std::size_t size) { return fails(size) ? nullptr : __real_malloc(size); }

extern "C" void* __wrap_calloc(std::size_t count, std::size_t size) {
  return fails(count * size) ? nullptr : __real_calloc(count, size);
}

extern "C" void* __wrap_realloc(void* block, std::size_t size) {
  return fails(size) ? nullptr : __real_realloc(block, size);
}

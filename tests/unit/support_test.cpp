// Support containers and text routines: the results that callers rely on.
#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "support/binfile.h"
#include "support/checked.h"
#include "support/own_stack.h"
#include "support/random.h"
#include "support/sanitizer.h"
#include "support/stack_guard.h"
#include "support/text.h"

namespace {

TEST(Text, HexDigits) {
  struct Case { char a, b; int byte; };
  for (Case c : {Case{'4', '1', 0x41}, Case{'f', 'F', 0xFF}, Case{'0', 'g', 0x10}, Case{'g', '0', 0x00}}) {
    EXPECT_EQ(hex_byte(c.a, c.b), c.byte) << c.a << c.b;
  }
  EXPECT_EQ(hex_digit_value('a'), 10);
  EXPECT_EQ(hex_digit_value('Z'), 35);
  EXPECT_EQ(hex_digit_value(' '), static_cast<std::uint8_t>(' ' - 48));
}

TEST(Text, AddExtension) {
  struct Case { const char* name; const char* result; };
  for (Case c : {Case{"castle", "castle.s"}, Case{"castle.adv", "castle.adv"}, Case{"my.dir\\castle", "my.dir\\castle.s"},
                 Case{"..\\games\\castle", "..\\games\\castle.s"}, Case{".s", ".s"}, Case{"a/b.c/d", "a/b.c/d.s"},
                 Case{"", ".s"}, Case{"x.", "x."}}) {
    EXPECT_EQ(add_extension(c.name, ".s"), c.result) << c.name;
  }
}

TEST(Text, CompareWordPtrsForBinarySearch) {
  const char* words[] = {"brass", "key", "keys", "\xC8"};
  const char* probe = "keys";
  auto* found = static_cast<const char**>(std::bsearch(&probe, words, 4, sizeof words[0], compare_word_ptrs));
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found - words, 2);
  probe = "\xC8";  // unsigned byte order: 200 sorts after every letter
  EXPECT_NE(std::bsearch(&probe, words, 4, sizeof words[0], compare_word_ptrs), nullptr);
}

TEST(Random, SeedAndDrawRule) {
  EXPECT_EQ(random_seed_for(37, 25, 50), 3 * 6000 + 25 * 100 + 50);
  EXPECT_EQ(random_seed_for(11, 25, 50), 25 * 100 + 50);
  Random random;  // state 1 until seeded
  EXPECT_EQ(random.draw(), 16838);
  EXPECT_EQ(random.draw(), 5758);
  EXPECT_EQ(random.draw(), 10113);
}

// Recurses a kilobyte at a time until the stack guard calls a halt; records the deepest frame.
std::uintptr_t deepest_frame = 0;
int recurse_until_guard(const StackGuard& guard, int depth) {
  volatile char frame[1024];
  frame[0] = 1;
  deepest_frame = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  if (guard.nearly_full()) return depth;
  return recurse_until_guard(guard, depth + 1) + frame[0] - 1;  // no tail call: the frame stays
}

struct StackProbe {
  pthread_t thread;
  std::uintptr_t top;
  int depth;
};

int probe_stack(void* data, std::size_t stack_size) {
  auto* probe = static_cast<StackProbe*>(data);
  StackGuard guard(stack_size);
  probe->thread = pthread_self();
  probe->top = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  probe->depth = recurse_until_guard(guard, 0);
  return 7;
}

TEST(OwnStack, JobGoesDeeperThanTheMainStackUntilTheGuardStopsIt) {
  StackProbe probe{};
  constexpr std::size_t size = 64u << 20;  // far more than the main thread's usual 8 MB
  EXPECT_EQ(run_on_own_stack(size, probe_stack, &probe), 7);
  EXPECT_FALSE(pthread_equal(probe.thread, pthread_self()));
  // The guard keeps a quarter of the stack in reserve and lets the job use the rest: the frame
  // that finds it nearly full may lie past the line by its own size (a few KiB at most).
  std::size_t used = probe.top - deepest_frame;
  EXPECT_GT(used, size / 2);
  EXPECT_LT(used, size * 3 / 4 + 4096);
  EXPECT_GT(probe.depth, 0);
}

TEST(OwnStack, SmallJobStaysOnTheCallingThread) {
  // The tests run without a limit on address space, and the main stack holds 128 KB.
  StackProbe probe{};
  EXPECT_EQ(run_on_own_stack(128u << 10, probe_stack, &probe), 7);
  EXPECT_TRUE(pthread_equal(probe.thread, pthread_self()));
  // The guard watches the calling thread's stack, as large as the shell's limit says: more
  // than the job asked for is usable.
  EXPECT_GT(probe.top - deepest_frame, std::size_t{128u << 10});
}

}  // namespace

// The programs' operator new: a request the heap cannot meet ends the program with the
// allocation message and status 1; the nothrow form answers null, as its callers expect.
// (A sanitizer build keeps its runtime's allocator.)
TEST(Allocation, FailedNewEndsWithTheMessageAndNothrowNewAnswersNull) {
  if (sanitized_build) GTEST_SKIP() << "a sanitizer build keeps its runtime's allocator";
  constexpr std::size_t too_much = SIZE_MAX / 4;
  EXPECT_EXIT(
      {
        void* block = ::operator new(too_much);
        std::printf("%p\n", block);
      },
      testing::ExitedWithCode(1), "ERROR - Can't allocate " + std::to_string(too_much) + " bytes of memory");
  void* block = ::operator new(too_much, std::nothrow);
  EXPECT_EQ(block, nullptr);
  ::operator delete(block);
}

namespace {

// What a child process prints on standard error, and the bytes its file holds, when it writes
// the file through the writes given, its file size limited to limit bytes (a write past the
// limit fails as on a full disk).
struct LimitedWrite {
  std::string message;
  std::string bytes;
};

LimitedWrite write_limited(void (*writes)(BinFile&), rlim_t limit) {
  char name[] = "/tmp/umvir-binfile-XXXXXX";
  int scratch = ::mkstemp(name);
  ::close(scratch);
  int channel[2];
  LimitedWrite result;
  if (::pipe(channel) != 0) return result;
  pid_t child = ::fork();
  if (child == 0) {
    ::dup2(channel[1], 2);
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit size{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &size);
    BinFile file = checked_create(name);
    writes(file);
    checked_close(file);
    std::_Exit(0);
  }
  ::close(channel[1]);
  char buffer[256];
  for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;) result.message.append(buffer, static_cast<std::size_t>(got));
  ::close(channel[0]);
  ::waitpid(child, nullptr, 0);
  if (std::FILE* in = std::fopen(name, "rb")) {
    for (int c; (c = std::fgetc(in)) != EOF;) result.bytes += static_cast<char>(c);
    std::fclose(in);
  }
  std::remove(name);
  return result;
}

// 30000 two-byte items after a lead-in of 1 byte, so that items meet the buffer's end unevenly.
constexpr std::size_t item_count = 30000;
std::vector<unsigned char> items() {
  std::vector<unsigned char> bytes(item_count * 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 7);
  return bytes;
}

void one_write_per_item(BinFile& file) {
  checked_write(file, "x", 1);
  std::vector<unsigned char> bytes = items();
  for (std::size_t i = 0; i < item_count; ++i) checked_write(file, &bytes[i * 2], 2);
  checked_write(file, "end", 3);
}

void one_run_of_items(BinFile& file) {
  checked_write(file, "x", 1);
  std::vector<unsigned char> bytes = items();
  checked_write_items(file, bytes.data(), bytes.size(), 2);
  checked_write(file, "end", 3);
}

}  // namespace

// A run of items written in one call reaches the file at exactly the points where one write
// per item would send it: the same bytes, and under every file size limit the same failure
// message (which counts the bytes of the write that failed).
TEST(BinFile, ARunOfItemsFlushesWhereOneWritePerItemWould) {
  for (rlim_t limit : {rlim_t{0}, rlim_t{100}, rlim_t{32767}, rlim_t{32768}, rlim_t{40000}, rlim_t{59990}, rlim_t{1} << 20}) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    LimitedWrite single = write_limited(one_write_per_item, limit);
    LimitedWrite run = write_limited(one_run_of_items, limit);
    EXPECT_EQ(run.message, single.message);
    EXPECT_EQ(run.bytes, single.bytes);
    if (limit < item_count * 2) {
      EXPECT_EQ(single.message.rfind("ERROR - Can't write ", 0), 0u) << single.message;
    } else {
      EXPECT_EQ(single.message, "");
      EXPECT_EQ(single.bytes.size(), 1 + item_count * 2 + 3);
    }
  }
}

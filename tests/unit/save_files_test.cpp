// What saves and restores do with files the golden cases cannot make: that a failed save
// leaves exactly the files that were there before, that a save replaces an earlier file with
// its permissions, follows symbolic links and keeps them, writes FIFOs and devices in place and
// refuses a file that the player may not write (run as another user than root); that a restore
// from a FIFO reserves memory only for what arrives, and that a restore refuses more objects
// than can be held before it frees any.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <memory>
#include <vector>

#include "interpreter/game.h"
#include "interpreter/save.h"
#include "support/sanitizer.h"
#include "tests/support/loaded_game.h"

namespace {

namespace fs = std::filesystem;
using namespace umvir_test;
using namespace umi;

std::set<std::string> listing(const fs::path& dir) {
  std::set<std::string> names;
  // Lexically: a symbolic link is listed under its own name, not under the name it leads to.
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    names.insert(entry.path().lexically_relative(dir).string());
  return names;
}

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}


// The fixture's position: player is object 1 of 3, the INT global 77; each object of class 0
// has n 0 and a null link.
const std::string fixture_position = std::string("umv\1\1\0\0\0\x4d\0\0\0\3\0", 14) +
                                     std::string("\0\0\0\0\0\0\xff\xff\0\0", 10) +
                                     std::string("\0\0\0\0\0\0\xff\xff\0\0", 10) +
                                     std::string("\0\0\0\0\0\0\xff\xff\0\0", 10);

// Runs a body in a child process: a save as another user, a restore under a memory limit, a
// FIFO that could block for ever if the code went wrong. The text the body returns comes back
// through a pipe; a child that has not finished after 20 seconds is killed.
class Child {
 public:
  explicit Child(const std::function<std::string()>& body) {
    int ends[2];
    if (pipe(ends) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ends[0]);
      std::string text = body();
      for (std::size_t put = 0; put < text.size();) {
        ssize_t n = write(ends[1], text.data() + put, text.size() - put);
        if (n <= 0) break;
        put += static_cast<std::size_t>(n);
      }
      _exit(0);
    }
    close(ends[1]);
    from_ = ends[0];
  }

  ~Child() { (void)result(); }

  bool running() {
    if (pid_ <= 0 || ended_) return false;
    if (waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
    return !ended_;
  }

  // What the body returned, with a note when the child did not end normally.
  std::string result() {
    if (from_ < 0) return text_;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
      pollfd wait{from_, POLLIN, 0};
      poll(&wait, 1, 100);
      char chunk[4096];
      ssize_t n = read(from_, chunk, sizeof chunk);
      if (n > 0) text_.append(chunk, static_cast<std::size_t>(n));
      if (n == 0) break;
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid_, SIGKILL);
        text_ += "[killed after 20 seconds]";
        break;
      }
    }
    close(from_);
    from_ = -1;
    if (!ended_ && waitpid(pid_, &status_, 0) == pid_) ended_ = true;
    if (!WIFEXITED(status_) || WEXITSTATUS(status_) != 0) text_ += "[child ended with status " + std::to_string(status_) + "]";
    return text_;
  }

 private:
  pid_t pid_ = -1;
  int from_ = -1;
  int status_ = 0;
  bool ended_ = false;
  std::string text_;
};

// In a process running as root, becomes the unprivileged user and group 65534.
bool become_another_user() { return setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0; }

class SaveFiles : public testing::Test {
 protected:
  void SetUp() override {
    gamefile::GameFile g = small_game();
    g.globals = {OBJECT, INT};
    g.properties = {INT, OBJECT};
    load(g);
    for (int i = 0; i < 3; ++i) game().objects.create(0);
    game().globals[0] = game().objects.nth(2);
    game().globals[1] = make_int(77);
    dir_ = temp_game_path();
    fs::create_directories(dir_);
  }

  void TearDown() override {
    if (input_ != nullptr) std::fclose(input_);
    fs::remove_all(dir_);
  }

  void load(const gamefile::GameFile& g) { loaded_ = std::make_unique<Loaded>(g); }
  Game& game() { return loaded_->game; }

  // Runs SAVE with the answer given to the file-name question; returns what it printed.
  std::string save_as(const fs::path& name) {
    return answering(name, [this] { save_position(game()); });
  }

  // Runs LOAD the same way; what it printed, then its result.
  std::string restore_as(const fs::path& name) {
    int restored = 0;
    std::string printed = answering(name, [&] { restored = restore_position(game()); });
    return printed + "restored " + std::to_string(restored) + "\n";
  }

  // The position saved into a file of its own, for the tests that need one.
  std::string saved_position() {
    save_as(dir_ / "reference");
    std::string bytes = contents(dir_ / "reference");
    fs::remove(dir_ / "reference");
    return bytes;
  }

  fs::path dir_;

 private:
  std::string answering(const fs::path& name, const std::function<void()>& run) {
    answer_ = name.string() + "\n";
    input_ = fmemopen(answer_.data(), answer_.size(), "r");
    game().console.set_input(input_);
    loaded_->out.text.clear();
    run();
    game().console.putc('\n');
    game().console.set_input(nullptr);
    std::fclose(input_);
    input_ = nullptr;
    return loaded_->out.text;
  }

  std::unique_ptr<Loaded> loaded_;
  std::string answer_;
  std::FILE* input_ = nullptr;
};

// Writes beyond limit bytes fail while the object lives, as on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t limit) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit lowered = saved_;
    lowered.rlim_cur = limit;
    setrlimit(RLIMIT_FSIZE, &lowered);
    old_handler_ = signal(SIGXFSZ, SIG_IGN);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit saved_{};
  void (*old_handler_)(int);
};

TEST_F(SaveFiles, FailedSaveLeavesTheDirectoryAsItWas) {
  // Each failure comes after the temporary file was created: the rename fails over a
  // directory, the write fails past the size limit (the position takes 44 bytes).
  struct Failure {
    const char* what;
    bool directory_in_place;
    rlim_t size_limit;  // 0 for none
  };
  for (const Failure& f : {Failure{"directory in place of the file", true, 0},
                           Failure{"write past the size limit", false, 20}}) {
    SCOPED_TRACE(f.what);
    fs::path target = fs::path(dir_) / "position";
    fs::remove_all(target);
    if (f.directory_in_place) {
      fs::create_directories(target / "inside");
    } else {
      std::ofstream(target, std::ios::binary) << "an earlier save";
    }
    std::string name_before = game().savename;
    std::set<std::string> before = listing(dir_);
    std::string printed;
    if (f.size_limit > 0) {
      FileSizeLimit limit(f.size_limit);
      printed = save_as(target);
    } else {
      printed = save_as(target);
    }
    EXPECT_EQ(printed, "File name? [" + name_before + "]Can't create file.\n\n");
    EXPECT_EQ(listing(dir_), before);
    if (!f.directory_in_place) {
      EXPECT_EQ(contents(target), "an earlier save");
    }
    EXPECT_EQ(game().savename, name_before);
  }
}

TEST_F(SaveFiles, SaveReplacesAnEarlierFileKeepingItsPermissions) {
  fs::path target = fs::path(dir_) / "position";
  std::ofstream(target, std::ios::binary) << "an earlier save";
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  save_as(target);
  EXPECT_EQ(listing(dir_), std::set<std::string>{"position"});
  std::string bytes = contents(target);
  ASSERT_EQ(bytes.size(), 4u + 2 * 4 + 2 + 3 * (2 + 2 * 4));
  EXPECT_EQ(bytes.substr(0, 12), std::string("umv\1\1\0\0\0\x4d\0\0\0", 12));  // player: position 1; 77
  struct stat info;
  ASSERT_EQ(stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(game().savename, target.string());
}

TEST_F(SaveFiles, SaveFollowsLinksAndKeepsThem) {
  // Link targets as written into the links; {dir} stands for the test's directory. A relative
  // target is taken from the directory of the link that holds it.
  struct Row {
    const char* what;
    std::vector<std::pair<std::string, std::string>> links;  // link name, target
    std::string name;    // the name saved to
    std::string holder;  // the file that holds the position afterwards; empty when refused
    bool earlier;        // the holder holds an earlier save of mode 0640 before
  };
  const std::vector<Row> rows = {
      {"relative link", {{"position", "real"}}, "position", "real", true},
      {"chain through a subdirectory", {{"a", "sub/b"}, {"sub/b", "../real"}}, "a", "real", true},
      {"absolute link", {{"abs", "{dir}/sub/real"}}, "abs", "sub/real", true},
      {"link to a link in a subdirectory", {{"a", "sub/b"}, {"sub/b", "c"}}, "a", "sub/c", true},
      {"dangling link: the file it names is created", {{"new", "made"}}, "new", "made", false},
      {"dangling link into a missing directory", {{"new", "missing/made"}}, "new", "", false},
      {"loop of links", {{"a", "b"}, {"b", "a"}}, "a", "", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "sub");
    std::string name_before = game().savename;
    auto written_target = [&](const std::string& target) {
      return target.rfind("{dir}", 0) == 0 ? dir_.string() + target.substr(5) : target;
    };
    for (const auto& [link, target] : row.links) fs::create_symlink(written_target(target), dir_ / link);
    if (row.earlier) {
      std::ofstream(dir_ / row.holder, std::ios::binary) << "an earlier save";
      ASSERT_EQ(chmod((dir_ / row.holder).c_str(), 0640), 0);
    }
    std::set<std::string> after = listing(dir_);
    if (!row.holder.empty()) after.insert(row.holder);

    std::string printed = save_as(dir_ / row.name);

    EXPECT_EQ(listing(dir_), after);
    for (const auto& [link, target] : row.links) {
      ASSERT_TRUE(fs::is_symlink(dir_ / link)) << link;
      EXPECT_EQ(fs::read_symlink(dir_ / link).string(), written_target(target)) << link;
    }
    if (row.holder.empty()) {
      EXPECT_EQ(printed, "File name? [" + name_before + "]Can't create file.\n\n");
      EXPECT_EQ(game().savename, name_before);
      continue;
    }
    EXPECT_EQ(printed, "File name? [" + name_before + "]\n");
    EXPECT_EQ(contents(dir_ / row.holder), fixture_position);
    struct stat info;
    ASSERT_EQ(lstat((dir_ / row.holder).c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    if (row.earlier) {
      EXPECT_EQ(info.st_mode & 07777, 0640u);
    }
    EXPECT_EQ(game().savename, (dir_ / row.name).string());
  }
}

TEST_F(SaveFiles, SaveIntoAFifoWritesThroughIt) {
  fs::path fifo = dir_ / "pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The reading end is open before the save starts, so the save's open does not wait; a save
  // that put a file in the FIFO's place would leave this end without a writer and without data.
  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  Child save([&] { return save_as(fifo) + "savename " + game().savename; });
  std::string got;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    char chunk[256];
    ssize_t n = read(reader, chunk, sizeof chunk);
    if (n > 0) {
      got.append(chunk, static_cast<std::size_t>(n));
      continue;
    }
    bool ended = !save.running();
    if (n == 0 && ended) break;  // no writer any more and nothing left
    if (std::chrono::steady_clock::now() > deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  close(reader);
  EXPECT_EQ(save.result(), "File name? [umvir.game]\nsavename " + fifo.string());
  EXPECT_EQ(got, fixture_position);
  struct stat info;
  ASSERT_EQ(lstat(fifo.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  EXPECT_EQ(listing(dir_), std::set<std::string>{"pipe"});
}

TEST_F(SaveFiles, SaveIntoAFifoWhoseReaderLeavesFailsAndPlayGoesOn) {
  // A position larger than a pipe holds (16000 properties on each of the 3 objects), and a
  // reader that takes 10 bytes and goes away: the rest of the write raises SIGPIPE, which at its
  // default action would end the game. The save fails instead, and the offered name stays.
  gamefile::GameFile g = small_game();
  g.globals = {OBJECT};
  g.properties = std::vector<std::int16_t>(16000, INT);
  load(g);
  for (int i = 0; i < 3; ++i) game().objects.create(0);
  fs::path fifo = dir_ / "pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  Child save([&] {
    close(reader);  // the child's copy: with it open, the FIFO would never lose its reader
    signal(SIGPIPE, SIG_DFL);
    return save_as(fifo) + "savename " + game().savename;
  });
  std::string got;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (got.size() < 10 && std::chrono::steady_clock::now() < deadline) {
    char chunk[10];
    ssize_t n = read(reader, chunk, sizeof chunk - got.size());
    if (n > 0)
      got.append(chunk, static_cast<std::size_t>(n));
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  close(reader);
  EXPECT_EQ(got.size(), 10u);
  EXPECT_EQ(save.result(), "File name? [umvir.game]Can't create file.\n\nsavename umvir.game");
}

TEST_F(SaveFiles, SaveIntoADeviceWritesInPlace) {
  // Nodes for the system's null device (takes every byte) and full device (takes none), made in
  // the test's directory so that a save that replaced them could harm nothing else.
  struct Row {
    const char* name;
    dev_t device;
    bool takes;
  };
  const Row rows[] = {{"null", makedev(1, 3), true}, {"full", makedev(1, 7), false}};
  for (const Row& row : rows) {
    if (mknod((dir_ / row.name).c_str(), S_IFCHR | 0666, row.device) != 0)
      GTEST_SKIP() << "cannot make device nodes here (" << std::strerror(errno) << ")";
  }
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string name_before = game().savename;
    std::string printed = save_as(dir_ / row.name);
    if (row.takes) {
      EXPECT_EQ(printed, "File name? [" + name_before + "]\n");
      EXPECT_EQ(game().savename, (dir_ / row.name).string());
    } else {
      EXPECT_EQ(printed, "File name? [" + name_before + "]Can't create file.\n\n");
      EXPECT_EQ(game().savename, name_before);
    }
    struct stat info;
    ASSERT_EQ(lstat((dir_ / row.name).c_str(), &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    EXPECT_EQ(info.st_rdev, row.device);
  }
  EXPECT_EQ(listing(dir_), (std::set<std::string>{"full", "null"}));
}

TEST_F(SaveFiles, AnEarlierFileThePlayerMayNotWriteIsRefused) {
  fs::path target = dir_ / "position";
  std::ofstream(target, std::ios::binary) << "an earlier save";
  ASSERT_EQ(chmod(target.c_str(), 0444), 0);
  ASSERT_EQ(chmod(dir_.c_str(), 0777), 0);  // the directory lets anyone replace its files
  Child player([&] {
    if (geteuid() == 0 && !become_another_user()) return std::string("no other user");
    std::string report = save_as(target) + "savename " + game().savename + "\n";
    report += save_as(dir_ / "mine") + "savename " + game().savename + "\n";  // a new file can be made
    return report;
  });
  std::string report = player.result();
  if (report == "no other user") GTEST_SKIP() << "cannot run as user 65534, and root may write any file";
  EXPECT_EQ(report, "File name? [umvir.game]Can't create file.\n\nsavename umvir.game\n"
                    "File name? [umvir.game]\nsavename " + (dir_ / "mine").string() + "\n");
  EXPECT_EQ(contents(target), "an earlier save");
  struct stat info;
  ASSERT_EQ(stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0444u);
  EXPECT_EQ(contents(dir_ / "mine"), fixture_position);
  EXPECT_EQ(listing(dir_), (std::set<std::string>{"mine", "position"}));
}

TEST_F(SaveFiles, RestoreFromAFifoReservesOnlyWhatArrives) {
  if (sanitized_build) GTEST_SKIP() << "the sanitizers reserve more address space than a memory limit allows";
  // One global, so that the header is 10 bytes; 16000 properties, so that the 65534 objects
  // that the header announces (as many as can be held, so the count alone does not refuse
  // them) would take 4 GB.
  gamefile::GameFile g = small_game();
  g.globals = {OBJECT};
  g.properties = std::vector<std::int16_t>(16000, INT);
  load(g);
  game().globals[0] = game().objects.create(0);
  fs::path fifo = dir_ / "pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  Child restore([&] {
    // 200 MB of address space beyond what the process already has.
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (200u << 20);
    rlimit as{limit, limit};
    if (setrlimit(RLIMIT_AS, &as) != 0) return std::string("no memory limit");
    std::string report = restore_as(fifo);
    report += "objects " + std::to_string(game().objects.count()) + ", player " +
              (game().objects.exists(game().globals[0]) && game().globals[0] == game().objects.nth(1) ? "kept" : "lost");
    void* big = std::malloc(std::size_t{1} << 30);
    report += big == nullptr ? ", 1 GB refused" : ", 1 GB allowed";
    std::free(big);
    return report;
  });
  // The FIFO's writer: open once the restore has opened its end, send the header, close.
  const std::string header("umv\1\0\0\0\0\xfe\xff", 10);
  int writer = -1;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (writer < 0 && restore.running() && std::chrono::steady_clock::now() < deadline) {
    writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_GE(writer, 0) << "the restore never opened the FIFO";
  EXPECT_EQ(write(writer, header.data(), header.size()), static_cast<ssize_t>(header.size()));
  close(writer);
  EXPECT_EQ(restore.result(),
            "File name? [umvir.game]Not a saved position for this game.\n\nrestored 0\n"
            "objects 1, player kept, 1 GB refused");
}

TEST_F(SaveFiles, RestoreRefusesMoreObjectsThanCanBeHeld) {
  // The slot of one live object has used every generation but its last: when the restore frees
  // it, it is retired, and one object fewer than otherwise can be held afterwards.
  EXPECT_EQ(game().objects.room_after_free(), 65534u);
  for (int k = 0; k < 65534; ++k) destroy_object(game(), game().objects.create(0));
  Cell last_generation = game().objects.create(0);
  ASSERT_EQ(last_generation >> 16, 0xFFFFu);
  EXPECT_EQ(game().objects.room_after_free(), 65533u);

  // Positions of n objects of class 0 for the fixture's game: player null, the INT global 5.
  auto position_of = [](std::uint16_t n) {
    std::string bytes("umv\1\xff\xff\0\0\5\0\0\0", 12);
    bytes += static_cast<char>(n & 0xFF);
    bytes += static_cast<char>(n >> 8);
    bytes += std::string(n * std::size_t{10}, '\0');
    return bytes;
  };
  std::ofstream(dir_ / "too_many", std::ios::binary) << position_of(65534);
  std::ofstream(dir_ / "as_many", std::ios::binary) << position_of(65533);

  Cell player = game().globals[0];
  EXPECT_EQ(restore_as(dir_ / "too_many"), "File name? [umvir.game]Not a saved position for this game.\n\nrestored 0\n");
  EXPECT_EQ(game().objects.count(), 4);
  EXPECT_EQ(game().globals[0], player);
  EXPECT_TRUE(game().objects.exists(player));
  EXPECT_EQ(int_of(game().globals[1]), 77);
  EXPECT_EQ(game().objects.class_of(game().objects.slot_of(last_generation)), 0);  // the game goes on with its own objects
  game().objects.create(0);
  EXPECT_EQ(game().objects.count(), 5);

  EXPECT_EQ(restore_as(dir_ / "as_many"), "File name? [umvir.game]\nrestored 1\n");
  EXPECT_EQ(game().objects.count(), 65533);
  EXPECT_EQ(int_of(game().globals[1]), 5);
  // Room was counted exactly: the restored objects took every slot there was.
  EXPECT_EQ(game().objects.room_after_free(), 65533u);
  EXPECT_EXIT(game().objects.create(0), testing::ExitedWithCode(1), "^ERROR - Can't allocate [0-9]+ bytes of memory\n$");
}

}  // namespace

// Writes on a file system with no room left: a small tmpfs mounted for the test and filled to
// the last block. Run only as root where mounting works; skipped otherwise. umc leaves no game
// file; umi refuses the saves, keeps the earlier saved position whole and leaves no file of its
// own behind, stops the transcript with one message, and plays on.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "tests/fault/run_program.h"

namespace fs = std::filesystem;
using namespace umvir_fault;

namespace {

const fs::path bin = UMVIR_BIN_DIR;

class FullFileSystem : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = scratch_dir(testing::UnitTest::GetInstance()->current_test_info()->name());
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a file system needs root";
    // In a mount namespace of the test's own, so that a test killed before its tear-down
    // leaves no mount behind on the machine.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      GTEST_SKIP() << "no mount namespace of the test's own here: " << std::strerror(errno);
    if (::mount("tmpfs", dir_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0755") != 0)
      GTEST_SKIP() << "a tmpfs cannot be mounted here: " << std::strerror(errno);
    mounted_ = true;
  }

  void TearDown() override {
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
    fs::remove_all(dir_);
  }

  // Takes every block left with a file of its own.
  void fill() {
    int fd = ::open((dir_ / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    std::vector<char> block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    while (::write(fd, block.data(), 1) > 0) {
    }
    EXPECT_EQ(errno, ENOSPC);
    ::close(fd);
  }

  std::vector<std::string> names() const {
    std::vector<std::string> list;
    for (const auto& [name, bytes] : files_in(dir_)) list.push_back(name);
    return list;
  }

  fs::path dir_;
  bool mounted_ = false;
};

std::string world_source() { return read_file(fs::path(UMVIR_SOURCE_DIR) / "tests/cases/save/world.s"); }

TEST_F(FullFileSystem, CompilerLeavesNoGameFile) {
  write_file(dir_ / "world.s", world_source());
  fill();
  Outcome run = run_program({bin / "umc", {"world"}, dir_, "", {}});
  EXPECT_TRUE(run.exited && run.status == 1) << run.status << " " << run.signal;
  EXPECT_EQ(run.out, "UMVIR compiler version 1.0\n");
  EXPECT_EQ(run.err, "ERROR - Can't write 960 bytes to file\n");
  EXPECT_EQ(names(), (std::vector<std::string>{"filler", "world.s"}));
}

TEST_F(FullFileSystem, InterpreterKeepsTheEarlierSaveAndPlaysOn) {
  // The game and an earlier saved position are made while there is room.
  fs::path made = scratch_dir("full-fs-game");
  write_file(made / "world.s", world_source());
  ASSERT_EQ(run_program({bin / "umc", {"world"}, made, "", {}}).status, 0);
  ASSERT_EQ(run_program({bin / "umi", {"world"}, made, "save\nkept\n", {}}).status, 0);
  std::string earlier = read_file(made / "kept");
  write_file(dir_ / "world", read_file(made / "world"));
  write_file(dir_ / "kept", earlier);
  fs::remove_all(made);
  fill();

  Outcome run = run_program(
      {bin / "umi", {"world"}, dir_, "make\nsave\nkept\nsave\nnew\n/transcript t.txt\nshow\n/transcript\nshow\n", {}});
  const std::string shown =
      "player beta, other alpha, score 1\n"
      "alpha thing n=1 link=*NULL STRING*\n"
      "beta room n=0 link=*NULL STRING*\n"
      "new thing n=0 link=beta\n";
  EXPECT_TRUE(run.exited && run.status == 0) << run.status << " " << run.signal;
  EXPECT_EQ(run.out, ">>File name? [umvir.game]Can't create file.\n"
                     ">File name? [umvir.game]Can't create file.\n"
                     ">Writing a transcript to t.txt.\n"
                     ">" + shown + ">No transcript is being written.\n"
                     ">" + shown + ">");
  EXPECT_EQ(run.err, "ERROR - Can't write transcript file t.txt; the transcript is stopped\n");
  EXPECT_EQ(read_file(dir_ / "kept"), earlier);
  EXPECT_EQ(read_file(dir_ / "t.txt"), "");
  EXPECT_EQ(names(), (std::vector<std::string>{"filler", "kept", "t.txt", "world"}));
}

}  // namespace

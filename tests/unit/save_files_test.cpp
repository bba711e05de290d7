// What a save leaves in the directory of its file: the golden cases cannot see the temporary
// file a save works through (its name is the process's own), so these check that a failed
// save leaves exactly the files that were there before, and that a save replaces an earlier
// file with its permissions.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "interpreter/console.h"
#include "interpreter/model.h"
#include "interpreter/save.h"
#include "tests/unit/interpreter_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace umvir_test;

std::set<std::string> listing(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) names.insert(fs::relative(entry.path(), dir).string());
  return names;
}

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class SaveFiles : public testing::Test {
 protected:
  void SetUp() override {
    TestGame g;
    g.globals = {OBJECT, INT};
    g.props = {INT, OBJECT};
    load(g);
    for (int i = 0; i < 3; ++i) create_object(0);
    globals[0] = nth_object(2);
    globals[1] = make_int(77);
    dir_ = temp_game_path();
    fs::create_directories(dir_);
  }

  void TearDown() override {
    set_console_input(nullptr);
    if (input_ != nullptr) std::fclose(input_);
    unload_game();
    fs::remove_all(dir_);
  }

  // Runs SAVE with the answer given to the file-name question; returns what it printed.
  std::string save_as(const fs::path& name) {
    answer_ = name.string() + "\n";
    input_ = fmemopen(answer_.data(), answer_.size(), "r");
    set_console_input(input_);
    captured.clear();
    save_position();
    console_putc('\n');
    set_console_input(nullptr);
    std::fclose(input_);
    input_ = nullptr;
    return captured;
  }

  fs::path dir_;

 private:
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
    std::string name_before = savename;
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
    EXPECT_EQ(std::string(savename), name_before);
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
  EXPECT_EQ(std::string(savename), target.string());
}

}  // namespace

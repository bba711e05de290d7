// umi --check on typed lines that no golden case can hold well: a line longer than the input
// stream's buffer reaches the game in pieces and is still one line to it (refused as too long,
// as from a pipe), and the next typed line is read as a line of its own.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Scratch {
  fs::path dir = fs::temp_directory_path() / ("umvir-check-" + std::to_string(getpid()));
  Scratch() { fs::create_directories(dir); }
  ~Scratch() { fs::remove_all(dir); }
};

TEST(CheckRun, TypedLinesLongerThanTheStreamBuffer) {
  Scratch scratch;
  std::ofstream(scratch.dir / "game.s", std::ios::binary)
      << "property int p\nclass me { {me} }\nmethod hello verbs { {hello} } { print \"Hello there.\\n\" }\n"
         "method init { player = create me }\n";
  std::string compile = "cd '" + scratch.dir.string() + "' && '" UMVIR_BIN_DIR "/umc' game >/dev/null";
  ASSERT_EQ(std::system(compile.c_str()), 0);
  for (std::size_t length : {512, 8191, 8192, 8193, 100000}) {
    SCOPED_TRACE(length);
    // A command of 512 characters or more is refused whole; had a piece of the line been read
    // as a line of its own, the game would have answered it too.
    std::string words;
    while (words.size() < length) words += "hello ";
    words.resize(length, 'o');
    std::ofstream(scratch.dir / "t.check", std::ios::binary)
        << "> " << words << "\n/^That command is too long\\.$/\n!Hello\n!understand\n"
        << "> hello\nHello there.\n";
    std::string command =
        "cd '" + scratch.dir.string() + "' && '" UMVIR_BIN_DIR "/umi' --check t.check game >seen 2>&1";
    int status = std::system(command.c_str());
    std::ostringstream seen;
    seen << std::ifstream(scratch.dir / "seen", std::ios::binary).rdbuf();
    EXPECT_EQ(seen.str(), "4 passed, 0 failed\n");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
}

}  // namespace

// What somebody watching umi sees when its standard output and standard error go to one place,
// as with "umi game 2>&1": the console's text and the messages on standard error arrive in the
// order in which the game printed them, and nothing printed before a read, an exit or an error
// is missing.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

const char* const source = R"(property int a
int zero
class thing { {thing} }
method init { player = create thing print "Welcome.\n" }
method look verbs { {look} } { print "You see a room.\n" }
method fail verbs { {fail} } { print "Half a line " print 1 / zero }
method many verbs { {many} } {
  int i
  i = 0
  while i < 30 { print "line\n" i = i + 1 }
  print "And then " print 1 / zero
}
method bye verbs { {bye} } { print "Goodbye.\n" exit }
)";

struct Scratch {
  fs::path dir = fs::temp_directory_path() / ("umvir-order-" + std::to_string(getpid()));
  Scratch() { fs::create_directories(dir); }
  ~Scratch() { fs::remove_all(dir); }
};

struct Played {
  std::string output;  // standard output and standard error together
  int status;
};

// umi plays the game on the typed input, both of its output streams into one file.
Played play(const fs::path& dir, const std::string& typed) {
  std::ofstream(dir / "typed", std::ios::binary) << typed;
  std::string command = "cd '" + dir.string() + "' && '" UMVIR_BIN_DIR "/umi' game <typed >seen 2>&1";
  int status = std::system(command.c_str());
  std::ostringstream seen;
  seen << std::ifstream(dir / "seen", std::ios::binary).rdbuf();
  return {seen.str(), WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST(ConsoleOrder, OutputAndErrorsTogether) {
  Scratch scratch;
  std::ofstream(scratch.dir / "game.s", std::ios::binary) << source;
  std::string compile = "cd '" + scratch.dir.string() + "' && '" UMVIR_BIN_DIR "/umc' game >/dev/null";
  ASSERT_EQ(std::system(compile.c_str()), 0);
  std::string page;
  for (int i = 0; i < 24; ++i) page += "line\n";
  const struct {
    const char* name;
    const char* typed;
    std::string seen;
    int status;
  } cases[] = {
      {"a run-time error in the middle of a line", "look\nfail\nlook\n",
       "Welcome.\n>You see a room.\n>Half a lineERROR - Division by zero\n", 1},
      {"a run-time error after a MORE pause", "look\nmany\n",
       "Welcome.\n>You see a room.\n>" + page + "MORE...\r       \rline\nline\nline\nline\nline\nline\nAnd "
       "thenERROR - Division by zero\n",
       1},
      {"the end of the input while a command is awaited", "look\n", "Welcome.\n>You see a room.\n>", 0},
      {"the end of the input at the play-again question", "bye\n",
       "Welcome.\n>Goodbye.\nWould you like to play again? (Y/N)", 0},
      {"a new game, then no more", "bye\ny\nlook\nbye\nn\n",
       "Welcome.\n>Goodbye.\nWould you like to play again? (Y/N)Welcome.\n>You see a room.\n>Goodbye.\nWould you "
       "like to play again? (Y/N)",
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Played run = play(scratch.dir, c.typed);
    EXPECT_EQ(run.output, c.seen);
    EXPECT_EQ(run.status, c.status);
  }
}

}  // namespace

// umc --web: the page's pieces (base64, the escapes that keep inlined text inside its element)
// and umc writing the page from the web player found beside its own executable, in the
// installed layout and the source tree's, with a small stand-in player of a few bytes a file.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "compiler/web_page.h"
#include "tests/support/files.h"

namespace fs = std::filesystem;

namespace {

using umvir_test::read_file;
using umvir_test::write_file;

struct Scratch {
  fs::path dir = fs::temp_directory_path() / ("umvir-web-page-" + std::to_string(getpid()));
  Scratch() { fs::create_directories(dir); }
  ~Scratch() { fs::remove_all(dir); }
};

TEST(WebPage, Base64) {
  const struct {
    std::string bytes, encoded;
  } cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\0\xff\xfe\x80", 4), "AP/+gA=="},
      {"\xfb\xef\xbe", "++++"},
  };
  for (const auto& c : cases) EXPECT_EQ(base64(c.bytes), c.encoded) << c.bytes;
}

TEST(WebPage, InlinedTextStaysInsideItsElement) {
  const struct {
    std::string text, inlined;
  } scripts[] = {
      {"a = 1;", "a = 1;"},
      {"s = '</script>';", "s = '<\\/script>';"},
      {"s = '</SCRIPT>' + '</Script';", "s = '<\\/SCRIPT>' + '<\\/Script';"},
      {"x = '</scrip' + '</div>' + '<</script';", "x = '</scrip' + '</div>' + '<<\\/script';"},
      {"</script", "<\\/script"},
  };
  for (const auto& c : scripts) EXPECT_EQ(inline_script(c.text), c.inlined) << c.text;
  const struct {
    std::string text, quoted;
  } names[] = {
      {"castle", "castle"},
      {"my \"castle\"", "my \\x22castle\\x22"},
      {"a\\b", "a\\x5Cb"},
      {"</script>", "\\x3C/script\\x3E"},
      {"tab\tline\n", "tab\\x09line\\x0A"},
      {"ch\xc3\xa2teau", "ch\xc3\xa2teau"},
  };
  for (const auto& c : names) EXPECT_EQ(script_string(c.text), c.quoted) << c.text;
}

// A stand-in for the built player: each file a few bytes, the scripts each holding an end tag.
WebPlayer small_player() {
  WebPlayer player;
  player.index =
      "<!doctype html>\n<head>\n<!-- umvir:embedded -->\n<link rel=\"stylesheet\" href=\"player.css\">\n"
      "<script src=\"umvir-core.js\"></script>\n<script src=\"player.js\"></script>\n</head>\n<body></body>\n";
  player.style = "body{color:red}";
  player.core = "var core='</script>';";
  player.page = "start();";
  player.wasm = std::string("\0asm", 4);
  return player;
}

const std::string small_page =
    "<!doctype html>\n<head>\n"
    "<script>window.UMVIR_EMBEDDED = {name: \"castle\", game: \"R0FNRQ==\", core: \"AGFzbQ==\"};</script>\n"
    "<style>body{color:red}</style>\n"
    "<script>var core='<\\/script>';</script>\n<script>start();</script>\n</head>\n<body></body>\n";

TEST(WebPage, FilledFromThePlayer) {
  std::string missing;
  EXPECT_EQ(web_page(small_player(), "castle", "GAME", missing), small_page);
  EXPECT_EQ(missing, "");
  // The tags are replaced where they stand, whatever their order; text put in by one
  // replacement is never searched for another tag (the style here names one).
  WebPlayer reordered = small_player();
  reordered.index = "<script src=\"player.js\"></script><script src=\"umvir-core.js\"></script>"
                    "<link rel=\"stylesheet\" href=\"player.css\"><!-- umvir:embedded -->";
  reordered.style = "/* <script src=\"player.js\"></script> */";
  EXPECT_EQ(web_page(reordered, "a\"b", "", missing),
            "<script>start();</script><script>var core='<\\/script>';</script>"
            "<style>/* <script src=\"player.js\"></script> */</style>"
            "<script>window.UMVIR_EMBEDDED = {name: \"a\\x22b\", game: \"\", core: \"AGFzbQ==\"};</script>");
  // An index.html that lacks one of the four gives no page and names what it lacks.
  for (const std::string piece : {"<!-- umvir:embedded -->", "<link rel=\"stylesheet\" href=\"player.css\">",
                                  "<script src=\"umvir-core.js\"></script>", "<script src=\"player.js\"></script>"}) {
    WebPlayer broken = small_player();
    broken.index.erase(broken.index.find(piece), piece.size());
    missing.clear();
    EXPECT_EQ(web_page(broken, "castle", "GAME", missing), "") << piece;
    EXPECT_EQ(missing, piece);
  }
}

struct UmcRun {
  std::string out, err;
  int status;
};

// Runs a command in the folder, its standard error kept apart from its output.
UmcRun run_in(const fs::path& dir, const std::string& command) {
  const fs::path err = dir / ".stderr";
  std::string line = "cd '" + dir.string() + "' && " + command + " 2>'" + err.string() + "'";
  UmcRun run{};
  std::FILE* pipe = popen(line.c_str(), "r");
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, got);
  int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.err = read_file(err);
  fs::remove(err);
  return run;
}

void lay_player(const fs::path& folder, const WebPlayer& player) {
  write_file(folder / "index.html", player.index);
  write_file(folder / "player.css", player.style);
  write_file(folder / "umvir-core.js", player.core);
  write_file(folder / "player.js", player.page);
  write_file(folder / "umvir-core.wasm", player.wasm);
}

const std::string banner = "UMVIR compiler version 1.0\n";
const std::string source = "property int p\nclass c { {w} }\nmethod init {}\n";

// umc looks for the player beside its library folder: share/umvir/web under the prefix of an
// installed program, build/web of the source tree for one in a build folder of the tree
// (build-asan/bin/umc too uses the tree's build/web).
TEST(WebPage, UmcWritesThePageWithThePlayerBesideIt) {
  Scratch scratch;
  const struct {
    const char* name;
    const char* program;  // where umc is put, under the scratch folder
    const char* library;  // the library folder for it
    const char* player;   // the web player's folder for it
  } layouts[] = {
      {"installed", "prefix/bin/umc", "prefix/share/umvir/lib", "prefix/share/umvir/web"},
      {"source tree", "tree/build/bin/umc", "tree/lib", "tree/build/web"},
      {"another build of the tree", "tree2/build-asan/bin/umc", "tree2/lib", "tree2/build/web"},
  };
  for (const auto& layout : layouts) {
    SCOPED_TRACE(layout.name);
    const fs::path program = scratch.dir / layout.program;
    fs::create_directories(program.parent_path());
    fs::create_directories(scratch.dir / layout.library);
    fs::copy_file(UMVIR_BIN_DIR "/umc", program, fs::copy_options::overwrite_existing);
    const fs::path work = scratch.dir / "work";
    write_file(work / "castle.s", source);
    write_file(work / "sub" / "keep.s", source);
    const std::string umc = "'" + program.string() + "'";

    // No player yet: one message, status 1, the game file written all the same, no page.
    UmcRun run = run_in(work, umc + " --web castle");
    EXPECT_EQ(run.out, banner);
    EXPECT_EQ(run.err, "Can't write castle.html: the web player is not built (make web builds it)\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(fs::exists(work / "castle"));
    EXPECT_FALSE(fs::exists(work / "castle.html"));

    // A player lacking its module is no player.
    WebPlayer player = small_player();
    const fs::path folder = scratch.dir / layout.player;
    lay_player(folder, player);
    fs::remove(folder / "umvir-core.wasm");
    run = run_in(work, umc + " --web castle");
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(fs::exists(work / "castle.html"));

    // The page beside the game file, the game's bytes inside; the options in either order,
    // and the page is named after the game file, not the source.
    lay_player(folder, player);
    for (const std::string arguments : {"--web castle", "-I sub --web castle.s", "--web -I sub castle"}) {
      SCOPED_TRACE(arguments);
      fs::remove(work / "castle");
      fs::remove(work / "castle.html");
      run = run_in(work, umc + " " + arguments);
      EXPECT_EQ(run.out, banner);
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(run.status, 0);
      std::string missing;
      EXPECT_EQ(read_file(work / "castle.html"), web_page(player, "castle", read_file(work / "castle"), missing));
    }
    // The game's name in the page has no folders; the page lands beside the game file.
    run = run_in(work, umc + " --web sub/keep");
    EXPECT_EQ(run.status, 0);
    std::string missing;
    EXPECT_EQ(read_file(work / "sub" / "keep.html"), web_page(player, "keep", read_file(work / "sub" / "keep"), missing));
    EXPECT_NE(read_file(work / "sub" / "keep.html").find("{name: \"keep\", game: \""), std::string::npos);

    // A source with errors writes neither the game file nor a page.
    write_file(work / "bad.s", source + "int g\nmethod m { g = \"s\" }\n");
    run = run_in(work, umc + " --web bad");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(fs::exists(work / "bad"));
    EXPECT_FALSE(fs::exists(work / "bad.html"));

    // An index.html without one of its tags: a message naming it, no page.
    player.index.erase(player.index.find("<!-- umvir:embedded -->"), 23);
    lay_player(folder, player);
    fs::remove(work / "castle.html");
    run = run_in(work, umc + " --web castle");
    EXPECT_EQ(run.err, "Can't write castle.html: the web player's index.html has no <!-- umvir:embedded -->\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(fs::exists(work / "castle.html"));
    fs::remove_all(work);
  }
}

}  // namespace

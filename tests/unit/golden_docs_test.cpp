// The guide's checked examples: how a play block becomes the game's input and expected output,
// which cases a page yields, and the malformed pages refused (a refused page would otherwise
// let its examples go unchecked).
#include <gtest/gtest.h>

#include <string>

#include "tests/golden/doc_pages.h"

namespace {

struct Shown {
  const char* transcript;
  const char* input;
  const char* output;
};

TEST(DocTranscripts, TypedLinesBecomeInputAndLeaveTheOutput) {
  const Shown cases[] = {
      {"Yard\n>look\nYard\n>", "look\n", "Yard\n>Yard\n>"},
      // An empty command in the middle is a typed empty line; at the end, the end of input.
      {">\nPardon?\n>", "\n", ">Pardon?\n>"},
      {">save\nFile name? [umvir.game]pie.sav\n>", "save\npie.sav\n", ">File name? [umvir.game]>"},
      {">quit\nAre you sure? (Y/N)y\nWould you like to play again? (Y/N)n\n", "quit\ny\nn\n",
       ">Are you sure? (Y/N)Would you like to play again? (Y/N)"},
      // A prompt's text that does not open a line is the game's own output.
      {"Score: 3 > 2\nFile name? without brackets\n", "", "Score: 3 > 2\nFile name? without brackets\n"},
  };
  for (const Shown& c : cases) {
    SCOPED_TRACE(c.transcript);
    Transcript t = split_transcript(c.transcript);
    EXPECT_EQ(t.input, c.input);
    EXPECT_EQ(t.output, c.output);
  }
}

TEST(DocPages, EachCheckedBlockBecomesACaseOnTheFilesLaidSoFar) {
  const std::string page =
      "Prose.\n```umvir game examples/game.s\nproperty int p\n```\n```text\nnot checked\n```\n"
      "```umvir parts/more.s\nclass c { {w} }\n```\n```umvir game\nmethod init { }\n```\n"
      "```play game\n>\n```\n```umvir other\nint x\n```\n```umc other\nUMVIR compiler version 1.0\n```\n"
      "```umvir\nproperty int q class d { {v} } method init { }\n```\n```umvir last\nint y\n```\n";
  std::vector<std::pair<std::string, CaseFile>> cases;
  std::string error;
  ASSERT_TRUE(cases_of_page("page.md", page, cases, error)) << error;
  ASSERT_EQ(cases.size(), 4u);
  EXPECT_EQ(cases[0].first, "play_game_L14");
  const CaseSection* game = cases[0].second.find("file");
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(game->name, "game.s");
  EXPECT_EQ(game->content, "property int p\nmethod init { }\n");
  EXPECT_EQ(cases[0].second.find("run")->content, "umc game\numi game\n");
  // The file shown in pieces must equal the repository's at its next check, and only there.
  const CaseSection* same = cases[0].second.find("same");
  ASSERT_NE(same, nullptr);
  EXPECT_EQ(same->name, "game.s");
  EXPECT_EQ(same->index, "examples/game.s");
  EXPECT_EQ(cases[1].second.find("same"), nullptr);
  EXPECT_EQ(cases[1].first, "umc_other_L20");
  EXPECT_EQ(cases[1].second.find("status")->content, "0");
  EXPECT_EQ(cases[2].first, "compile_example_L23");
  // The game with no check of its own is compiled at the end of the page.
  EXPECT_EQ(cases[3].first, "compile_last_L26");
  int files = 0;
  for (const CaseSection& s : cases[3].second.sections) files += s.kind == "file";
  EXPECT_EQ(files, 4);  // game.s, last.s, other.s, parts/more.s; the lone example is not kept
}

TEST(DocPages, MalformedPagesAreRefused) {
  const char* pages[] = {
      "```umvir game\nint x\n",                    // never closed
      "  ```umvir game\n  int x\n  ```\n",          // a checked block indented
      "```play\n>\n```\n",                          // a play block naming no game
      "```umc missing\nUMVIR compiler version 1.0\n```\n",  // no source for the game
      "```umvir game a.s more\nint x\n```\n",       // a word after the file it copies
  };
  for (const char* page : pages) {
    SCOPED_TRACE(page);
    std::vector<std::pair<std::string, CaseFile>> cases;
    std::string error;
    EXPECT_FALSE(cases_of_page("page.md", page, cases, error));
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace

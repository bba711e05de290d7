// The console of a game: every text shown to the player passes through it, and every line the
// player types comes from it. Characters are collected a word at a time (a word is any run of
// characters other than space and newline) and printed with word wrapping to a page of W
// columns (the width) and H lines (the height), 79 and 24 unless set_page says otherwise:
//
// - A line holds at most W characters: a word that would make it longer, with the space
//   before it, moves to the next line, and that space is not printed.
// - A word longer than W is printed in pieces instead: from the start of a new line, W
//   characters to a line, every character kept; the last piece stands at the start of its line
//   and the next word follows it by the usual rules.
// - After every H line ends "MORE..." waits for a key. Reading a line from the player starts
//   the line and page counts afresh.
// - Width 0 never moves or cuts a word (each line is as long as the text makes it); height 0
//   never pauses.
//
// The standard width of 79 keeps the layout umi has always had, which differs in two places:
// a word of exactly 79 characters moves to a new line even at the start of a line (an empty
// line comes before it), and a word of 80 to 83 characters is printed where it stands, past
// the end of the line; only a word of 84 characters or more is printed in pieces of 79.
//
// The console can also echo every line read after its prompt (for a game played from a file)
// and keep a transcript (transcript.h): the bytes shown, as the write hook gets them but
// without the MORE pause and its wiping, and each line as it was typed with a line end after
// it. With the echo on, the echoed line is what the transcript gets, so each typed line is in
// it once.
//
// Where the text goes, how the key is waited for and where lines come from are hooks, so that
// the wrapping can be run over a buffer in tests and the console can be played in a web page.
// By default text goes to standard output (file descriptor 1, which nothing else in umi writes
// to) and lines come from standard input.
//
// The printed bytes collect in an output buffer of the console's own and reach the write hook
// in large pieces. A console whose hooks allow it (the standard ones do) holds them until the
// buffer is full, it reads a line, waits for the MORE key or is destroyed, another console
// starts holding bytes, or a fatal message (support/checked.h) is about to go to standard
// error: so whoever watches the output and the error stream together sees everything in the
// order in which it was printed, as if every word had been written at once. Any other console
// hands its bytes over at the end of every call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "interpreter/program.h"
#include "interpreter/transcript.h"

namespace umi {

class LineEditor;

inline constexpr int LINEBUF_SIZE = 512;
inline constexpr int SCREEN_WIDTH = 79;  // the standard width
inline constexpr int SCREEN_HEIGHT = 24;  // the standard height
inline constexpr int STANDARD_CUT = 84;  // at the standard width, the shortest word cut in pieces
inline constexpr int MAX_SCREEN_WIDTH = 255;
// The word buffer: the longest word the widest page collects before it is cut, plus one. With
// width 0 a word of this length goes out as it stands and the rest follows it.
inline constexpr int WORDBUF_SIZE = MAX_SCREEN_WIDTH + 1;
inline constexpr std::size_t OUTBUF_SIZE = 1 << 16;

// Appends the words of a text, for Console::puts(text, words): see TextWord in program.h.
void split_words(std::string_view text, std::vector<TextWord>& words);
// The words of every string.
StringWords split_strings(const std::vector<std::string>& strings);

// The hooks: write bytes, and wait for the key of the MORE pause (none: nobody is there to
// press one, and the output goes on at once). With hold the console may keep printed bytes
// back until one of the moments named above.
struct ConsoleIo {
  std::function<void(std::string_view bytes)> write;
  std::function<void()> wait_key;
  bool hold = false;
  // Whether the end of input, which ends the program at a prompt, first ends the line the
  // prompt stands on, so that what comes after it (a shell's prompt) starts a line of its own.
  bool end_line_at_end_of_input = false;
  // Reads the lines of standard input with editing and history (interpreter/line_editor.h);
  // none: lines are read plainly. A line read from another stream (set_input) never uses it.
  std::shared_ptr<LineEditor> editor = nullptr;
  // Reads one line from the player in place of standard input (a web page's input field), for
  // a console with no editor and no stream of its own (set_input): the line without its line
  // end, of which the console keeps at most size - 1 bytes as it would of a line read plainly;
  // nullopt at the end of input. None: standard input.
  std::function<std::optional<std::string>(std::size_t size)> read_line = nullptr;

  // Standard output, held, and a key read without echo from the terminal and the line editor
  // when standard input and output are both terminals, else none; the line ended at the end of
  // input when standard output is a terminal (a pipe or a file gets exactly what the game
  // printed). In the WebAssembly build, the page's hooks instead (web/host.h).
  static ConsoleIo standard();
};

// A copy of a console (as part of a copy of a game) keeps its hooks and its input stream: where
// the text goes and where lines come from belong to whoever plays, not to the game. Bytes held
// in the output buffer are not copied: they are printed already, and reach the hook once,
// from the console that printed them.
class Console {
 public:
  Console() : io_(ConsoleIo::standard()), transcript_(std::make_shared<Transcript>()) {}
  Console(const Console& other);
  Console& operator=(const Console& other);
  ~Console();

  // The held bytes go to the old hooks first.
  void set_io(ConsoleIo io);

  // Where lines are read from; null for standard input. The stream stays the caller's.
  void set_input(std::FILE* in) { input_ = in; }

  // The width and the height of the page (see above): width 0 to MAX_SCREEN_WIDTH (a larger
  // one counts as the largest), height 0 or more.
  void set_page(int width, int height);
  // Whether each line read by getline is printed after its prompt, as it was typed, with a
  // line end after it.
  void set_echo(bool on) { echo_ = on; }
  // The transcript of this console and every copy of it.
  Transcript& transcript() { return *transcript_; }

  void putc(char c);
  void puts(std::string_view text);
  // The same as puts(text), in pieces of whole words and runs of words: words must be what
  // split_words found in text. The program's strings are printed so (Program::string_words).
  void puts(std::string_view text, std::span<const TextWord> words);
  void putnum(int value);

  // Hands the held bytes to the write hook, and to the transcript while one is written.
  void flush();

  // Starts a new screen line and page count, then reads one line into buffer (at most size - 1
  // characters are kept; the rest of a longer line is dropped) without its newline. Returns
  // false, storing nothing, when the input ends before the first character of a line.
  bool readline(char* buffer, std::size_t size);

  // readline into the line buffer; at the end of the input the program ends with status 0.
  void getline();

  // Prints the question and reads lines until one begins with y or Y (true) or n or N (false);
  // any other line asks again. End of input ends the program with status 0.
  bool ask_yes_no(std::string_view question);

  // The line buffer shared by the command reader, the yes/no question and the file-name prompts.
  char* line() { return linebuf_; }
  // Whether the last line read was longer than the buffer and was cut.
  bool line_cut() const { return line_cut_; }
  // Keeps the last line read in the line editor's history, if there is an editor and the line
  // came through it: the command reader keeps its commands, and the answers to questions stay
  // out of the history.
  void remember_line();

 private:
  // Makes this the console whose held bytes a fatal message flushes (see console.cpp).
  void claim_output();
  // The end of a public call: a console that may not hold bytes hands them over.
  void done() {
    if (!io_.hold) flush();
  }
  // Room for n more bytes in the output buffer (n is at most OUTBUF_SIZE).
  void reserve(std::size_t n) {
    if (outlen_ + n > outcap_) make_room();
  }
  // The buffer is allocated when the first byte is printed: a console that prints nothing (a
  // copy that only reads, say) costs none.
  void make_room();
  void put(std::string_view bytes);
  // Hands the held bytes to the write hook alone, not to the transcript.
  void pass_over();
  void put_char(char c) {
    reserve(1);
    out_[outlen_++] = c;
  }
  // readline through io_.editor: the held bytes up to the last line start are handed over, and
  // the editor shows those after it as its prompt.
  bool read_edited(char* buffer, std::size_t size);
  // readline through io_.read_line.
  bool read_hooked(char* buffer, std::size_t size);
  // A whole line read by the editor or the hook, into buffer as readline keeps it (cut to
  // size - 1 bytes, the rest kept for the echo and the transcript).
  void take_line(std::string_view line, char* buffer, std::size_t size);
  // Takes one character into the output: putc without the claim and the hand-over.
  void take(char c);
  // Ends the screen line, with the MORE pause after every page of line ends.
  void newline();
  // The MORE pause, at the end of a page.
  void pause();
  // Whether a word of the given length (not longer than the cut length) moves to a new line
  // before it is printed.
  bool moves(std::size_t length) const {
    return column_ + length >= page_.wrap && length <= page_.wrap && column_ >= page_.wrap_from;
  }
  // What getline read goes to the echo or the transcript.
  void record_typed();
  void print_word_piece();
  // One word of a split text, ended by a space or a newline, with no word pending before it.
  void put_word(const char* word, const TextWord& w);

  ConsoleIo io_;
  std::FILE* input_ = nullptr;
  std::shared_ptr<Transcript> transcript_;
  bool echo_ = false;
  // The page, in the terms of the layout's decisions (set_page works them out). A word moves
  // when column + length >= wrap (at a column of at least wrap_from); a new word of cut
  // characters, or a further piece of cut_more, is printed in pieces of width; a run of words
  // fits on the line when it ends before fit_below, or at fit_edge after a word.
  struct Page {
    std::size_t width = SCREEN_WIDTH;
    std::size_t wrap = SCREEN_WIDTH;
    std::size_t wrap_from = 0;
    std::size_t cut = STANDARD_CUT;
    std::size_t cut_more = SCREEN_WIDTH + 1;
    std::size_t fit_below = SCREEN_WIDTH;
    std::size_t fit_edge = SCREEN_WIDTH;
    std::uint64_t lines = SCREEN_HEIGHT;  // line ends to a page; 0: never (the count never comes back to 0)
  };
  Page page_;
  char wordbuf_[WORDBUF_SIZE] = {};
  std::uint16_t wordlen_ = 0;
  std::size_t column_ = 0;        // characters printed on the current screen line
  std::uint64_t linecount_ = 0;  // line ends since the last line was read from the player
  // wordbuf holds the rest of a word whose first pieces are printed already; column is 0 (with
  // width 0, where those pieces end).
  bool continued_ = false;
  char linebuf_[LINEBUF_SIZE] = {};
  bool line_cut_ = false;
  std::size_t typed_length_ = 0;  // the characters of the last line read that were kept
  std::string typed_rest_;        // what was dropped of it, kept for the echo and the transcript
  std::unique_ptr<char[]> out_;
  std::size_t outcap_ = 0;  // 0 until out_ is allocated, then OUTBUF_SIZE
  std::size_t outlen_ = 0;  // bytes held in out_
};

}  // namespace umi

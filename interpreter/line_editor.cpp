#include "interpreter/line_editor.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstring>

#include <cstdio>
#include <string>

#ifdef UMVIR_LINE_EDITING
#include <histedit.h>
#endif

namespace umi {

#ifdef UMVIR_LINE_EDITING

namespace {

// Commands kept for the up arrow.
constexpr int HISTORY_SIZE = 500;

// Keys that terminals send for home, end and delete in either cursor-key mode, bound as well
// as whatever the terminal's description names, so that they work with every common terminal.
struct KeyBinding {
  const char* keys;
  const char* function;
};
constexpr KeyBinding extra_bindings[] = {
    {"\033[H", "ed-move-to-beg"},         {"\033OH", "ed-move-to-beg"}, {"\033[1~", "ed-move-to-beg"},
    {"\033[7~", "ed-move-to-beg"},        {"\033[F", "ed-move-to-end"}, {"\033OF", "ed-move-to-end"},
    {"\033[4~", "ed-move-to-end"},        {"\033[8~", "ed-move-to-end"}, {"\033[3~", "ed-delete-next-char"},
    {"\033[A", "ed-prev-history"},        {"\033OA", "ed-prev-history"}, {"\033[B", "ed-next-history"},
    {"\033OB", "ed-next-history"},        {"\033[C", "ed-next-char"},    {"\033OC", "ed-next-char"},
    {"\033[D", "ed-prev-char"},           {"\033OD", "ed-prev-char"},
};

class EditLineEditor final : public LineEditor {
 public:
  ~EditLineEditor() override {
    if (el_ != nullptr) el_end(el_);
    if (history_ != nullptr) history_end(history_);
  }

  std::optional<std::string_view> read(std::string_view prompt) override {
    // A whole line kept from an earlier read came while the terminal echoed nothing (the
    // editor's mode, or the MORE pause): it is shown after its prompt, as the terminal would
    // have shown it, and taken as it is.
    if (std::size_t end = pending_.find('\n'); end != std::string::npos) {
      last_.assign(pending_, 0, end);
      pending_.erase(0, end + 1);
      remembered_ = false;
      std::fwrite(prompt.data(), 1, prompt.size(), stdout);
      std::fwrite(last_.data(), 1, last_.size(), stdout);
      std::fputc('\n', stdout);
      std::fflush(stdout);
      return std::string_view(last_);
    }
    // A line typed ahead in full, or the end of input typed ahead, is read as the terminal
    // gave it: it is on the screen already and there is nothing left to edit. So is a line
    // after a prompt that holds a tab, another control character or a byte outside ASCII,
    // which the library cannot lay out (some of them crash it): the prompt is printed as it
    // is, and the line is typed without editing.
    if (typed_ahead() || !editable(prompt) || (el_ == nullptr && !start())) {
      std::fwrite(prompt.data(), 1, prompt.size(), stdout);
      std::fflush(stdout);
      return plain_read();
    }
    prompt_.assign(prompt);
    // The start of a line kept from an earlier read is typed into the editor first.
    if (!pending_.empty()) {
      el_push(el_, pending_.c_str());
      pending_.clear();
    }
    // The terminal goes into the editor's mode before the prompt is shown: a key pressed once
    // the prompt is there must reach the editor, not be echoed and held by the terminal's own
    // line mode. The library puts the terminal back when the line is read.
    el_set(el_, EL_PREP_TERM, 1);
    int count = 0;
    const char* got = el_gets(el_, &count);
    // What was typed after the line's end came while the terminal echoed nothing: it is taken
    // now, before the terminal's line mode would echo or join it, and kept for the next reads.
    if (got != nullptr && count > 0) {
      char chunk[256];
      while (typed_ahead()) {
        ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        pending_.append(chunk, static_cast<std::size_t>(n));
      }
    }
    el_set(el_, EL_PREP_TERM, 0);
    remembered_ = false;
    if (got == nullptr || count <= 0) {
      last_.clear();
      return std::nullopt;
    }
    last_.assign(got, static_cast<std::size_t>(count));
    if (!last_.empty() && last_.back() == '\n') last_.pop_back();
    return std::string_view(last_);
  }

  void remember_last() override {
    if (remembered_) return;
    remembered_ = true;
    if (last_.find_first_not_of(" \t") == std::string::npos || !start_history()) return;
    HistEvent event;
    history(history_, &event, H_ENTER, last_.c_str());
  }

 private:
  // Starts the library at the first read; false if it cannot, and lines are read plainly.
  bool start() {
    if (failed_) return false;
    use_terminal_encoding();
    if (start_history()) el_ = el_init("umi", stdin, stdout, stderr);
    if (el_ == nullptr) {
      failed_ = true;
      return false;
    }
    el_set(el_, EL_EDITOR, "emacs");
    // The terminal's settings come back before a signal (Ctrl-C, Ctrl-Z) takes effect.
    el_set(el_, EL_SIGNAL, 1);
    el_set(el_, EL_CLIENTDATA, this);
    el_set(el_, EL_PROMPT, &EditLineEditor::prompt_of);
    el_set(el_, EL_HIST, history, history_);
    for (const KeyBinding& b : extra_bindings) el_set(el_, EL_BIND, b.keys, b.function, nullptr);
    // The wide form keeps the given name and help text (the narrow one keeps copies that it
    // never frees).
    el_wset(el_, EL_ADDFN, L"umi-delete-or-end", L"delete the character under the cursor, or end the input at an empty line",
            &EditLineEditor::delete_or_end);
    bind_end_of_input();
    // The player's own settings (~/.editrc, or the file $EDITRC names) come last and win. One
    // that chooses the vi keys gets the silent end of input there too.
    el_source(el_, nullptr);
    const char* editor = nullptr;
    if (el_get(el_, EL_EDITOR, &editor) == 0 && editor != nullptr && std::string_view(editor) == "vi")
      bind_end_of_input();
    return true;
  }

  void bind_end_of_input() {
    el_set(el_, EL_BIND, "^D", "umi-delete-or-end", nullptr);
    // An end of input typed just before the editor took the terminal over reaches it as a NUL.
    el_set(el_, EL_BIND, "^@", "umi-delete-or-end", nullptr);
  }

  // Ctrl-D. The library's own binding shows "^D" on the screen when it ends the input; this one
  // ends it silently, as the terminal does, and the console ends the line.
  static unsigned char delete_or_end(EditLine* el, int) {
    const LineInfo* line = el_line(el);
    if (line->buffer == line->lastchar) return CC_EOF;
    if (line->cursor == line->lastchar) return CC_ERROR;
    el_cursor(el, 1);
    el_deletestr(el, 1);
    return CC_REFRESH;
  }

  // The library reads, shows and returns characters in the encoding of the C library's
  // character-type setting, which is plain ASCII until a program sets it: a letter outside
  // ASCII would be dropped. The player's own setting is taken, or UTF-8 when theirs is the
  // plain one (or none that exists). Nothing else in umi depends on this setting.
  static void use_terminal_encoding() {
    const char* set = std::setlocale(LC_CTYPE, "");
    if (set == nullptr || std::strcmp(set, "C") == 0 || std::strcmp(set, "POSIX") == 0)
      std::setlocale(LC_CTYPE, "C.UTF-8");
  }

  // The history, made when it is first needed (a line typed ahead may come first).
  bool start_history() {
    if (history_ != nullptr) return true;
    history_ = history_init();
    if (history_ == nullptr) return false;
    HistEvent event;
    history(history_, &event, H_SETSIZE, HISTORY_SIZE);
    history(history_, &event, H_SETUNIQUE, 1);
    return true;
  }

  static char* prompt_of(EditLine* el) {
    void* data = nullptr;
    el_get(el, EL_CLIENTDATA, &data);
    return static_cast<EditLineEditor*>(data)->prompt_.data();
  }

  // Whether the library can show the prompt: printable ASCII only.
  static bool editable(std::string_view prompt) {
    for (char c : prompt)
      if (c < ' ' || c > '~') return false;
    return true;
  }

  // Between reads the terminal is in its own line mode, where input is readable only once a
  // whole line or the end of input has been typed.
  static bool typed_ahead() {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
  }

  // A line from the terminal in its own line mode; none at the end of input or an error. In
  // that mode a read gives at most one line, but what was typed while the terminal was in the
  // editor's mode or the MORE pause's comes in one piece: what follows the first line end is
  // kept for the reads after this one.
  std::optional<std::string_view> plain_read() {
    last_.swap(pending_);
    pending_.clear();
    remembered_ = false;
    char chunk[256];
    for (std::size_t searched = 0;;) {
      if (std::size_t end = last_.find('\n', searched); end != std::string::npos) {
        pending_.assign(last_, end + 1);
        last_.resize(end);
        break;
      }
      searched = last_.size();
      ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (last_.empty()) return std::nullopt;
        break;
      }
      last_.append(chunk, static_cast<std::size_t>(n));
    }
    return std::string_view(last_);
  }

  EditLine* el_ = nullptr;
  History* history_ = nullptr;
  bool failed_ = false;
  std::string prompt_;
  std::string last_;          // the line read last, without its line end
  std::string pending_;       // what a read gave after the end of the line it read
  bool remembered_ = true;  // last_ is in the history already, or there is none
};

}  // namespace

std::shared_ptr<LineEditor> terminal_line_editor() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return nullptr;
  return std::make_shared<EditLineEditor>();
}

#else

std::shared_ptr<LineEditor> terminal_line_editor() { return nullptr; }

#endif

}  // namespace umi

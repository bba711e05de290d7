// The compiler (umc) on source text, with #include: any source compiles to a game file that
// the interpreter loads and umd lists, or fails with well-formed messages and leaves no file.
//
// The input is a main source, optionally followed by files it may include, each introduced
// by a line "@@file NAME" (NAME a relative path of letters, digits, '_', '.' and '-' parts,
// at most a folder deep). They are laid out in a folder of this process's own under /tmp,
// made once and emptied after each input; the main source is main.s there. Its directives
// find the harness's files beside the including file, then in the folders inc/, two/ and one/
// there (as umc's -I folders, in that order), then in the kit's library (lib/ of the source
// tree), as umc would. The compiler runs as umc runs it: the source read from its file, the parser
// on a thread whose stack is sized for the source (a larger one when included files make the
// source longer), its stack guard set for that stack.
//
// Properties:
// - every diagnostic is one line "Error line N: ...", "Fatal Error line N: ..." (N within
//   the file it names, ` in "FILE"` after N for an included file) and a fatal one is the last;
//   the one allowed exception is the name quoted by "Can't open include file", which may hold
//   a line feed of the source's own. A fatal message of the kit's ("ERROR - ...") is one line
//   on standard error and the run's end;
// - the exit status is 1 after any error and 0 otherwise, and a game file exists afterwards
//   exactly when the status is 0;
// - a game file that umc wrote is accepted by the loader (fused and unfused), each of its
//   methods translates, and umd lists it to the end with the counts the loader read;
// - the game's init, run as umi starts a game (under a step budget, with no input), prints
//   the same and ends alike whether the code is fused or not (up to where the budget ends it);
// - compiled again, the source gives the same game file.
//
// With UMVIR_FUZZ_SHOW set in the environment, each input's status and messages are shown on
// standard error (for looking at one input).
#include <pthread.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/compiler.h"
#include "compiler/declarations.h"
#include "compiler/include.h"
#include "compiler/nesting.h"
#include "compiler/writer.h"
#include "disassembler/dump.h"
#include "interpreter/driver.h"
#include "interpreter/game.h"
#include "interpreter/loader.h"
#include "interpreter/translator.h"
#include "interpreter/vm.h"
#include "tests/fuzz/harness.h"

namespace fs = std::filesystem;

namespace {

using umvir_fuzz::Ending;
using umvir_fuzz::property_failed;
using umvir_fuzz::run_guarded;
using umvir_fuzz::take_messages;

// More files than a few make no new case, only slower runs.
constexpr std::size_t max_included_files = 6;

struct SourceFile {
  std::string name;  // relative to the main source's folder
  std::string_view text;
};

// Whether a name from an "@@file" line is one the harness lays out: one or two parts of
// letters, digits, '_', '.' and '-', neither "." nor "..", and not the main source itself.
bool usable_name(std::string_view name) {
  if (name.empty() || name.size() > 40 || name == "main.s") return false;
  int parts = 0;
  std::size_t start = 0;
  for (;;) {
    std::size_t slash = name.find('/', start);
    std::string_view part = name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    for (char c : part) {
      bool fits = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                  c == '.' || c == '-';
      if (!fits) return false;
    }
    if (++parts > 2) return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

// input = main-text { "@@file " NAME LF text }, each "@@file" at the start of a line; the line
// feed before it belongs to the text before. A file whose name is not usable is left out, and
// so is every file past the sixth.
std::vector<SourceFile> split_files(std::string_view input) {
  static constexpr std::string_view marker = "@@file ";
  std::vector<SourceFile> files;
  auto next_marker = [&](std::size_t from) {
    if (from == 0 && input.substr(0, marker.size()) == marker) return std::size_t{0};
    std::size_t at = input.find(std::string("\n").append(marker), from == 0 ? 0 : from - 1);
    return at == std::string_view::npos ? at : at + 1;
  };
  std::size_t at = next_marker(0);
  files.push_back({"main.s", input.substr(0, at)});
  while (at != std::string_view::npos) {
    std::size_t name_start = at + marker.size();
    std::size_t line_end = input.find('\n', name_start);
    if (line_end == std::string_view::npos) break;
    std::string_view name = input.substr(name_start, line_end - name_start);
    std::size_t text_start = line_end + 1;
    at = next_marker(text_start);
    std::string_view text = input.substr(text_start, at == std::string_view::npos ? at : at - text_start);
    if (usable_name(name) && files.size() <= max_included_files) files.push_back({std::string(name), text});
  }
  return files;
}

// The folder of this process's sources and game file: made once, emptied after every input,
// removed when the process ends.
class Workspace {
 public:
  Workspace() {
    std::string pattern = (fs::temp_directory_path() / "umvir-fuzz-source.XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    root_ = pattern;
    sources_ = root_ / "src";
    game_ = (root_ / "game").string();
    main_ = (sources_ / "main.s").string();
  }
  ~Workspace() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  // Writes the files (a later one of the same name replaces an earlier one; one that cannot be
  // made, below a name that is a file, is left out).
  void lay_out(const std::vector<SourceFile>& files) {
    fs::create_directories(sources_);
    for (const SourceFile& file : files) {
      fs::path path = sources_ / file.name;
      std::error_code error;
      fs::create_directories(path.parent_path(), error);
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(file.text.data(), static_cast<std::streamsize>(file.text.size()));
    }
  }

  void clear() {
    std::error_code ignored;
    fs::remove_all(sources_, ignored);
    fs::remove(game_, ignored);
  }

  const std::string& main_path() const { return main_; }
  const std::string& game_path() const { return game_; }
  const fs::path& sources() const { return sources_; }

 private:
  fs::path root_, sources_;
  std::string game_, main_;
};

Workspace& workspace() {
  static Workspace space;
  return space;
}

// The kit's library folder, as umc finds it: lib/ of the source tree, beside the build folder.
const std::string& kit_library() {
  static const std::string folder = library_folder();
  return folder;
}

// Runs body(stack size) on a new thread with a stack of that size, and waits for it.
void run_on_thread(std::size_t size, const std::function<void(std::size_t)>& body) {
  struct Job {
    const std::function<void(std::size_t)>& body;
    std::size_t size;
  } job{body, size};
  auto start = [](void* data) -> void* {
    auto* j = static_cast<Job*>(data);
    j->body(j->size);
    return nullptr;
  };
  pthread_attr_t attributes;
  pthread_t thread;
  if (pthread_attr_init(&attributes) != 0 || pthread_attr_setstacksize(&attributes, size) != 0 ||
      pthread_create(&thread, &attributes, start, &job) != 0)
    property_failed("a thread for the parser could be started");
  pthread_attr_destroy(&attributes);
  pthread_join(thread, nullptr);
}

// What a compilation gave.
struct Compilation {
  Ending ending;         // the program's end inside the compiler (a fatal error)
  int status = 0;        // the status compile_game would return, when it returned
  std::string messages;  // the diagnostics (umc's standard output, less its banner)
  std::string errors;    // standard error's messages
};

// Compiles the main source into the game file as umc's driver does.
Compilation compile_source(const Workspace& space) {
  Compilation result;
  umvir_fuzz::StringStream messages;
  IncludeSettings settings;
  settings.main_path = space.main_path();
  for (const char* folder : {"inc", "two", "one"}) settings.dirs.push_back((space.sources() / folder).string());
  settings.library = kit_library();
  std::unique_ptr<Compiler> compiler;
  result.ending = run_guarded([&] {
    compiler = std::make_unique<Compiler>(Source(space.main_path().c_str()), messages.get(), settings);
    Nesting& nesting = compiler->nesting;
    nesting.source_bytes = compiler->lexer.size();
    nesting.stack_request = compiler_stack_size(nesting.source_bytes);
    for (;;) {
      bool larger = false;
      Ending ending;
      run_on_thread(nesting.stack_request, [&](std::size_t stack_size) {
        // Guarded on the thread itself: an end of the program may not leave the thread.
        ending = run_guarded([&] {
          compiler->nesting.stack = StackGuard(stack_size);
          if (!compile(*compiler)) {
            larger = true;
            return;
          }
          compiler->lexer.release_source();
          write_game_file(*compiler, space.game_path().c_str());
          if (compiler->diagnostics.failed()) remove_game_file(space.game_path().c_str());
          result.status = compiler->diagnostics.failed() ? 1 : 0;
        });
      });
      if (ending.ended) throw umvir_fuzz::ProgramEnded{ending.status};
      if (!larger) return;
      nesting.stack_request = compiler_stack_size(2 * nesting.source_bytes);
    }
  });
  compiler.reset();
  result.messages = messages.text();
  result.errors = take_messages();
  return result;
}

// A file's whole content (empty when it cannot be read).
std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The number of lines a file of this text has for the compiler: up to its first byte 26, one
// more than its line feeds.
long line_count(std::string_view text) {
  text = text.substr(0, text.find('\x1a'));
  long lines = 1;
  for (char c : text) lines += c == '\n';
  return lines;
}

// The lines of the file a diagnostic names (by its label; "" for the main source), or -1 when
// the harness cannot read it.
long lines_of(const std::string& label, const std::vector<SourceFile>& files, std::map<std::string, long>& known) {
  if (label.empty()) return line_count(files.front().text);
  auto found = known.find(label);
  if (found != known.end()) return found->second;
  fs::path path = label;
  if (path.is_relative()) path = fs::path(kit_library()) / label;
  std::error_code error;
  long lines = fs::is_regular_file(path, error) ? line_count(file_bytes(path)) : -1;
  known.emplace(label, lines);
  return lines;
}

// diagnostic = ("Error" | "Fatal Error") " line " N [" in " '"' FILE '"'] ": " MESSAGE; returns
// whether it is fatal, and checks N against the file it names.
bool check_diagnostic(std::string_view line, const std::vector<SourceFile>& files,
                      std::map<std::string, long>& known) {
  bool fatal;
  if (line.starts_with("Error line ")) {
    fatal = false;
    line.remove_prefix(11);
  } else if (line.starts_with("Fatal Error line ")) {
    fatal = true;
    line.remove_prefix(17);
  } else {
    property_failed("a message is a diagnostic", line);
  }
  long number = 0;
  std::size_t digits = 0;
  while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9' && digits < 9)
    number = number * 10 + (line[digits++] - '0');
  if (digits == 0) property_failed("a diagnostic has its line number", line);
  line.remove_prefix(digits);
  std::string label;
  if (line.starts_with(" in \"")) {
    std::size_t close = line.find("\": ", 5);
    if (close == std::string_view::npos) property_failed("an included file's name is quoted", line);
    label = line.substr(5, close - 5);
    line.remove_prefix(close + 1);
  }
  if (!line.starts_with(": ") || line.size() == 2) property_failed("a diagnostic has its message", line);
  long lines = lines_of(label, files, known);
  if (number < 1 || (lines >= 0 && number > lines))
    property_failed("a diagnostic's line is within its file",
                    std::string(line) + " at line " + std::to_string(number) + " of " + std::to_string(lines));
  return fatal;
}

// Checks the diagnostics and the status against each other; returns whether the compilation
// should have written a game file.
bool check_messages(const Compilation& result, const std::vector<SourceFile>& files) {
  std::map<std::string, long> known;
  std::string_view text = result.messages;
  bool fatal = false, any = false;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    if (end == std::string_view::npos) property_failed("a diagnostic ends its line", text);
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    if (fatal) property_failed("nothing follows a fatal error", line);
    fatal = check_diagnostic(line, files, known);
    any = true;
    // A name quoted from the source holds what the source spelled, line feeds too: the rest of
    // the text is that name's and the message's end.
    if (fatal && line.find(": Can't open include file \"") != std::string_view::npos && !text.empty()) {
      if (!text.ends_with("\"\n")) property_failed("an include file's name is quoted", text);
      text = {};
    }
  }
  std::string_view errors = result.errors;
  if (!errors.empty()) {
    if (!errors.starts_with("ERROR - ") || errors.find('\n') != errors.size() - 1)
      property_failed("a fatal message of the kit's is one line ERROR - ...", errors);
    if (!result.ending.ended) property_failed("a fatal message ends the program", errors);
    if (fatal) property_failed("one fatal message at most", errors);
    fatal = true;
  }
  if (result.ending.ended) {
    if (result.ending.status != 1) property_failed("a fatal error ends with status 1");
    if (!fatal) property_failed("the program ends only after a fatal message", result.messages);
    return false;
  }
  if (fatal) property_failed("a fatal error ends the program", result.messages);
  if (result.status != (any ? 1 : 0)) property_failed("the status is 1 exactly after an error", result.messages);
  return result.status == 0;
}

// The listing must name the count the loader read, on a line of its own.
void check_count(const std::string& listing, int count, const char* what) {
  std::string line = std::to_string(count) + " " + what + "\n";
  if (!listing.starts_with(line) && listing.find("\n" + line) == std::string::npos)
    property_failed("umd lists the counts the loader read", line);
}

// The steps (method entries and backward jumps) a game's init may take in the harness.
constexpr std::int64_t init_steps = 20000;

// What a game's init printed and how it ended.
struct InitRun {
  std::string output;
  Ending ending;
  std::string errors;

  bool spent() const { return ending.ended && ending.status == umi::STEP_BUDGET_SPENT; }
  bool operator==(const InitRun& other) const {
    return output == other.output && ending.ended == other.ending.ended && ending.status == other.ending.status &&
           errors == other.errors;
  }
};

// Whether the unfused run went as the fused one did. Both count a step at each method entry and
// each backward jump taken, but the jump that closes a while loop, fused with the loop's test,
// is taken only while the loop goes on, where the unfused code jumps back once more to the test:
// the fused code spends fewer steps for the same work. So where the unfused run spent its steps
// it must have printed the start of what the fused run did; the fused run may spend its steps
// only where the unfused run did too; otherwise the two are the same.
bool start_alike(const InitRun& fused, const InitRun& unfused) {
  if (fused.spent()) return unfused.spent() && fused.output.starts_with(unfused.output);
  if (unfused.spent()) return fused.output.starts_with(unfused.output);
  return fused == unfused;
}

// Starts the game as umi does, under the step budget, with nothing to read: a question asked
// (a save's file name, say) meets the end of the input and ends the run.
InitRun run_init(const std::shared_ptr<const umi::Program>& program) {
  static std::FILE* const no_input = std::fopen("/dev/null", "r");
  if (no_input == nullptr) property_failed("/dev/null opens");
  InitRun run;
  run.ending = run_guarded([&] {
    umi::Game game(program);
    game.console.set_io(umi::ConsoleIo{[&run](std::string_view bytes) { run.output.append(bytes); }, [] {}});
    game.console.set_input(no_input);
    game.steps_left = init_steps;
    umi::start_game(game);
    game.console.putc('\n');  // the last word, which nothing ended
  });
  std::clearerr(no_input);
  run.errors = take_messages();
  return run;
}

// Loads, translates and lists the game file umc wrote, and runs its init with the code fused
// and unfused.
void check_game(const std::string& game) {
  InitRun fused_run;
  for (bool fuse : {true, false}) {
    std::shared_ptr<const umi::Program> program;
    Ending loading = run_guarded([&] {
      program = umi::load_program(game.c_str(), fuse);
      for (const umi::Method& method : program->methods) umi::translate_method(*program, method);
    });
    std::string errors = take_messages();
    if (loading.ended || !errors.empty()) property_failed("the interpreter takes what umc wrote", errors);
    InitRun run = run_init(program);
    if (!fuse) {
      if (!start_alike(fused_run, run))
        property_failed("fused and unfused code start the game alike", fused_run.output + "\n--- unfused:\n" + run.output);
      continue;
    }
    fused_run = run;
    umvir_fuzz::StringStream out;
    Ending listing = run_guarded([&] { dump_game(game.c_str(), out.get()); });
    errors = take_messages();
    if (listing.ended || !errors.empty()) property_failed("umd lists what umc wrote to the end", errors);
    std::string text = out.text();
    check_count(text, program->nstrings(), "strings");
    check_count(text, program->nclasses(), "classes");
    check_count(text, program->nmethods(), "methods");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  Workspace& space = workspace();
  const std::vector<SourceFile> files = split_files(input);
  space.lay_out(files);
  take_messages();
  Compilation result = compile_source(space);
  if (std::getenv("UMVIR_FUZZ_SHOW") != nullptr) {
    // For a person running one input: what the compiler said.
    std::string shown = "status " + std::to_string(result.ending.ended ? result.ending.status : result.status) +
                        (result.ending.ended ? " (ended)\n" : "\n") + result.messages + result.errors;
    [[maybe_unused]] ssize_t n = write(2, shown.data(), shown.size());
  }
  bool compiled = check_messages(result, files);
  bool exists = fs::exists(space.game_path());
  if (exists != compiled) property_failed(compiled ? "a compiled game has its file" : "a failed compilation leaves no game file");
  if (compiled) {
    check_game(space.game_path());
    // The same source again gives the same file: nothing in it depends on where the compiler's
    // objects happened to lie, or on memory it never set.
    std::string first = file_bytes(space.game_path());
    fs::remove(space.game_path());
    Compilation again = compile_source(space);
    if (again.ending.ended || again.status != 0 || !again.messages.empty() || file_bytes(space.game_path()) != first)
      property_failed("the same source compiles to the same game file");
  }
  space.clear();
  return 0;
}

// umd's listing, on any bytes as a game file.
//
// Properties: the listing ends with a whole line (or is empty), also when the file ends early or
// has no magic and the listing stops with a message, since a line is printed only once every
// field it shows has been read; a stop is status 1 with one message line; and a file that the
// loader accepts is listed to its end, with nothing on standard error.
#include <cstdint>
#include <string>

#include "disassembler/dump.h"
#include "interpreter/loader.h"
#include "tests/fuzz/harness.h"
#include "tests/fuzz/open_files.h"

namespace {

using umvir_fuzz::property_failed;

bool one_line(const std::string& text) {
  return !text.empty() && text.back() == '\n' && text.find('\n') == text.size() - 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const umvir_fuzz::OpenFiles open_files;
  umvir_fuzz::take_messages();
  umvir_fuzz::MemoryFile file({data, size});

  umvir_fuzz::StringStream out;
  umvir_fuzz::Ending listed = umvir_fuzz::run_guarded([&] { dump_game(file.path().c_str(), out.get()); });
  const std::string listing = out.text();
  const std::string messages = umvir_fuzz::take_messages();
  if (!listing.empty() && listing.back() != '\n') property_failed("the listing ends with a whole line");
  if (listed.ended) {
    if (listed.status != 1 || !one_line(messages))
      property_failed("a listing that stops ends with status 1 and one message line", messages);
  } else if (!messages.empty()) {
    property_failed("a listing to the end leaves no message", messages);
  }

  umvir_fuzz::Ending loaded = umvir_fuzz::run_guarded([&] { umi::load_program(file.path().c_str()); });
  umvir_fuzz::take_messages();
  if (!loaded.ended && listed.ended) property_failed("a game file the loader accepts is listed to the end", messages);
  return 0;
}

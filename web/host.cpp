#include "web/host.h"

#include <emscripten.h>

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "interpreter/console.h"

// The bytes go over in slices, so that no call passes more arguments than a JS engine takes.
EM_JS(void, umvir_host_write, (const char* bytes, std::size_t length), {
  let text = "";
  for (let at = 0; at < length; at += 8192) {
    const end = Math.min(length, at + 8192);
    text += String.fromCharCode.apply(null, HEAPU8.subarray(bytes + at, bytes + end));
  }
  Module.umvirHost.write(text);
});

EM_ASYNC_JS(void, umvir_host_wait_key, (), { await Module.umvirHost.waitKey(); });

// The line in a block from malloc (freed by the caller), its length stored at length; null at
// the end of input.
EM_ASYNC_JS(char*, umvir_host_read_line, (std::size_t* length), {
  const line = await Module.umvirHost.readLine();
  if (line === null || line === undefined) return 0;
  const text = String(line);
  const block = _malloc(text.length + 1);
  for (let i = 0; i < text.length; i++) {
    const code = text.charCodeAt(i);
    HEAPU8[block + i] = code < 256 ? code : 63;
  }
  HEAPU32[length >> 2] = text.length;
  return block;
});

namespace umi {

namespace {

// The lines of one answer from the page that are still to be read, shared by every copy of
// the hooks (a game's console is copied for /undo: the input belongs to whoever plays).
struct PendingLines {
  std::string text;
  std::size_t at = 0;
  bool waiting = false;  // text from at on holds lines not yet read
};

std::optional<std::string> next_line(PendingLines& pending) {
  if (!pending.waiting) {
    std::size_t length = 0;
    char* block = umvir_host_read_line(&length);
    if (block == nullptr) return std::nullopt;
    pending.text.assign(block, length);
    std::free(block);
    pending.at = 0;
    pending.waiting = true;
  }
  std::string_view rest = std::string_view(pending.text).substr(pending.at);
  std::size_t end = rest.find('\n');
  if (end == std::string_view::npos) {
    pending.waiting = false;
    return std::string(rest);
  }
  pending.at += end + 1;
  // A line feed at the very end closes the last line; no empty line follows it.
  pending.waiting = pending.at < pending.text.size();
  return std::string(rest.substr(0, end));
}

}  // namespace

ConsoleIo web_console_io() {
  ConsoleIo io;
  io.write = [](std::string_view bytes) { umvir_host_write(bytes.data(), bytes.size()); };
  io.wait_key = [] { umvir_host_wait_key(); };
  io.hold = true;
  auto pending = std::make_shared<PendingLines>();
  io.read_line = [pending](std::size_t) { return next_line(*pending); };
  return io;
}

}  // namespace umi

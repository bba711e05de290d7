/*
 * Builds one HTML page that holds both a game and the player that runs it. Control starts in
 * write_web_page, which locates and loads the player's files, reads the game back from disk, has
 * web_page assemble the whole text in memory, and creates the output only after that. web_page
 * cuts index.html at four fixed pieces of text and fills the gaps, using a different encoder for
 * each kind of content: base64 for binary data, script_string for the name and inline_script for
 * code. The file-level page_name is shared with the cleanup, so it must be set before the cleanup
 * is registered.
 */
#include "compiler/web_page.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "compiler/writer.h"
#include "support/binfile.h"
#include "support/checked.h"
#include "support/paths.h"

namespace {

// The tags of index.html that load the player's files, and its marker line for the embedded
// game, exactly as the page writes them.
constexpr std::string_view style_tag = R"(<link rel="stylesheet" href="player.css">)";
constexpr std::string_view core_tag = R"(<script src="umvir-core.js"></script>)";
constexpr std::string_view page_tag = R"(<script src="player.js"></script>)";
constexpr std::string_view embedded_marker = "<!-- umvir:embedded -->";

std::optional<std::string> read_whole(const std::string& path) {
  if (is_folder(path)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  // An empty file sets the fail bit of text, not of in, so it comes back as an empty string and
  // not as nullopt.
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(text).str();
}

// The name of the page being written, for the fatal cleanup that removes a partial page.
std::string page_name;

void remove_partial_page() { remove_game_file(page_name.c_str()); }

// The game's name in the page: the game file's name without its folders.
std::string_view base_name(std::string_view path) {
  // Both separators count: "games/cave.bin" gives "cave.bin", and a path without either is
  // returned whole.
  std::size_t separator = path.find_last_of("/\\");
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

}  // namespace

std::string web_player_folder() {
  std::string bin = program_folder();
  if (bin.empty()) return {};
  // The paths are joined without a slash, so bin has to end in one. Only lib is tested here; a web
  // folder that is absent shows up later, when read_web_player fails to read its files.
  if (is_folder(bin + "../share/umvir/lib")) return bin + "../share/umvir/web";
  if (is_folder(bin + "../../lib")) return bin + "../../build/web";
  return {};
}

std::optional<WebPlayer> read_web_player(const std::string& folder) {
  if (folder.empty()) return std::nullopt;
  WebPlayer player;
  const std::array<std::pair<const char*, std::string*>, 5> files = {{
      {"index.html", &player.index},
      {"player.css", &player.style},
      {"umvir-core.js", &player.core},
      {"player.js", &player.page},
      {"umvir-core.wasm", &player.wasm},
  }};
  for (const auto& [name, text] : files) {
    std::optional<std::string> read = read_whole(folder + "/" + name);
    if (!read) return std::nullopt;
    *text = std::move(*read);
  }
  return player;
}

std::string base64(std::string_view bytes) {
  static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // The casts matter where char is signed: a byte of 0x80 or more would sign-extend and
    // overwrite the bits of its neighbours. "Man" is 4D 61 6E, which splits into 19, 22, 5, 46 and
    // gives "TWFu".
    unsigned group = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                     static_cast<unsigned char>(bytes[i + 2]);
    for (int shift : {18, 12, 6, 0}) out += digits[(group >> shift) & 63];
  }
  std::size_t rest = bytes.size() - i;
  // One byte left over fills two digits and two bytes fill three: "M" gives "TQ==" and "Ma" gives
  // "TWE=".
  if (rest > 0) {
    unsigned group = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += digits[(group >> 18) & 63];
    out += digits[(group >> 12) & 63];
    out += rest == 2 ? digits[(group >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string script_string(std::string_view text) {
  std::string out;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == '"' || c == '\\' || c == '<' || c == '>') {
      // Room for the backslash, the x, two hex digits and the terminating NUL; byte is unsigned,
      // so it never needs a third digit.
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      out += escape;
    } else {
      out += c;
    }
  }
  return out;
}

std::string inline_script(std::string_view text) {
  constexpr std::string_view end_tag = "</script";
  std::string out;
  out.reserve(text.size());
  std::size_t start = 0;
  for (std::size_t at = text.find("</"); at != std::string_view::npos; at = text.find("</", at + 2)) {
    std::string_view rest = text.substr(at);
    // The length test has to come first, because std::equal reads end_tag.size() characters from
    // rest.
    if (rest.size() < end_tag.size() ||
        !std::equal(end_tag.begin(), end_tag.end(), rest.begin(),
                    [](char tag, char c) { return tag == std::tolower(static_cast<unsigned char>(c)); }))
      continue;
    // Copies up to and including the '<', then resumes at the '/', so the original case survives:
    // "a</SCRIPT>" becomes "a<\/SCRIPT>".
    out.append(text, start, at + 1 - start);
    out += '\\';
    start = at + 1;
  }
  out.append(text, start);
  return out;
}

std::string web_page(const WebPlayer& player, std::string_view name, std::string_view game, std::string& missing) {
  // Each piece of index.html to replace, found in the page as the player wrote it (never in
  // text put in by another replacement), in the order they stand there.
  struct Replacement {
    std::string_view tag;
    std::size_t at;
    std::string text;
  };
  std::array<Replacement, 4> replacements = {{
      {style_tag, 0, "<style>" + player.style + "</style>"},
      {embedded_marker, 0,
       "<script>window.UMVIR_EMBEDDED = {name: \"" + script_string(name) + "\", game: \"" + base64(game) +
           "\", core: \"" + base64(player.wasm) + "\"};</script>"},
      {core_tag, 0, "<script>" + inline_script(player.core) + "</script>"},
      {page_tag, 0, "<script>" + inline_script(player.page) + "</script>"},
  }};
  for (Replacement& replacement : replacements) {
    replacement.at = player.index.find(replacement.tag);
    if (replacement.at == std::string::npos) {
      missing = replacement.tag;
      return {};
    }
  }
  // The copy below only moves forward through index.html, so the pieces must be in page order,
  // whatever their order in the array.
  std::sort(replacements.begin(), replacements.end(),
            [](const Replacement& a, const Replacement& b) { return a.at < b.at; });
  std::string page;
  std::size_t start = 0;
  for (const Replacement& replacement : replacements) {
    // Two pieces cannot overlap: no tag ends with the start of another.
    page.append(player.index, start, replacement.at - start);
    page += replacement.text;
    start = replacement.at + replacement.tag.size();
  }
  page.append(player.index, start);
  return page;
}

int write_web_page(const std::string& game) {
  const std::string page_file = game + ".html";
  std::optional<WebPlayer> player = read_web_player(web_player_folder());
  if (!player) {
    std::fflush(stdout);
    std::fprintf(stderr, "Can't write %s: the web player is not built (make web builds it)\n", page_file.c_str());
    return 1;
  }
  std::optional<std::string> bytes = read_whole(game);
  if (!bytes) fatal("ERROR - Can't open file %s", game.c_str());
  std::string missing;
  std::string page = web_page(*player, base_name(game), *bytes, missing);
  // No tag is empty, so a non-empty missing is a sure sign of failure.
  if (!missing.empty()) {
    std::fflush(stdout);
    std::fprintf(stderr, "Can't write %s: the web player's index.html has no %s\n", page_file.c_str(),
                 missing.c_str());
    return 1;
  }
  page_name = page_file;
  BinFile out = checked_create(page_file.c_str());
  // Registered after the create, so a create that fails does not delete a page already there.
  set_fatal_cleanup(remove_partial_page);
  checked_write(out, page.data(), page.size());
  checked_close(out);
  // Cleared only after the close, which can itself fail; from here on a fatal error leaves the
  // finished page alone.
  set_fatal_cleanup(nullptr);
  return 0;
}

// umc --web: one self-contained page that plays a compiled game in a web browser.
//
// The page is the web player's index.html with its style sheet and its two scripts put inline
// in place of the tags that load them, and the game and the player's WebAssembly module
// embedded as base64 in a script that replaces the page's marker line. Opened from disk it
// fetches nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The files of the web player, as found in its folder.
struct WebPlayer {
  std::string index;  // index.html
  std::string style;  // player.css
  std::string core;   // umvir-core.js
  std::string page;   // player.js
  std::string wasm;   // umvir-core.wasm, its bytes
};

// The web player's folder for the running program: share/umvir/web under the prefix of an
// installed program (PREFIX/bin/umc, where PREFIX/share/umvir/lib is a folder), else build/web
// of the source tree for a program in a build folder of the tree (TREE/BUILD/bin/umc, where
// TREE/lib is a folder); empty when neither holds.
std::string web_player_folder();

// The player's five files read from the folder; nullopt when the folder is empty or any of
// them cannot be read.
std::optional<WebPlayer> read_web_player(const std::string& folder);

// The page for the game: its name (without folders) and the game file's bytes. When index.html
// lacks one of the tags or the marker line, sets missing to it and returns an empty page.
std::string web_page(const WebPlayer& player, std::string_view name, std::string_view game, std::string& missing);

// Standard base64 (A-Z a-z 0-9 + /) with '=' padding.
std::string base64(std::string_view bytes);

// The text as the inside of a double-quoted script string that stays inside its <script>
// element: '"', '\', '<', '>' and control bytes as \xHH escapes; other bytes as they are.
std::string script_string(std::string_view text);

// A script's text made safe inside <script>...</script>: every "</script", in any case,
// becomes "<\/script".
std::string inline_script(std::string_view text);

// umc --web's last step after the game file `game` was written: writes game + ".html" and
// returns 0, or reports on standard error why there is no page (no built player, or one whose
// index.html lacks a tag) and returns 1. A failure to read the game file back or to write
// the page ends the program, removing a partly written page.
int write_web_page(const std::string& game);

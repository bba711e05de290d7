// The console's hooks in the WebAssembly build: the page that runs the core shows the text,
// waits for the key of the MORE pause and reads the player's lines. The page hands the core an
// object Module.umvirHost with three methods:
//
//   write(text)   the bytes printed, as a string of one character per byte (codes 0 to 255);
//   waitKey()     a promise that resolves when the player has pressed a key or clicked;
//   readLine()    a promise of the next line the player typed, without its line end, as a
//                 string of one character per byte, or null at the end of input.
//
// While a promise is pending the core is suspended (the toolchain's asynchronous support) and
// the page keeps running; the core resumes where it stopped once the promise resolves.
#pragma once

namespace umi {

struct ConsoleIo;

// The page's hooks, with held output: what ConsoleIo::standard() gives in the WebAssembly
// build. A line the page hands over with line feeds in it counts as that many lines, read one
// after another; a character whose code is above 255 is taken as '?'.
ConsoleIo web_console_io();

}  // namespace umi

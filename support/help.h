// --help and --version, as a program's only argument: the text on standard output, status 0.
// A program checks for them before anything else it does with its arguments, so that any
// other call (a bare one, `?`, a file name) behaves as it always has.
#pragma once

// When the one argument is --help or --version, prints the help text (the program's usage and
// options, then the lines for --help and --version that every program shares) or the banner
// with a line feed, and ends the program with status 0; otherwise returns. A program that shows its
// banner before looking at its arguments (umc) passes show_banner false. The shared lines'
// descriptions start at the column given, to line up with the program's own options.
void answer_help_or_version(int argc, char** argv, const char* banner, const char* help, bool show_banner = true,
                            int column = 13);

// Golden test cases as data.
//
// A case file is a sequence of sections, each opened by a line "=== KIND [NAME] [noeol]" and
// holding the lines up to the next such line. "noeol" drops the final line feed of the content.
//
//   === comment              free text, ignored
//   === file NAME            a text file laid into the case's scratch directory as written
//   === bytes NAME           a binary file spelled in the byte notation of bytes.h: words,
//                            counted strings, raw bytes, and a method's code as instruction
//                            names with their operands ("INT 1 PRINTSTR RETPROC")
//   === copy NAME PATH       a copy of the repository's file PATH (examples/lighthouse.s, say)
//   === link NAME TARGET     a symbolic link NAME to TARGET (/dev/full, say)
//   === run                  one command per line ("umc castle", "umi castle"); every command
//                            but the last must succeed, the last one is checked
//   === stdin                what the last command reads on standard input (default: nothing)
//   === stdout / === stderr  the last command's exact output (default: empty)
//   === status               its exit status (default 0)
//   === filesize-limit       a number of bytes: the last command's writes beyond it fail
//                            (and raise SIGXFSZ, at its default action, as from a shell)
//   === memory-limit         a number of bytes of address space for the last command; such a
//                            case is skipped in a sanitizer build, which cannot run under one
//   === stack-limit          a number of bytes of stack for the last command
//   === closed               standard streams closed (not just empty) for the last command,
//                            one a line: stdin, stdout or stderr; a closed stream's section
//                            (stdin, stdout, stderr) is then left out
//   === exists               names that must exist after the run, one per line
//   === absent               names that must not exist after the run
//   === files                every name in the scratch directory after the run, one per line
//                            in any order, those inside subdirectories as DIR/NAME: no other
//                            file may exist (a temporary file left behind, say)
//   === expect-bytes NAME    the exact bytes of file NAME after the run, in the byte notation
//   === listing NAME         the exact output of "umd NAME" after the run
//   === same NAME PATH       file NAME as laid before the run is the repository's file PATH
//   === code NAME INDEX      the code of method INDEX of game file NAME after the run, one
//                            instruction a line: its name, and its operand when it takes one
//   === case NAME            starts one case of a table: the sections before the first case
//                            are shared by every case, and a case's own section replaces a
//                            shared one of the same kind and name
#pragma once

#include <string>
#include <vector>

struct CaseSection {
  std::string kind;
  std::string name;
  std::string index;  // the third word of a header, for "code NAME INDEX"
  std::string content;
  int line = 0;  // line of the section header in the case file
};

struct CaseFile {
  std::string path;
  std::vector<CaseSection> sections;

  const CaseSection* find(const std::string& kind) const;
};

// Parses a case file; on a malformed file returns false and sets error.
bool parse_case(const std::string& path, const std::string& text, CaseFile& out, std::string& error);

// The cases of a parsed file with their names: the file itself when it has no "case" section,
// else one case per "case" section, the shared sections merged in.
std::vector<std::pair<std::string, CaseFile>> split_cases(const CaseFile& file);

// Splits a command line at spaces; "double quotes" keep spaces and may be empty ("").
std::vector<std::string> split_command(const std::string& line);

// Checked operations shared by the three programs.
//
// None of these routines returns a failure: each either does its job or ends the program
// through fatal() with a fixed message on standard error and exit status 1. Standard output is
// flushed before any message goes to standard error (after the program's own output buffer, see
// set_fatal_flush), so the earlier text stays ahead of it.
#pragma once

#include <cstddef>
#include <cstdio>

// Formats the message printf-style, writes it and one line feed to standard error and exits
// with status 1 through the normal exit path (open streams are flushed and closed).
[[noreturn]] void fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Ends the program with the status: every place where the programs end other than by returning
// from main comes here (fatal messages, the end of input at a prompt, a finished walkthrough
// check). By default it calls std::exit.
[[noreturn]] void end_program(int status);

// A routine that end_program runs instead of std::exit, for a host that runs the kit's code
// inside a process of its own (the fuzzing harnesses): it must not return, and ends the run in
// progress by throwing. Null (the default) restores std::exit; a routine that returns is
// followed by std::exit all the same.
void set_program_end(void (*end)(int status));

// A routine run by fatal() just before the program exits, for example to remove a partly
// written file. Null (the default) runs nothing.
void set_fatal_cleanup(void (*cleanup)());

// A routine run by fatal() and report_assertion() first of all, for a program that keeps output
// in a buffer of its own: it hands that output to standard output, ahead of the message. Null
// (the default) runs nothing.
void set_fatal_flush(void (*flush)());

// The message of the fatal() call in progress, without its line feed (at most 511 bytes of
// it), for a cleanup routine that reports it somewhere else too; empty outside such a call.
const char* fatal_message();

// Returns an uninitialised block of at least size bytes, released with std::free. A request
// for 0 bytes is refused like a failed one.
void* checked_alloc(std::size_t size);

// The action of a failed internal consistency check: reports the expression, the source line
// of the check and the module name ("umc" or "umi") and exits with status 1.
[[noreturn]] void report_assertion(const char* expression, const char* module, unsigned line);

// Opens a buffered stream with a standard mode string, or ends the program.
std::FILE* checked_fopen(const char* name, const char* mode);

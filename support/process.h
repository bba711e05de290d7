// Start-up settings of the programs that write files of their own (the compiler's game file,
// the interpreter's saved positions and transcripts).
//
// A write past a file-size limit raises SIGXFSZ, whose default action kills the process
// mid-write: the compiler would leave a partly written game file, the interpreter would lose
// the game. With the signal ignored such a write fails with EFBIG like any other failed write,
// and the program reports it through its own message. The lister writes only its listing to
// standard output and keeps the default, so a listing cut by the limit does not end as success.
//
// A standard stream that the program was started with closed (descriptor 0, 1 or 2 not open)
// is opened on /dev/null: otherwise the next file the program opens would take that
// descriptor, and what goes to the stream would go into the file (the game's text into a
// transcript, say) or be read from it. Output to such a stream is lost, as to a closed one.
#pragma once

// Called first thing in main.
void prepare_process();

// Start-up settings of the programs that write files of their own (the compiler's game file,
// the interpreter's saved positions).
//
// A write past a file-size limit raises SIGXFSZ, whose default action kills the process
// mid-write: the compiler would leave a partly written game file, the interpreter would lose
// the game. With the signal ignored such a write fails with EFBIG like any other failed write,
// and the program reports it through its own message. The lister writes only its listing to
// standard output and keeps the default, so a listing cut by the limit does not end as success.
#pragma once

// Called first thing in main.
void prepare_process();

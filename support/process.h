// Start-up settings shared by the three programs.
//
// A write past a file-size limit raises SIGXFSZ, whose default action kills the process
// mid-write: a compiler would leave a partly written game file, an interpreter would lose the
// game. With the signal ignored such a write fails with EFBIG like any other failed write, and
// the programs report it through their own messages.
#pragma once

// Called first thing in main.
void prepare_process();

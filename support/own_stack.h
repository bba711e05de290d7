// Running a deeply recursive job on a stack of the size it needs.
//
// The main thread's stack is whatever the shell's limit allows (often 8 MB, sometimes far
// less). A job whose recursion depth follows its input runs on it only when that limit covers
// the size the job asks for and no limit on address space could stop the stack from growing
// that far; otherwise the job runs on a new thread whose stack has the size asked for. That
// stack is address space, touched only as deep as the job goes. Under a limit on address
// space it takes at most a quarter of what is still free, leaving the rest to the heap; when a
// stack that large cannot be had the request is halved until one can, down to 128 KiB, and
// failing that the job runs on the calling thread after all, counting on at most half of the
// free address space. Either way the job is told the size of a stack it can count on, so that
// a stack guard (stack_guard.h) can make running out of it the job's own orderly error.
#pragma once

#include <cstddef>

// Runs job(argument, stack size) as described and returns its result; called from the main
// thread. The job may end the whole program with exit(); the calling thread waits for it
// meanwhile.
int run_on_own_stack(std::size_t size, int (*job)(void*, std::size_t), void* argument);

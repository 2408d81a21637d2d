// The conductor: the process's start-up and its orderly end.
#pragma once

// The process entry on the window thread: builds the runtime state, starts the
// program, timer and main-loop threads, then creates the window and runs its
// event loop.
int runtime_main(int argc, char** argv);

// Runs the shutdown: stop the workers, wait for them, close files, exit(0).
[[noreturn]] void shutdown_run();

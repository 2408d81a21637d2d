// The process entry of every program built on the runtime.
#include "runtime/core/runtime.h"

int main(int argc, char** argv) { return runtime_main(argc, argv); }

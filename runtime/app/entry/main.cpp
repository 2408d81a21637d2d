// The process entry of every program built on the runtime.
#include "runtime/app/app.h"

int main(int argc, char** argv) { return runtime_main(argc, argv); }

// The executable each layer's check links: the whole layer and the layers
// below it, and nothing else. It is never run; its link is the check, failing
// on any symbol the layer takes from a layer above.

// The program sits above every layer: the conductor starts it.
void program_main(int) {}

int main() { return 0; }

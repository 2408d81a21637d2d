// The random-number seed's question, asked on the screen with the line input;
// the generator below reaches it through the function handed down here.
#include "console.h"
#include "input_fields.h"
#include "line_input.h"
#include "runtime/text/random_clock.h"

int32_t random_seed_prompt() {
    static constexpr char prompt[] = "Random-number seed (-32768 to 32767)? ";
    text_print_bytes(prompt, sizeof prompt - 1, false);
    int16_t seed = 0;
    input_targets.input_address[1] = &seed;
    input_targets.input_type[1] = 16;  // signed 16-bit
    line_input(1, true);
    return seed;
}

void random_seed_prompt_install() { random_seed_asker_set(random_seed_prompt); }

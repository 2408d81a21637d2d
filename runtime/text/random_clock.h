// Random numbers, the time-of-day clock, waits and the float-to-integer
// rounding rule. Program thread only, except round_to_int64.
//
// Every operation except round_to_int64 does nothing and returns 0 while an
// error is pending.
#pragma once

#include <cstdint>

// Seconds since local midnight, in steps of 1/18.2 s as a 4-byte float when
// no accuracy is given, otherwise rounded to multiples of accuracy (error 5
// when accuracy is not above 0).
double clock_seconds(double accuracy, bool accuracy_given);

// Mode 1: seed from value; mode 3: restart, seeded from value; any other
// mode asks the user for a seed on the destination image.
void random_seed(double value, int32_t mode);
// The asking mode's question, handed down by the screen at start-up (text
// reaches the screen through it and includes nothing of it): asks the user
// and returns the number typed.
using SeedAsker = int32_t (*)();
void random_seed_asker_set(SeedAsker asker);
// Seeds from a 16-bit integer, as the asking mode does with the number typed.
void random_seed_integer(int32_t value);
// The next number in [0, 1): x = 0 repeats the last one, x < 0 reseeds from
// x's bits first. Without x, x = 1.
float random_next(float x, bool x_given);
// The generator's state and the seed the program started with (327680).
uint32_t random_state_get();
void random_state_reset();

// Waits seconds (when given and above 0) or until a key press or a stop,
// running the event check all the while.
void wait_seconds(double seconds, bool seconds_given);

// To the nearest integer, ties to even (the processor's rounding mode); above
// 2^63 - 1, bit 63 stands for 2^63.
int64_t round_to_int64(double x);

// The number-text writers under the string-valued operations, for tests and
// for callers that have their own buffer. Each returns the length written.
#pragma once

#include <cstdint>

int single_text(float x, char* out);       // out: 16 bytes
int double_text(double x, char* out);      // out: 32 bytes
int signed_text(int64_t x, char* out);     // out: 20 bytes; "% lli"
int unsigned_text(uint64_t x, char* out);  // out: 21 bytes; " %llu"

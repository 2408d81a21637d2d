// The file layer: program file numbers, opening in binary mode, reads into
// memory, closing, deleting by pattern, and the start-of-program chain check
// that uses them. Every operation returns at once, doing nothing, while an
// error is pending.
#pragma once

#include <cstdint>

struct RtString;

// Where a read puts its bytes.
struct MemoryRef {
    void* address;
    uint64_t length;
};

// Modes of file_open.
constexpr int32_t file_mode_random = 1;
constexpr int32_t file_mode_binary = 2;
constexpr int32_t file_mode_input = 3;
constexpr int32_t file_mode_output = 4;
constexpr int32_t file_mode_append = 5;

// The highest file number a program may use.
constexpr int32_t file_number_max = 32767;

// Start-up: the lists of open files and devices.
void file_lists_create();
// Shutdown, after the program thread has parked: closes every open file.
void file_close_all();
// The program's first step: takes over a chain file named on the command
// line (chain_check.cpp).
void chain_check();

// The lowest file number that is not open (from 1).
int32_t file_free_number();
// Opens name as file number; only binary mode is built (other modes: error
// 73). access and lock are the clauses of the open statement, 0 when absent;
// the record length belongs to random mode. Frees a temporary name.
void file_open(RtString* name, int32_t mode, int32_t access, int32_t lock, int32_t number, int64_t record_length,
               bool record_length_given);
// Reads the reference's length at the 1-based position, or at the current
// one when none is given. Past the end of the file the rest is zeros.
void file_get(int32_t number, int64_t position, bool position_given, MemoryRef target);
// Reads at the current position (the chain check's reads).
void file_read(int32_t number, MemoryRef target);
void file_close(int32_t number);
// Deletes the plain files matching name (wildcards in its last part); the
// number deleted.
int32_t file_kill(RtString* name);

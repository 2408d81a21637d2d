// The strings subsystem's state, shared by its own files and its tests: the
// descriptor pool, the two storage areas with their string lists, and the
// temporary list. Other subsystems use strings.h only.
#pragma once

#include "strings.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Sizes of the structures built from zero; tests shrink them to force
// compaction and growth.
struct StringStorageConfig {
    uint32_t descriptor_block = 65536;    // descriptors per pooled block
    uint32_t release_room = 65536;        // first room of the released-descriptor stack
    uint32_t list_capacity = 65535;       // both string lists
    uint32_t temporary_capacity = 65535;  // the temporary list
    uint32_t main_area_size = 1048576;    // bytes of the main area
    uint32_t low_window_size = 65536;     // bytes of the low-memory window
};

// Marks a vacant entry of a string list or of the temporary list.
inline RtString* const string_vacant = reinterpret_cast<RtString*>(~uintptr_t(0));

// Where the low-memory window starts inside the emulated memory.
constexpr uint32_t low_window_offset = 0x500;
// Bytes at the bottom of the low window that never hold string bytes.
constexpr uint32_t low_area_floor = 256;
// Slack left behind every new ordinary string, and the gap compaction leaves alone.
constexpr uint32_t main_area_slack = 32;

struct StringList {
    RtString** entries = nullptr;  // capacity + 1 entries
    uint32_t count = 0;
    uint32_t capacity = 0;
};

struct StringStorage {
    StringStorageConfig config;

    // Descriptor pool.
    std::vector<RtString*> blocks;  // every block, kept only to rebuild from zero
    RtString* block = nullptr;      // the current block
    uint32_t block_used = 0;
    RtString** released = nullptr;  // stack of released descriptors
    uint32_t released_count = 0;
    uint32_t released_room = 0;

    // Main area.
    char* main_start = nullptr;
    size_t main_size = 0;
    size_t main_used = 0;
    StringList main_list;

    // Low area: string bytes grow upward from low_used, BackLinks downward from low_top.
    char* low_start = nullptr;
    uint32_t low_size = 0;
    uint32_t low_used = low_area_floor;
    uint32_t low_top = 0;
    StringList low_list;

    // Temporary list: position 0 is never used and holds null.
    RtString** temps = nullptr;
    uint32_t temp_count = 1;
    uint32_t temp_capacity = 0;

    RtString* low_empty = nullptr;
    RtString* low_space = nullptr;
};

StringStorage& string_storage();

// Rebuilds the pool, the lists and the main area from zero with these sizes;
// a later string_storage_init keeps them. Tests only.
void string_storage_configure(const StringStorageConfig& config);

// The critical errors of string storage ("Out of memory", caption
// "Critical Error #" and the number less 500).
enum : int {
    critical_descriptor_block = 507,
    critical_release_stack = 508,
    critical_low_list = 509,
    critical_main_list = 510,
    critical_temporary_list = 511,
    critical_main_area = 512,
    critical_low_area_full = 513,
    critical_low_back_link = 514,
    critical_fixed_back_link = 515,
};

// Lists of fixed-size records addressed by small positive handles. Records
// never move, so other threads may keep their addresses; a reader may call
// handle_list_get without a lock while another thread adds.
#pragma once

#include <atomic>
#include <cstdint>

struct PlatformMutex;
using Lock = PlatformMutex*;

Lock lock_new();
void lock_acquire(Lock lock);  // nothing for a null lock
void lock_release(Lock lock);

struct HandleList {
    uint32_t record_size = 0;
    uint32_t trailer_offset = 0;  // a 32-bit trailer after the record: its handle, 0 when free
    uint32_t slot_size = 0;       // record and trailer, rounded up to the heap's alignment

    // Chunks of slots; a new chunk of 2 x capacity + 2 slots when one is full.
    uint8_t** chunks = nullptr;
    uint32_t chunk_count = 0;
    uint32_t chunk_array_capacity = 0;
    uint8_t* current_chunk = nullptr;
    uint32_t chunk_used = 0;
    uint32_t chunk_capacity = 0;

    // Handle -> record address. Readers load the table pointer once and index
    // it; a replaced table is kept alive so such a reader stays valid.
    std::atomic<uint8_t**> table{nullptr};
    uint32_t table_capacity = 0;
    std::atomic<int32_t> highest{0};
    uint8_t*** retired_tables = nullptr;
    uint32_t retired_count = 0;

    int32_t* free_stack = nullptr;
    uint32_t free_depth = 0;
    uint32_t free_capacity = 0;
    int32_t* previous_free_stack = nullptr;

    Lock add_lock = nullptr;
    Lock free_lock = nullptr;
};

HandleList* handle_list_new(uint32_t record_size, bool with_locks);
// The new handle (from 1; the newest freed handle first), its record zeroed.
int32_t handle_list_add(HandleList* list);
// -1 when the handle was in use and is now free; 0 when out of range or free.
int32_t handle_list_free(HandleList* list, int32_t handle);
// The record of a handle in use, or null.
void* handle_list_get(const HandleList* list, int32_t handle);

// The handle list: records in chunks that never move, a handle table that
// readers use without a lock, and a stack of freed handles reused newest first.
#include "handle_list.h"

#include "error.h"
#include "runtime/platform/platform.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

// A list created without locks keeps null locks, and the two calls below then do nothing.
Lock lock_new() { return platform_mutex_new(); }

void lock_acquire(Lock lock) {
    if (lock) platform_mutex_lock(lock);
}

void lock_release(Lock lock) {
    if (lock) platform_mutex_unlock(lock);
}

namespace {

// The 4-byte trailer after each record holds the record's handle while it is live and 0 once it is
// freed. Acquire and release ordering make a reader on another thread see it whole.
uint32_t trailer_load(const HandleList* list, const uint8_t* record) {
    return __atomic_load_n(reinterpret_cast<const uint32_t*>(record + list->trailer_offset), __ATOMIC_ACQUIRE);
}

void trailer_store(const HandleList* list, uint8_t* record, uint32_t value) {
    __atomic_store_n(reinterpret_cast<uint32_t*>(record + list->trailer_offset), value, __ATOMIC_RELEASE);
}

template <typename T>
T* zeroed(uint64_t count) {
    return static_cast<T*>(calloc(size_t(count), sizeof(T)));
}

[[noreturn]] void allocation_failed(uint32_t slot_size) {
    alert_text("list_add: failed to allocate new buffer, structure size:");
    alert_number(int(slot_size));
    // Nothing can be handed out; carrying on would give callers a handle
    // without a record.
    platform_exit(0);
}

void chunk_new(HandleList* list) {
    // Allocates 2c + 2 slots and sets the capacity to 2c + 1, so a chunk holds capacity + 1
    // records. This matches the full test in handle_list_add: with c = 3 the chunk gets 8 slots,
    // the capacity becomes 7, and the chunk is full at 8.
    const uint64_t slots = 2ull * list->chunk_capacity + 2;
    uint8_t* chunk = zeroed<uint8_t>(slots * list->slot_size);
    if (!chunk) allocation_failed(list->slot_size);
    if (list->chunk_count == list->chunk_array_capacity) {
        uint32_t capacity = 2 * list->chunk_array_capacity + 1;
        auto** chunks = static_cast<uint8_t**>(realloc(list->chunks, capacity * sizeof(uint8_t*)));
        if (!chunks) allocation_failed(list->slot_size);
        list->chunks = chunks;
        list->chunk_array_capacity = capacity;
    }
    list->chunks[list->chunk_count++] = chunk;
    list->current_chunk = chunk;
    list->chunk_used = 0;
    list->chunk_capacity = uint32_t(2ull * list->chunk_capacity + 1);
}

void table_grow(HandleList* list) {
    // The table has capacity + 1 entries because index 0 is never a handle. For example, capacity
    // 7 grows to 15, a 16-entry table into which all 8 old entries are copied.
    const uint32_t capacity = 2 * list->table_capacity + 1;
    uint8_t** old_table = list->table.load(std::memory_order_relaxed);
    uint8_t** table = zeroed<uint8_t*>(uint64_t(capacity) + 1);
    auto** retired =
        static_cast<uint8_t***>(realloc(list->retired_tables, (list->retired_count + 1) * sizeof(uint8_t**)));
    if (!table || !retired) allocation_failed(list->slot_size);
    if (old_table) memcpy(table, old_table, (uint64_t(list->table_capacity) + 1) * sizeof(uint8_t*));
    // The new table is published before the capacity is raised, and filled before it is published,
    // so a reader never indexes an incomplete table.
    list->table.store(table, std::memory_order_release);
    list->table_capacity = capacity;
    // A reader on another thread may still index the old table at any later
    // moment, so it is kept rather than freed at the next growth.
    list->retired_tables = retired;
    if (old_table) list->retired_tables[list->retired_count++] = old_table;
}

}  // namespace

HandleList* handle_list_new(uint32_t record_size, bool with_locks) {
    auto* list = new (std::nothrow) HandleList;
    if (!list) allocation_failed(record_size + 4);
    list->record_size = record_size;
    // Records hold any type, so every slot starts on the heap's alignment;
    // the trailer sits on a 4-byte boundary after the record.
    list->trailer_offset = (record_size + 3u) & ~3u;
    list->slot_size =
        (list->trailer_offset + 4u + alignof(std::max_align_t) - 1u) & ~uint32_t(alignof(std::max_align_t) - 1u);
    if (with_locks) {
        list->add_lock = lock_new();
        list->free_lock = lock_new();
    }
    return list;
}

int32_t handle_list_add(HandleList* list) {
    lock_acquire(list->add_lock);
    int32_t handle = 0;
    lock_acquire(list->free_lock);
    // A freed handle is reused first, newest first. Its record is zeroed but keeps its place in
    // the chunk, and its trailer again holds its handle.
    if (list->free_depth > 0) {
        handle = list->free_stack[--list->free_depth];
        uint8_t* record = list->table.load(std::memory_order_relaxed)[handle];
        memset(record, 0, list->record_size);
        trailer_store(list, record, uint32_t(handle));
    }
    lock_release(list->free_lock);
    if (handle == 0) {
        if (!list->current_chunk || list->chunk_used == list->chunk_capacity + 1) chunk_new(list);
        // Fresh handles run 1, 2, 3 in order of adding.
        handle = list->highest.load(std::memory_order_relaxed) + 1;
        uint8_t* record = list->current_chunk + uint64_t(list->chunk_used++) * list->slot_size;
        trailer_store(list, record, uint32_t(handle));
        if (uint32_t(handle) > list->table_capacity) table_grow(list);
        list->table.load(std::memory_order_relaxed)[handle] = record;
        // Raised only after the table entry and trailer are written, so a reader that sees the new
        // highest also finds the record.
        list->highest.store(handle, std::memory_order_release);
    }
    lock_release(list->add_lock);
    return handle;
}

int32_t handle_list_free(HandleList* list, int32_t handle) {
    lock_acquire(list->free_lock);
    int32_t result = 0;
    // Returns -1 only when a live record is freed. A handle out of range, or one already freed
    // (trailer 0), leaves everything unchanged and returns 0.
    if (handle >= 1 && handle <= list->highest.load(std::memory_order_acquire)) {
        uint8_t* record = list->table.load(std::memory_order_acquire)[handle];
        if (trailer_load(list, record) != 0) {
            if (list->free_depth == list->free_capacity) {
                uint32_t capacity = 2 * list->free_capacity + 1;
                auto* stack = zeroed<int32_t>(capacity);
                if (!stack) allocation_failed(list->slot_size);
                if (list->free_stack) memcpy(stack, list->free_stack, list->free_depth * sizeof(int32_t));
                // The stack that is replaced is kept until the next growth, and only the one
                // before it is freed.
                free(list->previous_free_stack);
                list->previous_free_stack = list->free_stack;
                list->free_stack = stack;
                list->free_capacity = capacity;
            }
            list->free_stack[list->free_depth++] = handle;
            trailer_store(list, record, 0);
            result = -1;
        }
    }
    lock_release(list->free_lock);
    return result;
}

void* handle_list_get(const HandleList* list, int32_t handle) {
    // Null for handle 0, for handles beyond the highest ever added, and for freed records.
    if (handle < 1 || handle > list->highest.load(std::memory_order_acquire)) return nullptr;
    uint8_t* record = list->table.load(std::memory_order_acquire)[handle];
    if (!record || trailer_load(list, record) == 0) return nullptr;
    return record;
}

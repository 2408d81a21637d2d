// The file layer's tables: program file numbers (1 and up) name records of
// open files. The table of numbers grows to the highest number used; the
// records sit in one array whose released indices are reused first, with the
// operating-system handles in a parallel array. Everything here runs on the
// program thread, except the close-all of shutdown, which runs after the
// program thread has parked.
#include "file_table.h"

#include "files.h"
#include "runtime/core/error.h"
#include "runtime/core/handle_list.h"
#include "runtime/platform/platform.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

struct FileState {
    int32_t* numbers = nullptr;  // file number - 1 -> record index, -1 when not open
    int32_t number_count = 0;
    FileRecord* records = nullptr;
    int32_t* handles = nullptr;
    ReadAhead* read_ahead = nullptr;
    int32_t record_count = 0;  // records ever made
    int32_t record_capacity = 0;
    int32_t* free_indices = nullptr;  // released records, newest on top
    int32_t free_count = 0;
    uint64_t serial = 0;
    // The runtime's list of open files and devices by handle, for the stream
    // facilities that name files that way; none of this layer's operations
    // fills it.
    HandleList* device_list = nullptr;
};

FileState files;

// Grows an array to at least needed entries, geometrically; false when the
// heap refuses (the array is then unchanged).
template <typename T>
bool grow(T*& array, int32_t& capacity, int32_t needed) {
    if (needed <= capacity) return true;
    int64_t wanted = int64_t(capacity) * 2 + 1;
    if (wanted < needed) wanted = needed;
    auto* grown = static_cast<T*>(realloc(array, size_t(wanted) * sizeof(T)));
    if (!grown) return false;
    array = grown;
    capacity = int32_t(wanted);
    return true;
}

}  // namespace

void file_lists_create() {
    // A layer built again (tests rebuild it between cases) first closes
    // what the previous one left open.
    for (int32_t n = 1; n <= files.number_count; ++n)
        if (files.numbers[n - 1] >= 0) file_record_close(n);
    free(files.numbers);
    free(files.records);
    free(files.handles);
    free(files.read_ahead);
    free(files.free_indices);
    HandleList* list = files.device_list;
    files = FileState{};
    files.device_list = list ? list : handle_list_new(16, false);
}

FileRecord* file_record(int32_t number) {
    if (number < 1 || number > files.number_count) return nullptr;
    const int32_t index = files.numbers[number - 1];
    return index < 0 ? nullptr : &files.records[index];
}

int32_t file_handle(const FileRecord& record) { return files.handles[&record - files.records]; }

ReadAhead& file_read_ahead(const FileRecord& record) { return files.read_ahead[&record - files.records]; }

int32_t file_number_table_size() { return files.number_count; }

FileRecord* file_record_add(int32_t number, int32_t handle) {
    if (number > files.number_count) {
        int32_t capacity = files.number_count;
        if (!grow(files.numbers, capacity, number)) return nullptr;
        for (int32_t n = files.number_count; n < capacity; ++n) files.numbers[n] = -1;
        files.number_count = capacity;
    }
    int32_t index;
    if (files.free_count > 0) {
        index = files.free_indices[--files.free_count];
    } else {
        int32_t capacity = files.record_capacity, handles_capacity = files.record_capacity,
                ahead_capacity = files.record_capacity, free_capacity = files.record_capacity;
        const int32_t needed = files.record_count + 1;
        // The free stack can never hold more than there are records.
        if (!grow(files.records, capacity, needed) || !grow(files.handles, handles_capacity, needed) ||
            !grow(files.read_ahead, ahead_capacity, needed) || !grow(files.free_indices, free_capacity, needed))
            return nullptr;
        files.record_capacity = std::min({capacity, handles_capacity, ahead_capacity, free_capacity});
        index = files.record_count++;
    }
    FileRecord& r = files.records[index];
    r = FileRecord{};
    r.serial = ++files.serial;
    r.in_use = 1;
    r.file_number = number;
    files.handles[index] = handle;
    files.read_ahead[index] = ReadAhead{};
    files.numbers[number - 1] = index;
    return &r;
}

void file_record_close(int32_t number) {
    FileRecord* r = file_record(number);
    if (!r) return;
    const int32_t index = int32_t(r - files.records);
    if (!r->is_screen_device) platform_file_close(files.handles[index]);
    free(r->record_buffer);
    free(files.read_ahead[index].bytes);
    files.read_ahead[index] = ReadAhead{};
    *r = FileRecord{};
    files.handles[index] = -1;
    files.free_indices[files.free_count++] = index;
    files.numbers[number - 1] = -1;
}

void file_close_all() {
    if (error_pending()) return;
    for (int32_t n = 1; n <= files.number_count; ++n) file_record_close(n);
}

// Strings and numbers: runtime strings, number text, the string tests and
// cuts, random numbers, the time-of-day clock and waits.
//
// This file holds the string storage itself. Descriptors come from pooled
// blocks that are never returned, so a descriptor pointer stays valid for the
// life of the process. String bytes live in one of two areas: the main area
// on the C heap, and the low area, a window of the emulated memory whose
// permanent strings each carry a BackLink (length and offset, two
// little-endian words) that code reading the emulated memory can follow.
// Bytes are handed out by bumping an offset, and an area is compacted only
// when an allocation does not fit, so the steady state of a statement never
// touches the C heap. Each area's string list is kept in address order;
// compaction relies on it.
//
// The screen uses the two low-memory strings made at start-up.
#include "strings.h"
#include "field_binding.h"
#include "runtime/core/error.h"
#include "runtime/core/machine.h"
#include "string_storage.h"

#include <cstdlib>
#include <cstring>

namespace {

StringStorage st;
FieldBindingDetach detach_hook = nullptr;

// Listed nowhere and owned by no one, so no operation ever frees or moves it.
RtString empty_constant = [] {
    RtString s{};
    s.data = const_cast<char*>("");
    s.read_only = 1;
    return s;
}();

[[noreturn]] void critical(int n) {
    error_raise(n);
    abort();  // error_raise does not return for these numbers
}

template <typename T>
T* allocate_array(size_t count, bool zeroed) {
    void* p = zeroed ? calloc(count, sizeof(T)) : malloc(count * sizeof(T));
    return static_cast<T*>(p);
}

void storage_release() {
    for (RtString* b : st.blocks) free(b);
    free(st.released);
    free(st.main_start);
    free(st.main_list.entries);
    free(st.low_list.entries);
    free(st.temps);
    st = StringStorage{};
}

void storage_create(const StringStorageConfig& config) {
    storage_release();
    st.config = config;
    st.block = allocate_array<RtString>(config.descriptor_block, true);
    if (!st.block) critical(critical_descriptor_block);
    st.blocks.push_back(st.block);
    st.released_room = config.release_room;
    st.released = allocate_array<RtString*>(config.release_room, false);
    if (!st.released) critical(critical_release_stack);
    st.low_list.capacity = config.list_capacity;
    st.low_list.entries = allocate_array<RtString*>(size_t(config.list_capacity) + 1, false);
    if (!st.low_list.entries) critical(critical_low_list);
    st.main_list.capacity = config.list_capacity;
    st.main_list.entries = allocate_array<RtString*>(size_t(config.list_capacity) + 1, false);
    if (!st.main_list.entries) critical(critical_main_list);
    st.temp_capacity = config.temporary_capacity;
    st.temps = allocate_array<RtString*>(size_t(config.temporary_capacity) + 1, true);
    if (!st.temps) critical(critical_temporary_list);
    st.main_size = config.main_area_size;
    st.main_start = allocate_array<char>(config.main_area_size, false);
    if (!st.main_start) critical(critical_main_area);
}

// The storage exists before any start-up code runs.
struct StorageAtLoad {
    StorageAtLoad() { storage_create(StringStorageConfig{}); }
} storage_at_load;

// ---- the descriptor pool ---------------------------------------------------------

RtString* descriptor_take() {
    if (st.released_count) {
        RtString* d = st.released[--st.released_count];
        *d = RtString{};
        return d;
    }
    if (st.block_used == st.config.descriptor_block) {
        // The old block stays: its descriptors are in use for good.
        RtString* block = allocate_array<RtString>(st.config.descriptor_block, true);
        if (!block) critical(critical_descriptor_block);
        st.blocks.push_back(block);
        st.block = block;
        st.block_used = 0;
    }
    return &st.block[st.block_used++];
}

void descriptor_release(RtString* d) {
    if (st.released_count == st.released_room) {
        uint32_t room = st.released_room * 2;
        void* grown = room > st.released_room ? realloc(st.released, size_t(room) * sizeof(RtString*)) : nullptr;
        if (!grown) critical(critical_release_stack);
        st.released = static_cast<RtString**>(grown);
        st.released_room = room;
    }
    st.released[st.released_count++] = d;
}

// ---- lists -----------------------------------------------------------------------

// Closes up vacant entries (order kept) and doubles the capacity when the
// list is still half full or more.
void list_compact_grow(StringList& list, int critical_number) {
    uint32_t kept = 0;
    for (uint32_t i = 0; i < list.count; ++i) {
        RtString* s = list.entries[i];
        if (s == string_vacant) continue;
        if (i != kept) {
            list.entries[kept] = s;
            s->list_index = kept;
        }
        ++kept;
    }
    list.count = kept;
    if (kept < list.capacity / 2) return;
    uint32_t capacity = list.capacity * 2;
    void* grown =
        capacity > list.capacity ? realloc(list.entries, (size_t(capacity) + 1) * sizeof(RtString*)) : nullptr;
    if (!grown) critical(critical_number);
    list.entries = static_cast<RtString**>(grown);
    list.capacity = capacity;
}

void list_append(StringList& list, RtString* s, int critical_number) {
    if (list.count > list.capacity) list_compact_grow(list, critical_number);
    s->list_index = list.count;
    list.entries[list.count++] = s;
}

void main_list_append(RtString* s) { list_append(st.main_list, s, critical_main_list); }
void low_list_append(RtString* s) { list_append(st.low_list, s, critical_low_list); }

void temporary_append(RtString* s) {
    if (st.temp_count > st.temp_capacity) {
        uint32_t capacity = st.temp_capacity * 2;
        void* grown =
            capacity > st.temp_capacity ? realloc(st.temps, (size_t(capacity) + 1) * sizeof(RtString*)) : nullptr;
        if (!grown) critical(critical_temporary_list);
        st.temps = static_cast<RtString**>(grown);
        st.temp_capacity = capacity;
    }
    s->temp_index = st.temp_count;
    st.temps[st.temp_count++] = s;
    s->temporary = 1;
}

// ---- the low area's BackLinks ------------------------------------------------------

void back_link_write(RtString* s) {
    if (!s->back_link) return;
    const uint32_t length = uint32_t(s->length);
    const uint32_t offset = uint32_t(s->data - st.low_start);
    s->back_link[0] = uint8_t(length);
    s->back_link[1] = uint8_t(length >> 8);
    s->back_link[2] = uint8_t(offset);
    s->back_link[3] = uint8_t(offset >> 8);
}

// Sets aside the next BackLink below top for s and writes it.
void back_link_place(RtString* s, int critical_number) {
    st.low_top -= 4;
    s->back_link = reinterpret_cast<uint8_t*>(st.low_start + st.low_top);
    s->back_link_offset = uint16_t(st.low_top);
    if (st.low_top < st.low_used) critical(critical_number);
    back_link_write(s);
}

// ---- compaction ---------------------------------------------------------------------

// Slides live strings down over the holes in front of them (holes of up to
// the slack are left, so a statement's churn does not move every string),
// then doubles the area when it is still half full or more.
void main_compact(size_t extra) {
    StringList& list = st.main_list;
    char* cursor = st.main_start;
    if (list.count) st.main_used = 0;
    for (uint32_t i = 0; i < list.count; ++i) {
        RtString* s = list.entries[i];
        if (s == string_vacant) continue;
        if (s->data - cursor > ptrdiff_t(main_area_slack)) {
            if (s->length) memmove(cursor, s->data, size_t(s->length));
            s->data = cursor;
        }
        cursor = s->data + s->length;
        st.main_used = size_t(cursor - st.main_start);
    }
    if (2 * st.main_used + extra + main_area_slack < st.main_size) return;

    const size_t size = 2 * st.main_size + extra;
    char* area = static_cast<char*>(malloc(size));
    if (!area) critical(critical_main_area);
    memcpy(area, st.main_start, st.main_used);
    for (uint32_t i = 0; i < list.count; ++i) {
        RtString* s = list.entries[i];
        if (s != string_vacant) s->data = area + (s->data - st.main_start);
    }
    free(st.main_start);
    st.main_start = area;
    st.main_size = size;
}

// Packs the low strings tight from the floor up; the window cannot grow.
void low_compact(uint32_t extra) {
    StringList& list = st.low_list;
    st.low_used = low_area_floor;
    for (uint32_t i = 0; i < list.count; ++i) {
        RtString* s = list.entries[i];
        if (s == string_vacant) continue;
        char* place = st.low_start + st.low_used;
        if (s->data != place) {
            if (s->length) memmove(place, s->data, size_t(s->length));
            s->data = place;
            back_link_write(s);
        }
        st.low_used += uint32_t(s->length);
    }
    if (uint64_t(st.low_used) + extra > st.low_top) critical(critical_low_area_full);
}

// ---- assignment ---------------------------------------------------------------------

bool can_take_over(const RtString* dest, const RtString* src) {
    return src->temporary && !src->fixed && !src->read_only && src->in_low_memory == dest->in_low_memory;
}

// dest takes src's place in the list and its bytes; src's descriptor goes
// straight back to the pool.
void take_over(RtString* dest, RtString* src) {
    StringList& list = dest->in_low_memory ? st.low_list : st.main_list;
    list.entries[dest->list_index] = string_vacant;
    list.entries[src->list_index] = dest;
    dest->list_index = src->list_index;
    st.temps[src->temp_index] = string_vacant;
    if (src->temp_index == st.temp_count - 1) --st.temp_count;
    dest->data = src->data;
    dest->length = src->length;
    descriptor_release(src);
}

// Gives dest room for src's longer value: in place when nothing live follows
// within reach, otherwise at the end of the area.
void assign_growing(RtString* dest, RtString* src) {
    const bool low = dest->in_low_memory;
    StringList& list = low ? st.low_list : st.main_list;
    const size_t n = size_t(src->length);
    const uint32_t index = dest->list_index;

    bool last = index == list.count - 1;
    if (!last) {
        uint32_t i = index + 1;
        for (; i < list.count; ++i) {
            RtString* e = list.entries[i];
            if (e == string_vacant || (src->temporary && e == src)) continue;
            break;
        }
        if (i < list.count) {
            if (size_t(list.entries[i]->data - dest->data) >= n) {
                memmove(dest->data, src->data, n);
                dest->length = src->length;
                return;
            }
        } else {
            list.count = index + 1;
            last = true;
        }
    }
    if (last) {
        // Offsets, not pointers: a pointer past the area's end is not to be formed.
        char* start = low ? st.low_start : st.main_start;
        const size_t end = low ? st.low_top : st.main_size;
        const size_t offset = size_t(dest->data - start);
        if (offset + n <= end) {
            memmove(dest->data, src->data, n);
            dest->length = src->length;
            if (low)
                st.low_used = uint32_t(offset + n);
            else
                st.main_used = offset + n;
            return;
        }
    }

    list.entries[index] = string_vacant;
    if (low) {
        if (st.low_used + n > st.low_top) low_compact(uint32_t(n));
        low_list_append(dest);
        dest->data = st.low_start + st.low_used;
        st.low_used += uint32_t(n);
    } else {
        if (st.main_used + n > st.main_size) main_compact(n);
        main_list_append(dest);
        dest->data = st.main_start + st.main_used;
        st.main_used += n;
    }
    dest->length = src->length;
    memmove(dest->data, src->data, n);
}

}  // namespace

StringStorage& string_storage() { return st; }

void string_storage_configure(const StringStorageConfig& config) { storage_create(config); }

void field_binding_detach_install(FieldBindingDetach detach) { detach_hook = detach; }

// ---- creating strings ------------------------------------------------------------------

RtString* string_new(int32_t length, bool temporary) {
    if (length < 0) length = 0;
    const size_t room = size_t(length) + main_area_slack;
    if (st.main_used + room > st.main_size) main_compact(room);
    RtString* s = descriptor_take();
    s->length = length;
    s->data = st.main_start + st.main_used;
    st.main_used += room;
    main_list_append(s);
    if (temporary) temporary_append(s);
    return s;
}

RtString* string_new_low(int32_t length, bool temporary) {
    if (length < 0) length = 0;
    if (uint64_t(st.low_used) + uint32_t(length) > st.low_top) low_compact(uint32_t(length));
    RtString* s = descriptor_take();
    s->length = length;
    s->data = st.low_start + st.low_used;
    st.low_used += uint32_t(length);
    s->in_low_memory = 1;
    low_list_append(s);
    if (temporary)
        temporary_append(s);
    else
        back_link_place(s, critical_low_back_link);
    return s;
}

RtString* string_literal(const char* bytes, int32_t length) {
    RtString* s = descriptor_take();
    // Read-only strings are never written through this pointer.
    s->data = const_cast<char*>(bytes);
    s->length = length < 0 ? 0 : length;
    s->read_only = 1;
    temporary_append(s);
    return s;
}

RtString* string_from_text(const char* text) {
    return string_literal(text ? text : "", text ? int32_t(strlen(text)) : 0);
}

RtString* string_fixed(char* address, int32_t length, bool temporary) {
    RtString* s = descriptor_take();
    s->data = address;
    s->length = length < 0 ? 0 : length;
    s->fixed = 1;
    if (temporary) {
        temporary_append(s);
    } else if (st.low_start && uintptr_t(address) - uintptr_t(st.low_start) < st.low_size) {
        back_link_place(s, critical_fixed_back_link);
    }
    return s;
}

// ---- values ---------------------------------------------------------------------------

RtString* string_assign(RtString* dest, RtString* src) {
    if (dest == src) return dest;
    if (dest->fixed) {
        if (src->length < dest->length) {
            memmove(dest->data, src->data, size_t(src->length));
            memset(dest->data + src->length, ' ', size_t(dest->length - src->length));
        } else {
            memmove(dest->data, src->data, size_t(dest->length));
        }
    } else if (can_take_over(dest, src)) {
        take_over(dest, src);
        back_link_write(dest);
        return dest;
    } else if (src->length <= dest->length) {
        if (src->length) memmove(dest->data, src->data, size_t(src->length));
        dest->length = src->length;
    } else {
        assign_growing(dest, src);
    }
    if (src->temporary) string_free(src);
    back_link_write(dest);
    return dest;
}

void string_free(RtString* s) {
    if (!s || s == &empty_constant) return;
    if (s->field_binding) {
        if (detach_hook) detach_hook(s, s->field_binding);
        s->field_binding = nullptr;
    }
    if (s->temp_index) {
        st.temps[s->temp_index] = string_vacant;
        while (st.temps[st.temp_count - 1] == string_vacant) --st.temp_count;
    }
    if (s->fixed || s->read_only) {
        descriptor_release(s);
        return;
    }
    if (s->in_low_memory) {
        StringList& list = st.low_list;
        list.entries[s->list_index] = string_vacant;
        if (s->list_index == list.count - 1) --list.count;
        descriptor_release(s);
        return;
    }
    StringList& list = st.main_list;
    list.entries[s->list_index] = string_vacant;
    while (list.count > 0 && list.entries[list.count - 1] == string_vacant) --list.count;
    if (list.count) {
        const RtString* last = list.entries[list.count - 1];
        const size_t end = size_t(last->data - st.main_start) + size_t(last->length) + main_area_slack;
        st.main_used = end < st.main_size ? end : st.main_size;
    } else {
        st.main_used = 0;
    }
    descriptor_release(s);
}

int32_t string_cleanup_temporaries(uint32_t mark, int32_t value) {
    // Position 0 is never a temporary.
    if (mark < 1) mark = 1;
    while (st.temp_count > mark) {
        RtString* s = st.temps[--st.temp_count];
        if (s != string_vacant) string_free(s);
    }
    return value;
}

uint32_t string_temporary_count() { return st.temp_count; }

RtString* string_low_empty() { return st.low_empty; }
RtString* string_low_space() { return st.low_space; }

// ---- start-up ----------------------------------------------------------------------------

void string_storage_init() {
    // Built from zero unless nothing has used the storage since it was made.
    if (st.block_used != 0 || st.blocks.size() != 1) storage_create(StringStorageConfig{});
    st.low_start = reinterpret_cast<char*>(emulated_memory()) + low_window_offset;
    st.low_size = st.config.low_window_size;
    st.low_used = low_area_floor;
    st.low_top = st.low_size;
    // The window's top 8 bytes are set aside before the first BackLink.
    memset(st.low_start + st.low_top - 8, 0, 8);
    st.low_top -= 8;
    st.low_empty = string_new_low(0, false);
    st.low_space = string_new_low(1, false);
    st.low_space->data[0] = ' ';
}

RtString* string_permanent_copy(const char* bytes, int32_t length) {
    RtString* s = string_new(length, false);
    if (s->length) memcpy(s->data, bytes, size_t(s->length));
    return s;
}

RtString* string_temporary_copy(const char* bytes, int32_t length) {
    RtString* s = string_new(length, true);
    if (s->length) memcpy(s->data, bytes, size_t(s->length));
    return s;
}

RtString* string_empty_permanent() { return string_new(0, false); }

RtString* string_empty_constant() { return &empty_constant; }

uint32_t string_low_area_top() { return st.low_top; }
void string_low_area_set_top(uint32_t top) { st.low_top = top; }

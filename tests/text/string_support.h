// Shared fixture and checks for the string tests: storage rebuilt from zero,
// and the structural invariants that every operation must keep.
#pragma once

#include "runtime/core/machine.h"
#include "runtime/text/string_storage.h"
#include "runtime/text/strings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// Takes exactly length bytes, so embedded zero bytes count and no terminator is needed.
inline std::string value_of(const RtString* s) { return std::string(s->data, size_t(s->length)); }

// Reads a little-endian 16-bit word.
inline uint16_t word_at(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

class StringStorageTest : public ::testing::Test {
protected:
    // Clears the emulated memory, configures, then initialises; the order matters, since init
    // builds the areas from the configuration.
    void rebuild(const StringStorageConfig& config) {
        emulated_memory_clear();
        string_storage_configure(config);
        string_storage_init();
        // Tests pass this as the cleanup mark so every temporary made afterwards is released.
        mark = string_temporary_count();
    }
    // Each test starts from the default configuration; tests that need another call rebuild again.
    void SetUp() override { rebuild(StringStorageConfig{}); }
    uint32_t mark = 0;
};

// Every listed string is where its list says, in address order, inside its
// area and below used; BackLinks match; the temporary list is consistent.
inline ::testing::AssertionResult storage_consistent() {
    const StringStorage& st = string_storage();
    auto check_list = [&](const StringList& list, bool low, const char* name) -> ::testing::AssertionResult {
        const char* start = low ? st.low_start : st.main_start;
        const size_t used = low ? st.low_used : st.main_used;
        // Low strings may not start below low_area_floor; main strings start at offset 0.
        const size_t floor = low ? low_area_floor : 0;
        size_t previous_end = floor;
        // One entry past capacity is tolerated.
        if (list.count > list.capacity + 1) return ::testing::AssertionFailure() << name << " count past capacity";
        for (uint32_t i = 0; i < list.count; ++i) {
            const RtString* s = list.entries[i];
            // Vacant slots are skipped but keep their positions, so list_index must still match i.
            if (s == string_vacant) continue;
            if (s->list_index != i)
                return ::testing::AssertionFailure() << name << " entry " << i << " has index " << s->list_index;
            if (bool(s->in_low_memory) != low)
                return ::testing::AssertionFailure() << name << " entry " << i << " wrong area";
            if (s->fixed || s->read_only)
                return ::testing::AssertionFailure() << name << " lists a fixed/read-only string";
            const size_t offset = size_t(s->data - start);
            // Each string must start at or after the end of the previous one: address order with
            // no overlap.
            if (s->data < start || offset < previous_end)
                return ::testing::AssertionFailure() << name << " entry " << i << " out of address order";
            previous_end = offset + size_t(s->length);
            if (previous_end > used)
                return ::testing::AssertionFailure() << name << " entry " << i << " ends past used";
            // Temporary low strings carry no BackLink; permanent ones keep one at or above
            // low_top.
            if (low) {
                if (s->temporary && s->back_link)
                    return ::testing::AssertionFailure() << "temporary low string has a BackLink";
                if (!s->temporary) {
                    if (!s->back_link) return ::testing::AssertionFailure() << "permanent low string lacks a BackLink";
                    if (s->back_link != reinterpret_cast<const uint8_t*>(start) + s->back_link_offset)
                        return ::testing::AssertionFailure() << "BackLink pointer and offset disagree";
                    if (s->back_link_offset < st.low_top) return ::testing::AssertionFailure() << "BackLink below top";
                    // The BackLink holds the length and the data offset as two 16-bit words; a
                    // 10-byte string at offset 300 must read 10 then 300.
                    if (word_at(s->back_link) != uint32_t(s->length) || word_at(s->back_link + 2) != offset)
                        return ::testing::AssertionFailure() << "BackLink words stale at entry " << i;
                }
            }
        }
        if (low ? st.low_used > st.low_top : st.main_used > st.main_size)
            return ::testing::AssertionFailure() << name << " used past the area";
        return ::testing::AssertionSuccess();
    };
    if (auto r = check_list(st.main_list, false, "main list"); !r) return r;
    if (auto r = check_list(st.low_list, true, "low list"); !r) return r;
    // Position 0 of the temporary list stays null; real entries start at 1.
    if (st.temps[0] != nullptr) return ::testing::AssertionFailure() << "temporary list position 0 used";
    for (uint32_t i = 1; i < st.temp_count; ++i) {
        const RtString* s = st.temps[i];
        if (s == string_vacant) continue;
        // Each listed temporary must still be temporary and know its own position.
        if (!s->temporary || s->temp_index != i)
            return ::testing::AssertionFailure() << "temporary entry " << i << " stale";
    }
    return ::testing::AssertionSuccess();
}

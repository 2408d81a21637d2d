/*
 * Tests handle lists of fixed-size records. handle_list_add issues handles starting at 1,
 * handle_list_get maps a handle to its record, and handle_list_free releases a handle for reuse.
 * The checks pin down the reuse order and zeroing of reused records, rejection of handles not in
 * use, record addresses and alignment that hold while the list grows, and reads without a lock
 * alongside a writer. The Lock helpers are checked for ignoring null and for mutual exclusion.
 */
#include "runtime/core/handle_list.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// A 24-byte record: stamp tells records apart, and payload only gives the record its size.
struct Record {
    int32_t stamp;
    char payload[20];
};

// Casts the untyped pointer from handle_list_get to Record.
Record* get(HandleList* list, int32_t handle) { return static_cast<Record*>(handle_list_get(list, handle)); }

TEST(HandleList, FreedHandlesAreReusedNewestFirstWithZeroedRecords) {
    HandleList* list = handle_list_new(sizeof(Record), false);
    for (int32_t expected = 1; expected <= 6; ++expected) {
        ASSERT_EQ(handle_list_add(list), expected);
        get(list, expected)->stamp = expected;
    }
    // Freeing a handle that is in use returns -1; freeing one that is not returns 0, as the next
    // test shows.
    EXPECT_EQ(handle_list_free(list, 3), -1);
    EXPECT_EQ(handle_list_free(list, 5), -1);
    // Handles 3 and then 5 were freed, so 5 comes back first, then 3, then a new 7. Reused records
    // read zero, while the untouched record 6 keeps its stamp.
    EXPECT_EQ(handle_list_add(list), 5);
    EXPECT_EQ(get(list, 5)->stamp, 0);
    EXPECT_EQ(handle_list_add(list), 3);
    EXPECT_EQ(get(list, 3)->stamp, 0);
    EXPECT_EQ(handle_list_add(list), 7);
    EXPECT_EQ(get(list, 6)->stamp, 6);
}

TEST(HandleList, GetAndFreeRejectHandlesNotInUse) {
    HandleList* list = handle_list_new(sizeof(Record), true);
    handle_list_add(list);
    handle_list_add(list);
    handle_list_free(list, 2);
    struct Case {
        int32_t handle;
        const char* why;
    };
    // Only two adds ran, so 3 was never issued; 2 was issued and then freed.
    for (Case c : {Case{0, "zero"}, Case{-1, "negative"}, Case{3, "above the highest issued"}, Case{2, "freed"}}) {
        EXPECT_EQ(handle_list_get(list, c.handle), nullptr) << c.why;
        EXPECT_EQ(handle_list_free(list, c.handle), 0) << c.why;
    }
    EXPECT_NE(handle_list_get(list, 1), nullptr);
}

TEST(HandleList, RecordsKeepTheirAddressesAcrossGrowth) {
    HandleList* list = handle_list_new(sizeof(Record), false);
    std::vector<Record*> addresses;
    // Enough records to make the list grow, so any record that moved would show up as a changed
    // address.
    for (int32_t i = 1; i <= 5000; ++i) {
        ASSERT_EQ(handle_list_add(list), i);
        Record* r = get(list, i);
        r->stamp = i;
        addresses.push_back(r);
    }
    for (int32_t i = 1; i <= 5000; ++i) {
        ASSERT_EQ(get(list, i), addresses[size_t(i - 1)]);
        ASSERT_EQ(addresses[size_t(i - 1)]->stamp, i);
    }
}

// A reader holds no lock while another thread adds (and so grows the handle
// table and the chunks); every record it finds must be whole and in place.
TEST(HandleList, ReadersStaySafeWhileAnotherThreadAdds) {
    HandleList* list = handle_list_new(sizeof(Record), true);
    // Enough adds to keep the tables growing while the reader runs.
    constexpr int32_t total = 200000;
    std::atomic<int32_t> published{0};
    std::atomic<bool> bad{false};
    std::thread writer([&] {
        for (int32_t i = 1; i <= total; ++i) {
            int32_t h = handle_list_add(list);
            // A release store, so a reader that sees the handle published through the acquire load
            // also sees its stamp.
            __atomic_store_n(&get(list, h)->stamp, h, __ATOMIC_RELEASE);
            published.store(h, std::memory_order_release);
        }
    });
    std::thread reader([&] {
        uint32_t seed = 12345;
        while (published.load(std::memory_order_acquire) < total) {
            int32_t top = published.load(std::memory_order_acquire);
            // Nothing has been published yet, so there is no handle to read.
            if (top == 0) continue;
            // A linear congruential step picks handles across 1..top, so reads land on both old
            // and newly added records.
            seed = seed * 1103515245u + 12345u;
            int32_t h = int32_t(seed % uint32_t(top)) + 1;
            Record* r = get(list, h);
            // A null record or a wrong stamp means a published handle came back missing or not
            // whole.
            if (!r || __atomic_load_n(&r->stamp, __ATOMIC_ACQUIRE) != h) bad = true;
        }
    });
    writer.join();
    reader.join();
    EXPECT_FALSE(bad.load());
}

// Records hold structs with pointers and doubles: every record must sit on
// the heap's alignment whatever its size.
TEST(HandleList, RecordsAreAlignedForAnyType) {
    // Sizes that are not multiples of the alignment, including 1 and 30, must still be aligned.
    for (uint32_t size : {1u, 20u, 24u, 30u, 176u}) {
        HandleList* list = handle_list_new(size, false);
        for (int i = 0; i < 40; ++i) {
            const int32_t h = handle_list_add(list);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(handle_list_get(list, h)) % alignof(std::max_align_t), 0u)
                << "size " << size << " handle " << h;
        }
    }
}

TEST(Lock, NullLockIsIgnoredAndARealOneExcludes) {
    // A null lock is accepted and does nothing.
    lock_acquire(nullptr);
    lock_release(nullptr);
    Lock lock = lock_new();
    ASSERT_NE(lock, nullptr);
    int64_t counter = 0;
    auto work = [&] {
        for (int i = 0; i < 100000; ++i) {
            lock_acquire(lock);
            ++counter;
            lock_release(lock);
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    // Any update lost to a race would leave the count below 200000.
    EXPECT_EQ(counter, 200000);
}

}  // namespace

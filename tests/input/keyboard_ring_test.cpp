// The keyboard ring in the emulated memory and key_read.
#include "input_fixture.h"

#include <cstring>
#include <string>

namespace {

using KeyboardRing = InputTest;

std::string read_key() {
    RtString* s = key_read();
    // The string is built from length rather than a terminator, so the zero first byte of an
    // extended key is kept.
    return std::string(s->data, size_t(s->length));
}

// Each offset is a single byte of emulated memory.
uint8_t head() { return emulated_memory()[keyboard_head_address]; }
uint8_t tail() { return emulated_memory()[keyboard_tail_address]; }

TEST_F(KeyboardRing, StartsEmptyAtItsFirstEntry) {
    // Head equal to tail means the ring is empty; both start at offset 0x1E.
    EXPECT_EQ(head(), 0x1E);
    EXPECT_EQ(tail(), 0x1E);
    EXPECT_EQ(emulated_memory()[0x41B], 0);
    EXPECT_EQ(emulated_memory()[0x41D], 0);
    EXPECT_EQ(read_key(), "");
    EXPECT_TRUE(keyboard_ring_empty());
}

TEST_F(KeyboardRing, ReadsCharactersAsOneByteAndExtendedKeysAsTwo) {
    tap('a');
    tap(key_up);
    keyboard_ring_append(0, 0);  // the character code 0
    EXPECT_EQ(read_key(), "a");
    // An extended key reads as a zero byte followed by its scan code, whereas the appended
    // character 0 with scan code 0 reads as one zero byte.
    EXPECT_EQ(read_key(), std::string("\0\x48", 2));
    EXPECT_EQ(read_key(), std::string(1, '\0'));
    EXPECT_EQ(read_key(), "");
}

TEST_F(KeyboardRing, HoldsFifteenKeysAndDropsTheSixteenth) {
    // Only 15 of the 16 fit, because head equal to tail has to keep meaning empty. 'P' is dropped,
    // then one read makes room for 'Z', and 'Y' is dropped again.
    for (int i = 0; i < 16; ++i) keyboard_ring_append(uint8_t('A' + i), 0);
    EXPECT_EQ(ring_entries().size(), 15u);
    EXPECT_EQ(read_key(), "A");
    keyboard_ring_append('Z', 0);  // one read makes room for one more
    keyboard_ring_append('Y', 0);
    std::string rest;
    for (std::string k; !(k = read_key()).empty();) rest += k;
    EXPECT_EQ(rest, "BCDEFGHIJKLMNOZ");
}

TEST_F(KeyboardRing, OffsetsWrapAfterSixteenPairs) {
    for (int i = 0; i < 16; ++i) {
        keyboard_ring_append(uint8_t('a' + i), uint8_t(i));
        ASSERT_EQ(read_key(), std::string(1, char('a' + i)));
    }
    // Each entry advances an offset by 2 (0x1E to 0x20 below), so 16 entries cover 32 bytes and
    // bring both offsets back to 0x1E.
    EXPECT_EQ(head(), 0x1E);
    EXPECT_EQ(tail(), 0x1E);
    keyboard_ring_append('q', 16);
    EXPECT_EQ(read_key(), "q");
}

TEST_F(KeyboardRing, NothingIsReadWhileAnErrorIsPending) {
    tap('a');
    PendingError.store(5);
    // A pending error makes the read empty without consuming the key; 'a' is still there once the
    // error is cleared.
    EXPECT_EQ(read_key(), "");
    PendingError.store(0);
    EXPECT_EQ(read_key(), "a");
}

std::string text(const RtString* s) { return std::string(s->data, size_t(s->length)); }

// Empty reads share one constant string; what a program does with a read,
// freeing it included, must neither list it nor hand it out again.
TEST_F(KeyboardRing, AnEmptyReadIsListedNowhereAndSurvivesWhatAProgramDoesWithIt) {
    // The temporary count is taken before the reads, so the test can check that empty reads add
    // none and can clean up after concat and upper.
    const uint32_t mark = string_temporary_count();
    RtString* key = string_empty_permanent();
    tap('a');
    string_assign(key, key_read());
    EXPECT_EQ(text(key), "a");
    string_assign(key, key_read());
    EXPECT_EQ(text(key), "");
    EXPECT_EQ(string_temporary_count(), mark);

    string_free(key_read());
    string_free(key_read());
    // New strings must be neither the empty read's string nor each other, so freeing that string
    // did not return it for reuse.
    RtString* made[2] = {string_new(3, true), string_new(3, true)};
    for (RtString* m : made) {
        ASSERT_NE(m, key_read());
        memcpy(m->data, "xyz", 3);
    }
    EXPECT_NE(made[0], made[1]);
    EXPECT_EQ(text(string_concat(key_read(), string_literal("b", 1))), "b");
    EXPECT_EQ(text(string_upper(key_read())), "");
    string_cleanup_temporaries(mark, 0);
    EXPECT_EQ(text(key_read()), "");
    tap('c');
    string_assign(key, key_read());
    EXPECT_EQ(text(key), "c");
    string_free(key);
}

TEST_F(KeyboardRing, OffsetsOutsideTheRingAreTakenBackToItsStart) {
    // A program may write any byte into the offsets.
    emulated_memory()[keyboard_tail_address] = 0x41;
    // The out-of-range tail 0x41 is reset to 0x1E; the entry lands at 0x41E and the tail advances
    // to 0x20.
    keyboard_ring_append('x', 45);
    EXPECT_EQ(tail(), 0x20);
    EXPECT_EQ(emulated_memory()[0x41E], 'x');
    emulated_memory()[keyboard_head_address] = 0x03;
    // The out-of-range head 0x03 is read as 0x1E, so 'x' is returned and the head moves on to
    // 0x20.
    EXPECT_EQ(read_key(), "x");
    EXPECT_EQ(head(), 0x20);
}

}  // namespace

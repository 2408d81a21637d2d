// The string cases the random model does not reach: start-up's low-memory
// strings and their BackLinks, fixed strings, the exact bookkeeping of
// take-over, compaction's gap rule, the cuts' boundaries and the errors that
// end the process.
#include "runtime/core/error.h"
#include "runtime/platform/test_seams.h"
#include "runtime/text/field_binding.h"
#include "string_support.h"

#include <cstdio>
#include <vector>

namespace {

using Strings = StringStorageTest;

// Offsets such as back_link_offset and low_top count from this address, so adding one to it
// reaches the bytes it names.
const uint8_t* window() { return emulated_memory() + low_window_offset; }

// Start-up makes the empty string first and the space second, and each takes a 4-byte BackLink
// just under the reserved top.
TEST_F(Strings, StartupMakesTheTwoLowStringsWithBackLinksUnderTheReservedTop) {
    const StringStorage& st = string_storage();
    RtString* empty = string_low_empty();
    RtString* space = string_low_space();
    EXPECT_EQ(value_of(empty), "");
    EXPECT_EQ(value_of(space), " ");
    EXPECT_TRUE(empty->in_low_memory && space->in_low_memory);
    // The window sits at hex 500; strings start 256 bytes in, BackLinks below
    // the top 8 bytes, newest lowest.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(space->data), window() + 256);
    // 65536 - 8 - 4 is 65524 for the first BackLink, and the second sits 4 bytes lower at 65520,
    // which is also where low_top ends up.
    EXPECT_EQ(empty->back_link_offset, 65536 - 8 - 4);
    EXPECT_EQ(space->back_link_offset, 65536 - 8 - 8);
    EXPECT_EQ(st.low_top, 65536u - 16);
    EXPECT_EQ(string_low_area_top(), 65536u - 16);
    // A BackLink is two 16-bit words: the string's length, then the offset of its bytes within the
    // window. For the space these are 1 and 256.
    const uint8_t* link = window() + space->back_link_offset;
    EXPECT_EQ(word_at(link), 1);
    EXPECT_EQ(word_at(link + 2), 256);
    EXPECT_EQ(window()[256], ' ');
    // The eight bytes above the BackLinks stay zero.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(window()[65528 + i], 0);
}

// Freeing a before the take-over leaves a hole in the low area, so the BackLink must be rewritten
// from the bytes b now holds, not from where b's own bytes were.
TEST_F(Strings, LowStringBackLinkFollowsAssignmentAndCompaction) {
    RtString* a = string_new_low(3, false);
    memcpy(a->data, "abc", 3);
    RtString* b = string_new_low(2, false);
    memcpy(b->data, "de", 2);
    string_free(a);
    // A low temporary taken over by a low variable: the variable's BackLink
    // describes the temporary's bytes.
    RtString* t = string_new_low(4, true);
    memcpy(t->data, "wxyz", 4);
    // b takes over t's bytes instead of copying them, so its BackLink must now give length 4 and
    // t's offset.
    string_assign(b, t);
    const uint8_t* link = window() + b->back_link_offset;
    EXPECT_EQ(word_at(link), 4);
    EXPECT_EQ(word_at(link + 2), uint32_t(reinterpret_cast<uint8_t*>(b->data) - window()));
    EXPECT_TRUE(storage_consistent());
}

// A non-temporary low string of one byte lowers the top by exactly its 4-byte BackLink. Setting
// the top back stores the value as given, even though s's BackLink now lies above it.
TEST_F(Strings, LowAreaSetTopIsKeptAsGiven) {
    const uint32_t top = string_low_area_top();
    RtString* s = string_new_low(1, false);
    EXPECT_EQ(string_low_area_top(), top - 4);
    string_low_area_set_top(top);
    EXPECT_EQ(string_low_area_top(), top);
    (void)s;
}

// The record lies outside the low window, so this fixed string gets no BackLink. Assignment pads
// with spaces or cuts to the fixed 5 bytes, and the length stays 5.
TEST_F(Strings, FixedStringsPadOrCutAndGetBackLinksOnlyInsideTheWindow) {
    char record[5] = {'x', 'x', 'x', 'x', 'x'};
    RtString* f = string_fixed(record, 5, false);
    EXPECT_EQ(f->back_link, nullptr);
    string_assign(f, string_literal("abc", 3));
    EXPECT_EQ(std::string(record, 5), "abc  ");
    string_assign(f, string_literal("1234567", 7));
    EXPECT_EQ(std::string(record, 5), "12345");
    EXPECT_EQ(f->length, 5);
    // The literals given to assignment leave no temporary behind.
    EXPECT_EQ(string_temporary_count(), mark);

    // Here the bytes are 1000 bytes into the window. A non-temporary fixed string there takes the
    // next BackLink at top - 4, which gives length 6 and offset 1000.
    char* inside = reinterpret_cast<char*>(emulated_memory() + low_window_offset + 1000);
    const uint32_t top = string_low_area_top();
    RtString* g = string_fixed(inside, 6, false);
    ASSERT_NE(g->back_link, nullptr);
    EXPECT_EQ(g->back_link_offset, top - 4);
    EXPECT_EQ(word_at(g->back_link), 6);
    EXPECT_EQ(word_at(g->back_link + 2), 1000);
    RtString* temporary = string_fixed(inside, 6, true);
    EXPECT_EQ(temporary->back_link, nullptr);
    // Fixed strings are listed in no area.
    EXPECT_EQ(string_storage().main_list.count, 0u);
    string_free(g);
    string_free(f);
    string_cleanup_temporaries(mark, 0);
    EXPECT_TRUE(storage_consistent());
}

// Take-over moves the temporary's bytes into the variable and gives its descriptor back to the
// pool. How the temporary list shrinks depends on whether the temporary was the last entry.
TEST_F(Strings, TakeOverReleasesTheTemporaryAndVacatesItsEntry) {
    const StringStorage& st = string_storage();
    RtString* var = string_new(0, false);
    RtString* first = string_temporary_copy("one", 3);
    RtString* second = string_temporary_copy("two", 3);
    const char* second_bytes = second->data;
    const uint32_t count = string_temporary_count();

    // Not the last temporary: its entry goes vacant, the count stays.
    string_assign(var, first);
    EXPECT_EQ(value_of(var), "one");
    EXPECT_EQ(string_temporary_count(), count);
    // With two temporaries listed after the mark, first sits at count - 2; its slot is marked
    // vacant rather than closed up.
    EXPECT_EQ(st.temps[count - 2], string_vacant);
    // The released descriptor is the next one handed out.
    RtString* reused = string_new(0, false);
    EXPECT_EQ(reused, first);
    string_free(reused);

    // The last one: the count drops by exactly one.
    RtString* other = string_new(0, false);
    string_assign(other, second);
    // The bytes are not copied: other holds second's very pointer and is entered in the main list.
    EXPECT_EQ(other->data, second_bytes);
    EXPECT_EQ(string_temporary_count(), count - 1);
    EXPECT_EQ(st.main_list.entries[other->list_index], other);
    EXPECT_TRUE(storage_consistent());
    // Cleanup hands back its second argument, and here it brings the count back to the mark.
    EXPECT_EQ(string_cleanup_temporaries(mark, -1), -1);
    EXPECT_EQ(string_temporary_count(), mark);
}

// A descriptor taken from the pool has every flag and link reset. The string made from text is
// marked read-only.
TEST_F(Strings, DescriptorsFromThePoolComeBackCleared) {
    RtString* t = string_temporary_copy("abc", 3);
    string_free(t);
    RtString* again = string_from_text("z");
    ASSERT_EQ(again, t);
    EXPECT_EQ(again->list_index, 0u);
    EXPECT_EQ(again->in_low_memory, 0);
    EXPECT_EQ(again->fixed, 0);
    EXPECT_EQ(again->read_only, 1);
    EXPECT_EQ(again->field_binding, nullptr);
}

// The literal's bytes are copied into the variable's own storage, so a later assignment never
// writes into the static text.
TEST_F(Strings, LiteralsAreCopiedNeverWrittenAndFreedByAssignment) {
    static const char text[] = "hello";
    RtString* var = string_new(0, false);
    const uint32_t count = string_temporary_count();
    string_assign(var, string_literal(text, 5));
    EXPECT_EQ(value_of(var), "hello");
    EXPECT_NE(var->data, text);
    EXPECT_EQ(string_temporary_count(), count);
    string_assign(var, string_from_text("HE"));
    EXPECT_EQ(std::string(text), "hello");
    EXPECT_EQ(value_of(string_from_text(nullptr)), "");
}

// No new string is made when one side is empty. With both empty, the first operand comes back.
TEST_F(Strings, ConcatenationWithAnEmptyOperandReturnsTheOtherAsIs) {
    RtString* a = string_temporary_copy("ab", 2);
    RtString* empty = string_from_text("");
    EXPECT_EQ(string_concat(a, empty), a);
    EXPECT_EQ(string_concat(empty, a), a);
    RtString* empty2 = string_new(0, true);
    EXPECT_EQ(string_concat(empty, empty2), empty);
    // Nothing was freed: all four temporaries are still listed.
    EXPECT_EQ(string_temporary_count(), mark + 3);
    RtString* joined = string_concat(a, string_from_text(" "));
    EXPECT_EQ(value_of(joined), "ab ");
    string_cleanup_temporaries(mark, 0);
    EXPECT_EQ(string_temporary_count(), mark);
    EXPECT_TRUE(storage_consistent());
}

// Each main-area string takes its length plus 32 bytes of slack. main_used ends where the last
// live string's slack ends, so freeing the last one pulls it back and freeing an earlier one does
// not.
TEST_F(Strings, FreeingSetsUsedBehindTheLastLiveString) {
    const StringStorage& st = string_storage();
    RtString* only = string_new(10, false);
    string_free(only);
    EXPECT_EQ(st.main_used, 0u);
    RtString* a = string_new(10, false);
    RtString* b = string_new(20, false);
    RtString* c = string_new(5, false);
    string_free(c);
    EXPECT_EQ(st.main_used, size_t(b->data - st.main_start) + 20 + 32);
    string_free(a);
    EXPECT_EQ(st.main_used, size_t(b->data - st.main_start) + 20 + 32);
}

TEST_F(Strings, CompactionLeavesSmallGapsAndClosesLargeOnes) {
    StringStorageConfig config;
    config.main_area_size = 400;
    rebuild(config);
    const StringStorage& st = string_storage();
    // a, its 32 bytes of slack, b, a freed string with its slack, c.
    RtString* a = string_permanent_copy("aaaa", 4);
    RtString* b = string_permanent_copy("bbbbbbbbbbbbbbbbbbbb", 20);
    RtString* hole = string_new(40, false);
    RtString* c = string_permanent_copy("cc", 2);
    string_free(hole);
    // a takes 4 + 32 and b 20 + 32, reaching 88; the hole takes 40 + 32, reaching 160; c takes 2 +
    // 32, so 194.
    ASSERT_EQ(st.main_used, 194u);
    // 194 + 200 + 32 does not fit: compaction runs, and leaves the area as is
    // since 2 x 58 + 232 + 32 is below 400.
    RtString* big = string_new(200, false);
    EXPECT_EQ(a->data, st.main_start);
    EXPECT_EQ(b->data, st.main_start + 36);  // a gap of exactly 32 stays
    EXPECT_EQ(c->data, st.main_start + 56);  // a gap of 104 closes
    EXPECT_EQ(big->data, st.main_start + 58);
    EXPECT_EQ(st.main_used, 58u + 232);
    EXPECT_EQ(st.main_size, 400u);
    EXPECT_EQ(value_of(a), "aaaa");
    EXPECT_EQ(value_of(b), "bbbbbbbbbbbbbbbbbbbb");
    EXPECT_EQ(value_of(c), "cc");
    EXPECT_TRUE(storage_consistent());
}

// Here a takes 10 + 32 and b 150 + 32, so 224 bytes are used. Compaction finds no gap to close,
// and 224 + 100 + 32 is more than 256. The area then grows to twice its size plus the new string
// with its slack: 2 x 256 + 132 = 644.
TEST_F(Strings, MainAreaGrowsWhenHalfFullAfterCompaction) {
    StringStorageConfig config;
    config.main_area_size = 256;
    rebuild(config);
    const StringStorage& st = string_storage();
    RtString* a = string_permanent_copy("0123456789", 10);
    RtString* b = string_new(150, false);
    memset(b->data, 'b', 150);
    RtString* c = string_new(100, false);
    EXPECT_EQ(st.main_size, 2 * 256u + 132);
    EXPECT_EQ(value_of(a), "0123456789");
    EXPECT_EQ(value_of(b), std::string(150, 'b'));
    EXPECT_EQ(c->length, 100);
    EXPECT_TRUE(storage_consistent());
}

// Cleanup with a mark at or above the current count frees nothing, and returns its second argument
// unchanged.
TEST_F(Strings, CleanupBelowOrAtTheMarkFreesNothing) {
    RtString* t = string_temporary_copy("keep", 4);
    const uint32_t count = string_temporary_count();
    EXPECT_EQ(string_cleanup_temporaries(count, 7), 7);
    EXPECT_EQ(string_cleanup_temporaries(count + 5, 7), 7);
    EXPECT_EQ(value_of(t), "keep");
    EXPECT_EQ(string_temporary_count(), count);
}

// string_right with a count of at least the length returns the same descriptor. A negative count
// gives the empty string.
TEST_F(Strings, CutsAndUpperCaseAtTheirBoundaries) {
    RtString* var = string_permanent_copy("hello", 5);
    EXPECT_EQ(value_of(string_right(var, -1)), "");
    EXPECT_EQ(string_right(var, 5), var);
    EXPECT_EQ(string_right(var, 9), var);
    EXPECT_EQ(value_of(string_right(var, 2)), "lo");
    // Positions count from 1. A start of 0 with length 3 covers positions 0 to 2, of which only 1
    // and 2 exist, giving "he".
    EXPECT_EQ(value_of(string_mid(var, 0, 3, true)), "he");
    EXPECT_EQ(value_of(string_mid(var, 2, 100, true)), "ello");
    EXPECT_EQ(value_of(string_mid(var, 6, 1, true)), "");
    EXPECT_EQ(value_of(string_mid(var, 3, 0, false)), "llo");
    EXPECT_EQ(value_of(string_mid(var, -5, 0, false)), "hello");
    EXPECT_EQ(value_of(string_mid(var, 9, 0, false)), "");
    EXPECT_EQ(string_mid(var, 1, 5, true), var);
    // INT32_MIN + INT32_MAX is -1, so the span ends before position 1 and the result is empty; the
    // sum does not wrap into a valid range.
    EXPECT_EQ(value_of(string_mid(var, INT32_MIN, INT32_MAX, true)), "");
    EXPECT_EQ(value_of(string_mid(var, 2, INT32_MAX, true)), "ello");
    // A permanent string is never cut in place.
    EXPECT_EQ(value_of(var), "hello");

    // A temporary is cut in place; a low-memory or read-only one is copied.
    RtString* t = string_temporary_copy("  mixed Case z{", 15);
    // A temporary is changed where it stands and comes back as the same descriptor.
    EXPECT_EQ(string_ltrim(t), t);
    EXPECT_EQ(value_of(t), "mixed Case z{");
    EXPECT_EQ(string_upper(t), t);
    EXPECT_EQ(value_of(t), "MIXED CASE Z{");
    // The literal is read-only, so trimming returns a new copy.
    RtString* literal = string_literal("  ab", 4);
    RtString* trimmed = string_ltrim(literal);
    EXPECT_NE(trimmed, literal);
    EXPECT_EQ(value_of(trimmed), "ab");
    RtString* low = string_new_low(3, true);
    memcpy(low->data, "abc", 3);
    RtString* upper = string_upper(low);
    EXPECT_NE(upper, low);
    EXPECT_EQ(value_of(upper), "ABC");
    // Only leading spaces go, and an all-space string trims to empty.
    EXPECT_EQ(value_of(string_ltrim(string_from_text("x "))), "x ");
    EXPECT_EQ(value_of(string_ltrim(string_from_text("   "))), "");
    string_cleanup_temporaries(mark, 0);
    EXPECT_EQ(string_temporary_count(), mark);
    EXPECT_TRUE(storage_consistent());
}

// string_equal gives -1 when the strings are equal and 0 when they are not. A trailing space or a
// different length counts as a difference.
TEST_F(Strings, EqualityComparesLengthAndBytesAndFreesNothing) {
    RtString* a = string_permanent_copy("abc", 3);
    struct Case {
        const char* text;
        int32_t length;
        int32_t expected;
    } cases[] = {{"abc", 3, -1}, {"abc ", 4, 0}, {"abd", 3, 0}, {"ab", 2, 0}, {"", 0, 0}};
    for (const Case& c : cases) EXPECT_EQ(string_equal(a, string_literal(c.text, c.length)), c.expected) << c.text;
    EXPECT_EQ(string_equal(string_from_text(""), string_new(0, true)), -1);
    // The zero bytes are compared like any other byte, so a match up to the zero is not enough.
    const char zero_a[] = {'a', 0, 'b'}, zero_b[] = {'a', 0, 'c'};
    EXPECT_EQ(string_equal(string_literal(zero_a, 3), string_literal(zero_b, 3)), 0);
    // The nine operands are five literals, then the text string and the new string, then two more
    // literals. None of them is released by comparing.
    EXPECT_EQ(string_temporary_count(), mark + 9);
}

// Records which string the detach hook was called with.
RtString* detached = nullptr;
// The hook is handed the string being freed and its binding, and marks the binding with file
// number -1 so the test can see it ran.
void record_detach(RtString* s, FieldBinding* binding) {
    detached = s;
    binding->file_number = -1;
}

// With no hook installed, freeing a bound string leaves the binding untouched. Freeing another
// string once the hook is in place calls it with that string.
TEST_F(Strings, FreeingABoundStringDetachesItThroughTheFilesHook) {
    FieldBinding binding{3, {7, 9}};
    RtString* s = string_new(4, false);
    s->field_binding = &binding;
    string_free(s);  // no hook installed: nothing happens
    RtString* t = string_new(4, false);
    t->field_binding = &binding;
    field_binding_detach_install(record_detach);
    string_free(t);
    field_binding_detach_install(nullptr);
    EXPECT_EQ(detached, t);
    EXPECT_EQ(binding.file_number, -1);
}

// ---- errors that end the process ---------------------------------------------------------

void answer_to_stderr() {
    // The dialog's caption and text go to stderr as [caption|text], which the death tests match
    // against. The responder answers 1.
    platform_test_set_dialog_responder([](const DialogCall& call) {
        fprintf(stderr, "[%s|%s]\n", call.caption.c_str(), call.text.c_str());
        return 1;
    });
}

// A 512-byte window cannot hold a hundred 40-byte temporaries even after compaction, and this ends
// the process with Critical Error #13.
TEST_F(Strings, LowAreaFullEvenAfterCompactionEndsTheProcess) {
    StringStorageConfig config;
    config.low_window_size = 512;
    rebuild(config);
    EXPECT_EXIT(
        {
            answer_to_stderr();
            for (int i = 0; i < 100; ++i) string_new_low(40, true);
        },
        ::testing::ExitedWithCode(0), "\\[Critical Error #13\\|Out of memory\\]");
}

// Zero-length non-temporary low strings still need 4-byte BackLinks each, and running out of room
// for them gives #14.
TEST_F(Strings, NoRoomForABackLinkEndsTheProcess) {
    StringStorageConfig config;
    config.low_window_size = 512;
    rebuild(config);
    EXPECT_EXIT(
        {
            answer_to_stderr();
            for (int i = 0; i < 100; ++i) string_new_low(0, false);
        },
        ::testing::ExitedWithCode(0), "\\[Critical Error #14\\|Out of memory\\]");
    // With a 200-byte temporary already taking space, fixed strings inside the window use up the
    // BackLink room and give #15.
    char* inside = reinterpret_cast<char*>(emulated_memory() + low_window_offset + 300);
    EXPECT_EXIT(
        {
            answer_to_stderr();
            string_new_low(200, true);
            for (int i = 0; i < 100; ++i) string_fixed(inside, 4, false);
        },
        ::testing::ExitedWithCode(0), "\\[Critical Error #15\\|Out of memory\\]");
}

// A descriptor block of 0xFFFFFFFF bytes cannot be allocated, and configuring it gives #7.
TEST_F(Strings, ADescriptorBlockThatCannotBeAllocatedEndsTheProcess) {
    EXPECT_EXIT(
        {
            answer_to_stderr();
            StringStorageConfig config;
            config.descriptor_block = 0xFFFFFFFFu;
            string_storage_configure(config);
        },
        ::testing::ExitedWithCode(0), "\\[Critical Error #7\\|Out of memory\\]");
}

}  // namespace

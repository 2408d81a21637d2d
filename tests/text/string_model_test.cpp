// Long random sequences of string operations against a plain model of the
// values: small areas and lists force compaction and growth all the time,
// and the storage's structure is checked after every step.
#include "string_support.h"

#include <random>
#include <vector>

namespace {

struct Item {
    RtString* s;
    std::string value;
    bool temporary;
    bool low;
};

class Model {
public:
    explicit Model(uint32_t seed) : rng(seed) {}

    // Each call runs one operation picked from pick(100): 0-13 an ordinary permanent string, 14-29
    // an ordinary temporary, 30-34 a low temporary, 35-36 a low permanent, 37-64 assign, 65-72
    // concat, 73-82 free, 83-85 cleanup down to mark, 86-99 cut.
    void step(uint32_t mark) {
        const int op = pick(100);
        if (op < 14)
            make(false, false);
        else if (op < 30)
            make(true, false);
        else if (op < 35)
            make(true, true);
        else if (op < 37)
            make(false, true);
        else if (op < 65)
            assign();
        else if (op < 73)
            concat();
        else if (op < 83)
            free_one();
        else if (op < 86)
            cleanup(mark);
        else
            cut();
    }

    ::testing::AssertionResult values_intact() const {
        // Counts the temporaries the model expects, so a temporary consumed by an operation must
        // also leave the storage's temporary list.
        uint32_t listed_temporaries = 0;
        for (const Item& it : items) {
            if (value_of(it.s) != it.value)
                return ::testing::AssertionFailure() << "value lost: " << it.value.size() << " bytes";
            if (bool(it.s->temporary) != it.temporary || bool(it.s->in_low_memory) != it.low)
                return ::testing::AssertionFailure() << "kind changed";
            if (it.temporary) ++listed_temporaries;
        }
        uint32_t listed = 0;
        const StringStorage& st = string_storage();
        // Position 0 of the temporary list is never used, so counting starts at 1 and skips vacant
        // slots.
        for (uint32_t i = 1; i < st.temp_count; ++i) listed += st.temps[i] != string_vacant;
        if (listed != listed_temporaries)
            return ::testing::AssertionFailure()
                   << "temporary list holds " << listed << ", model " << listed_temporaries;
        return ::testing::AssertionSuccess();
    }

    std::vector<Item> items;

private:
    // Modulo pick in 0..n-1; n must be positive, which every caller guarantees by a guard or a +1.
    int pick(int n) { return int(rng() % uint32_t(n)); }
    std::string bytes(int length) {
        std::string v(size_t(length), '\0');
        for (char& c : v) c = char(rng());
        return v;
    }
    int length() {
        // Mostly short, sometimes long enough to outgrow a small area.
        const int r = pick(100);
        // 70% in 0..23, 25% in 0..119, 5% in 0..699.
        return r < 70 ? pick(24) : r < 95 ? pick(120) : pick(700);
    }

    // Bytes of the live low strings, optionally without one of them.
    uint32_t low_live(const RtString* except = nullptr) const {
        uint32_t total = 0;
        for (const Item& it : items)
            if (it.low && it.s != except) total += uint32_t(it.value.size());
        return total;
    }
    // Would a low allocation of n bytes (plus a BackLink) stay clear of the
    // process-ending errors for a full window?
    bool low_room(uint32_t n, bool back_link, const RtString* except = nullptr) const {
        const StringStorage& st = string_storage();
        // A BackLink takes 4 bytes (two 16-bit words) off the top of the low area.
        const uint32_t top = st.low_top - (back_link ? 4 : 0);
        // Fits without compaction; a BackLink additionally needs the 4 bytes below low_top to stay
        // free.
        if (st.low_used + n <= st.low_top) return !back_link || st.low_used + n <= top;
        // Otherwise assumes compaction packs the live low bytes from low_area_floor, leaving out
        // except, whose bytes are about to be replaced.
        return low_area_floor + low_live(except) + n <= top;
    }

    void make(bool temporary, bool low) {
        const int n = length();
        // A permanent low string needs a BackLink, so !temporary is passed; without room no string
        // is made.
        if (low && !low_room(uint32_t(n), !temporary)) return;
        RtString* s = low ? string_new_low(n, temporary) : string_new(n, temporary);
        // ASSERT_EQ returns from make on failure, so the string never joins the model.
        ASSERT_EQ(s->length, n);
        std::string v = bytes(n);
        if (n) memcpy(s->data, v.data(), size_t(n));
        items.push_back({s, v, temporary, low});
    }

    // Returns a uniformly chosen index among matching items, or -1 when none match.
    int index_where(bool (*want)(const Item&)) {
        std::vector<int> found;
        for (size_t i = 0; i < items.size(); ++i)
            if (want(items[i])) found.push_back(int(i));
        return found.empty() ? -1 : found[size_t(pick(int(found.size())))];
    }

    // Removes the first item holding s; does nothing when s is not in the model.
    void drop(RtString* s) {
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].s == s) {
                items.erase(items.begin() + long(i));
                return;
            }
    }

    void assign() {
        // The destination is always a permanent string.
        const int d = index_where([](const Item& it) { return !it.temporary; });
        if (d < 0) return;
        RtString* dest = items[size_t(d)].s;
        const bool dest_low = items[size_t(d)].low;
        const int kind = pick(4);
        RtString* src = nullptr;
        std::string v;
        // Static, so the texts outlive the call; bounded at 65 by dropping the oldest.
        static std::vector<std::string> literals;
        if (kind == 0) {
            // A literal: copied, never taken over.
            if (literals.size() > 64) literals.erase(literals.begin());
            literals.push_back(bytes(length()));
            src = string_literal(literals.back().data(), int32_t(literals.back().size()));
            v = literals.back();
        } else {
            // Kind 1 takes a permanent source, kinds 2 and 3 a temporary one.
            const int s_index = kind == 1 ? index_where([](const Item& it) { return !it.temporary; })
                                          : index_where([](const Item& it) { return it.temporary; });
            if (s_index < 0) return;
            src = items[size_t(s_index)].s;
            v = items[size_t(s_index)].value;
        }
        // A low destination that must grow is checked for room with its own old bytes excluded; a
        // literal made for the skipped call is freed because it never joined the model.
        if (dest_low && uint32_t(v.size()) > uint32_t(dest->length) && !low_room(uint32_t(v.size()), false, dest)) {
            if (kind == 0) string_free(src);
            return;
        }
        const StringStorage& st = string_storage();
        // State is captured before the call, since a temporary source may be freed by
        // string_assign.
        const size_t main_used = st.main_used;
        const uint32_t low_used = st.low_used;
        const char* old_data = dest->data;
        const char* src_data = src->data;
        const bool src_temp = src->temporary;
        // A writable temporary source in the same area as the destination is expected to hand over
        // its bytes rather than copy them.
        const bool takes_over = src_temp && !src->read_only && bool(src->in_low_memory) == dest_low && src != dest;
        // Releasing such a source can lower main_used, so the shrink checks below do not apply
        // then.
        const bool frees_ordinary = src_temp && !src->read_only && !src->in_low_memory;
        // A value that fits in the destination's current length must be written in place without
        // touching either area's used counter.
        const bool shrinks = !takes_over && v.size() <= size_t(dest->length);

        EXPECT_EQ(string_assign(dest, src), dest);
        items[size_t(d)].value = v;
        // A temporary source is consumed by the assignment whether or not its bytes were taken
        // over.
        if (src_temp && src != dest) drop(src);
        if (takes_over) {
            EXPECT_EQ(dest->data, src_data) << "take-over moved bytes";
        }
        if (shrinks && src != dest && !frees_ordinary) {
            EXPECT_EQ(dest->data, old_data) << "shrinking assignment moved the destination";
            EXPECT_EQ(st.main_used, main_used);
            EXPECT_EQ(st.low_used, low_used);
        }
    }

    // An operand: a live string, or a fresh literal that joins the model.
    RtString* operand(std::string& v) {
        static const char* const texts[] = {"", " ", "ab"};
        // One time in four, or when the model is empty, a new temporary ordinary string joins the
        // model.
        if (items.empty() || pick(4) == 0) {
            const char* t = texts[pick(3)];
            RtString* s = string_from_text(t);
            items.push_back({s, t, true, false});
            v = t;
            return s;
        }
        // v is copied now, before any later push_back can move the item.
        const Item& it = items[size_t(pick(int(items.size())))];
        v = it.value;
        return it.s;
    }

    void concat() {
        std::string lv, rv;
        RtString* left = operand(lv);
        RtString* right = operand(rv);
        // Read before concat, which may consume temporary operands.
        const bool left_temp = left->temporary, right_temp = right->temporary;
        RtString* r = string_concat(left, right);
        // Concatenating with an empty right side returns the left string itself, and an empty left
        // side the right one; both empty returns left.
        if (rv.empty()) {
            EXPECT_EQ(r, left);
        } else if (lv.empty()) {
            EXPECT_EQ(r, right);
        } else {
            // Only a new result consumes the temporary operands; it joins as a temporary ordinary
            // string.
            if (left_temp) drop(left);
            if (right_temp) drop(right);
            items.push_back({r, lv + rv, true, false});
        }
    }

    void free_one() {
        if (items.empty()) return;
        const size_t i = size_t(pick(int(items.size())));
        RtString* s = items[i].s;
        // Read before string_free, which may release s.
        const bool ordinary = !items[i].low && !s->read_only;
        items.erase(items.begin() + long(i));
        string_free(s);
        if (ordinary) {
            // Freeing an ordinary string leaves used 32 bytes past the last live one.
            const StringStorage& st = string_storage();
            const RtString* last = nullptr;
            // The list is in address order, so the highest non-vacant index is the string ending
            // last; with none, used must drop to 0.
            for (uint32_t k = st.main_list.count; k-- > 0;)
                if (st.main_list.entries[k] != string_vacant) {
                    last = st.main_list.entries[k];
                    break;
                }
            const size_t expected =
                last ? std::min(size_t(last->data - st.main_start) + size_t(last->length) + 32, st.main_size) : 0;
            EXPECT_EQ(st.main_used, expected);
        }
    }

    void cleanup(uint32_t mark) {
        // mark is the temporary count right after rebuild, so every temporary is released and the
        // model keeps only permanent strings.
        string_cleanup_temporaries(mark, 0);
        std::vector<Item> kept;
        for (const Item& it : items)
            if (!it.temporary) kept.push_back(it);
        items = kept;
    }

    void cut() {
        // Gives -1 one time in size+1, which also covers an empty model.
        const int i = pick(int(items.size()) + 1) - 1;
        if (i < 0) return;
        Item it = items[size_t(i)];
        const int32_t len = int32_t(it.value.size());
        RtString* r;
        std::string v;
        switch (pick(4)) {
            case 0: {
                // n runs from -1 to len+1 to reach negative, zero and over-long counts; with len
                // 5, n 2 expects the last 2 bytes and n 7 the whole value.
                const int32_t n = pick(len + 3) - 1;
                r = string_right(it.s, n);
                v = n <= 0 ? "" : n >= len ? it.value : it.value.substr(size_t(len - n));
                break;
            }
            case 1: {
                // start runs -1..len+2 (1-based) and count -1..len+1; a start below 1 shortens
                // count by the gap, so start -1 with count 4 gives the first 2 bytes.
                const int32_t start = pick(len + 4) - 1, count = pick(len + 3) - 1;
                r = string_mid(it.s, start, count, true);
                int64_t s0 = start, c = count;
                if (s0 < 1) c += s0 - 1, s0 = 1;
                if (c < 1 || s0 > len)
                    v = "";
                else
                    v = it.value.substr(size_t(s0 - 1), size_t(std::min<int64_t>(c, len - s0 + 1)));
                break;
            }
            case 2: {
                r = string_upper(it.s);
                v = it.value;
                // Only ASCII a-z change.
                for (char& c : v)
                    if (c >= 'a' && c <= 'z') c = char(c - 32);
                break;
            }
            default: {
                // Half the time a writable, non-empty string gets a leading space in the string,
                // the local copy and the model, so ltrim has something to strip.
                if (!it.value.empty() && !it.s->read_only && pick(2)) {
                    it.value[0] = ' ';
                    it.s->data[0] = ' ';
                    items[size_t(i)].value[0] = ' ';
                }
                r = string_ltrim(it.s);
                // An all-space value makes find_first_not_of return npos, clamped to size for an
                // empty result.
                v = it.value.substr(std::min(it.value.find_first_not_of(' '), it.value.size()));
                break;
            }
        }
        EXPECT_EQ(value_of(r), v);
        // A result that is the operand itself updates that item; otherwise a temporary operand
        // counts as consumed and the result joins as a temporary ordinary string.
        if (r == it.s) {
            items[size_t(i)].value = v;
        } else {
            if (it.temporary) items.erase(items.begin() + i);
            items.push_back({r, v, true, false});
        }
    }

    // Seeded from the test parameter, so a seed replays the same sequence.
    std::mt19937 rng;
};

class StringModelTest : public StringStorageTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(StringModelTest, RandomSequencesKeepEveryValueAndTheStructure) {
    // Tiny capacities and areas make list growth, area growth and compaction happen constantly.
    StringStorageConfig small;
    small.descriptor_block = 16;
    small.release_room = 2;
    small.list_capacity = 4;
    small.temporary_capacity = 2;
    small.main_area_size = 256;
    small.low_window_size = 4096;
    rebuild(small);
    Model model(GetParam());
    const StringStorage& st = string_storage();
    size_t growths = 0, last_size = st.main_size;
    for (int step = 0; step < 20000; ++step) {
        model.step(mark);
        // Counts every change of main_size as one growth.
        if (st.main_size != last_size) ++growths, last_size = st.main_size;
        ASSERT_TRUE(storage_consistent()) << "step " << step;
        ASSERT_TRUE(model.values_intact()) << "step " << step;
        // Also stops at the first step with a non-fatal EXPECT failure from inside the model.
        if (HasFatalFailure() || HasFailure()) FAIL() << "step " << step;
        // Keep the live set bounded like a program's variables are.
        if (model.items.size() > 60) {
            for (Item& it : model.items) string_free(it.s);
            model.items.clear();
        }
    }
    // Every seed must have grown the main area and both lists past their starting capacities.
    EXPECT_GT(growths, 0u);
    EXPECT_GT(st.main_list.capacity, 4u);
    EXPECT_GT(st.temp_capacity, 2u);
}

INSTANTIATE_TEST_SUITE_P(Seeds, StringModelTest, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u));

}  // namespace

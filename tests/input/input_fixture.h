// The input subsystem from zero for each test, with the keyboard's lock and
// modifier state scripted, and readers for what a key press leaves behind:
// the ring's entries, the key hits, the flag bytes.
#pragma once

#include "runtime/core/machine.h"
#include "runtime/display/frames.h"
#include "runtime/display/renderer.h"
#include "runtime/input/held_keys.h"
#include "runtime/input/key_events.h"
#include "runtime/input/key_traps.h"
#include "runtime/input/keyboard_ring.h"
#include "runtime/input/lock_keys.h"
#include "runtime/input/window_input.h"
#include "runtime/text/strings.h"
#include "tests/core/core_fixture.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

using RingEntry = std::pair<int, int>;  // (character, code)

// The entries waiting in the ring, oldest first, without taking them.
inline std::vector<RingEntry> ring_entries() {
    const uint8_t* m = emulated_memory();
    std::vector<RingEntry> entries;
    for (uint8_t at = m[keyboard_head_address]; at != m[keyboard_tail_address];
         at = at + 2 == keyboard_ring_end ? keyboard_ring_first : uint8_t(at + 2))
        entries.emplace_back(m[0x400 + at], m[0x401 + at]);
    return entries;
}

// The hits queued since the queue was last emptied, oldest first.
inline std::vector<KeyHit> hits_queued() {
    const KeyHitQueue& q = key_hit_queue();
    std::vector<KeyHit> hits;
    for (uint32_t at = q.tail; at != q.head; at = (at + 1) % key_hit_capacity) hits.push_back(q.entries[at]);
    return hits;
}

inline bool operator==(const KeyHit& a, const KeyHit& b) { return a.code == b.code && a.keypad == b.keypad; }
inline std::ostream& operator<<(std::ostream& os, const KeyHit& h) {
    return os << "(" << h.code << ", " << h.keypad << ")";
}

inline uint8_t flag_byte(uint32_t address) { return emulated_memory()[address]; }

class InputTest : public CoreTest {
protected:
    // The keyboard as start-up and the main loop read it.
    std::map<PlatformKey, PlatformKeyState> keyboard;
    uint32_t string_mark = 0;

    void SetUp() override {
        CoreTest::SetUp();
        fullscreen_mode.store(0);
        fullscreen_request.store(-1);
        fullscreen_smooth.store(0);
        force_frame.store(0);
        produced_frame_size.store(0);
        emulated_memory_clear();
        string_storage_init();
        string_mark = string_temporary_count();
        platform_test_set_key_state([this](PlatformKey key) {
            auto found = keyboard.find(key);
            return found == keyboard.end() ? PlatformKeyState{false, false} : found->second;
        });
        input_init();
    }
    void TearDown() override {
        platform_test_set_key_state({});
        string_cleanup_temporaries(string_mark, 0);
        CoreTest::TearDown();
    }

    // Starts again from zero with the keyboard as now scripted.
    void restart() {
        emulated_memory_clear();
        input_init();
    }

    void tap(KeyCode x) {
        key_press(x);
        key_release(x);
    }
    // Presses x while the modifiers are held, then lets everything go.
    void press_with(std::vector<KeyCode> modifiers, KeyCode x) {
        for (KeyCode m : modifiers) key_press(m);
        key_press(x);
        key_release(x);
        for (KeyCode m : modifiers) key_release(m);
    }
};

// The held-keys list, the flag bytes and the scan-code history.
#include "held_keys.h"

#include "runtime/core/machine.h"

#include <atomic>
#include <cstdlib>

std::mutex input_lock;
HeldKeySummary held_summary{};
ScanCodeHistory scan_history{};

namespace {

struct HeldKeys {
    KeyCode* codes = nullptr;
    uint32_t* natives = nullptr;
    uint32_t count = 0;
    uint32_t capacity = 0;
    uint32_t native_key_number = 0;
};

HeldKeys held;

// The bit of a modifier key in HeldKeySummary::modifier_keys; 0 for other codes.
uint32_t modifier_key_bit(KeyCode x) {
    // Right Shift is bit 0 through left Alt bit 5; key_left_ctrl (100306) gives bit 3.
    return x >= key_right_shift && x <= key_left_alt ? 1u << (x - key_right_shift) : 0u;
}

void summary_note(KeyCode x, bool held_now) {
    HeldKeySummary& s = held_summary;
    if (x <= 0xFF) {
        // A 256-bit set in four words: code 65 is bit 1 of word 1.
        const uint64_t bit = uint64_t(1) << (x & 63);
        s.characters[x >> 6] = held_now ? s.characters[x >> 6] | bit : s.characters[x >> 6] & ~bit;
    } else if (const uint32_t bit = modifier_key_bit(x)) {
        s.modifier_keys = held_now ? s.modifier_keys | bit : s.modifier_keys & ~bit;
    }
}

int32_t held_index(KeyCode x) {
    for (uint32_t i = 0; i < held.count; ++i) {
        if (held.codes[i] == x) return int32_t(i);
    }
    return -1;
}

// Whether x itself is in the list; characters and modifiers are answered by
// the summaries alone.
bool held_contains(KeyCode x) {
    if (x <= 0xFF) return character_held(x);
    if (const uint32_t bit = modifier_key_bit(x)) return (held_summary.modifier_keys & bit) != 0;
    return held_index(x) >= 0;
}

// The keypad key that counts as the same key as x, or 0.
KeyCode keypad_twin(KeyCode x) {
    // Twins follow the keypad order of key_codes.h: digits from key_keypad_first, then dot, slash,
    // star, minus, plus, Enter.
    switch (x) {
        case 13:
            return key_keypad_enter;
        case '*':
            return 100268;
        case '+':
            return 100270;
        case '-':
            return 100269;
        case '.':
            return key_keypad_dot;
        case '/':
            return 100267;
        default:
            break;
    }
    // '7' gives key_keypad_first + 7, which is 100263.
    if (x >= '0' && x <= '9') return key_keypad_first + (x - '0');
    if (x >= 0x100 && x <= 0xFFFF) {
        // Make codes in the order of the keypad keys with Num Lock off; key_up (0x4800) has make
        // 72, index 8, so its twin is 200008.
        constexpr uint32_t movement_make[] = {82, 79, 80, 81, 75, 76, 77, 71, 72, 73, 83};
        const uint32_t make = x >> 8;
        for (uint32_t i = 0; i < 11; ++i) {
            if (movement_make[i] == make) return key_keypad_off_first + i;
        }
    }
    return 0;
}

bool grow() {
    // Capacity runs 1, 3, 7, 15.
    const uint32_t capacity = held.capacity * 2 + 1;
    auto* codes = static_cast<KeyCode*>(realloc(held.codes, capacity * sizeof(KeyCode)));
    if (!codes) return false;
    held.codes = codes;
    auto* natives = static_cast<uint32_t*>(realloc(held.natives, capacity * sizeof(uint32_t)));
    if (!natives) return false;
    held.natives = natives;
    held.capacity = capacity;
    return true;
}

void flag_byte_store(uint32_t address, uint32_t value) {
    uint8_t* memory = emulated_memory();
    // The program thread may read these bytes at any moment.
    if (memory) std::atomic_ref<uint8_t>(memory[address]).store(uint8_t(value), std::memory_order_relaxed);
}

}  // namespace

void held_keys_clear() {
    // The arrays stay allocated for reuse.
    held.count = 0;
    held.native_key_number = 0;
    held_summary = HeldKeySummary{};
}

bool key_held(KeyCode x) {
    if (held_contains(x)) return true;
    const KeyCode twin = keypad_twin(x);
    // Twins are keypad codes above 0xFF and outside the modifiers, so only the list itself can
    // hold them.
    return twin != 0 && held_index(twin) >= 0;
}

bool key_is_down(KeyCode x) {
    input_lock.lock();
    const bool down = key_held(x);
    input_lock.unlock();
    return down;
}

void key_state_append(KeyCode x) {
    if (held_contains(x)) return;
    // Without room the key is not recorded; it then reads as not held.
    if (held.count == held.capacity && !grow()) return;
    held.codes[held.count] = x;
    // The pending native number goes with this key only and is then reset.
    held.natives[held.count] = held.native_key_number;
    ++held.count;
    held.native_key_number = 0;
    summary_note(x, true);
}

void key_state_remove(KeyCode x) {
    // The summaries rule out characters and modifiers that are not held before the list is
    // scanned; closing the gap keeps the remaining keys in press order.
    const int32_t at = held_contains(x) ? held_index(x) : -1;
    if (at < 0) return;
    for (uint32_t i = uint32_t(at) + 1; i < held.count; ++i) {
        held.codes[i - 1] = held.codes[i];
        held.natives[i - 1] = held.natives[i];
    }
    --held.count;
    summary_note(x, false);
}

void key_state_toggle(KeyCode x) {
    // Adds through key_state_add, so a character takes its cheap path.
    if (held_contains(x))
        key_state_remove(x);
    else
        key_state_add(x);
}

void native_key_number_set(uint32_t number) { held.native_key_number = number; }

void keyboard_flags_update() {
    auto bit = [](KeyCode x, uint32_t value) { return key_held(x) ? value : 0u; };
    // Ctrl and Alt set their bits for either side; key_held also counts a twin, so the keypad
    // Insert with Num Lock off (200000) sets the insert bits too.
    flag_byte_store(keyboard_flags_address, bit(key_right_shift, 1) | bit(key_left_shift, 2) | (ctrl_held() ? 4u : 0u) |
                                                (alt_held() ? 8u : 0u) | bit(key_state_scroll_lock_on, 0x10) |
                                                bit(key_num_lock, 0x20) | bit(key_caps_lock, 0x40) |
                                                bit(key_state_insert_on, 0x80));
    flag_byte_store(keyboard_flags2_address, bit(key_left_ctrl, 1) | bit(key_left_alt, 2) | bit(key_system_request, 4) |
                                                 bit(key_pause, 8) | bit(key_scroll_lock, 0x10) |
                                                 bit(key_insert, 0x80));
    // Bit 0x10 of the third byte is always set.
    flag_byte_store(keyboard_flags3_address, bit(key_right_ctrl, 1) | bit(key_right_alt, 2) | 0x10u);
}

uint32_t held_keys_count() { return held.count; }
// An index past the count reads as 0, which is no key.
KeyCode held_key_at(uint32_t index) { return index < held.count ? held.codes[index] : 0; }
uint32_t held_key_native_at(uint32_t index) { return index < held.count ? held.natives[index] : 0; }

void scan_code_history_init() {
    scan_history = ScanCodeHistory{};
    scan_history.bytes[0] = 0x81;
}

void scan_history_drop_oldest() {
    // Shifts every code down one and leaves the count at 255, so the push that follows writes the
    // last byte.
    for (uint32_t i = 1; i < 256; ++i) scan_history.bytes[i - 1] = scan_history.bytes[i];
    scan_history.count = 255;
}

const ScanCodeHistory& scan_code_history() { return scan_history; }

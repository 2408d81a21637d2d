// The string operations built on the storage: joining, cutting, upper case
// and comparison. A temporary ordinary string is cut in place (its bytes are
// its own and nobody else will read them); anything else is copied into a new
// temporary.
#include "runtime/core/error.h"
#include "string_storage.h"
#include "strings.h"

#include <cstdlib>
#include <cstring>

namespace {

bool cuttable(const RtString* s) { return s->temporary && !s->fixed && !s->read_only && !s->in_low_memory; }

// A new temporary holding length bytes of s from offset; frees a temporary s.
RtString* copy_part(RtString* s, int32_t offset, int32_t length) {
    RtString* r = string_new(length, true);
    // Read s only now: making r may have compacted the area under it.
    if (length) memcpy(r->data, s->data + offset, size_t(length));
    if (s->temporary) string_free(s);
    return r;
}

}  // namespace

RtString* string_concat(RtString* left, RtString* right) {
    if (right->length == 0) return left;
    if (left->length == 0) return right;
    const int64_t length = int64_t(left->length) + right->length;
    // No area holds a value longer than a length can count.
    if (length > INT32_MAX) {
        error_raise(critical_main_area);
        abort();
    }
    RtString* r = string_new(int32_t(length), true);
    memcpy(r->data, left->data, size_t(left->length));
    memcpy(r->data + left->length, right->data, size_t(right->length));
    if (left->temporary) string_free(left);
    if (right != left && right->temporary) string_free(right);
    return r;
}

RtString* string_upper(RtString* s) {
    if (s->length == 0) return s;
    RtString* r = s;
    if (!cuttable(s)) r = copy_part(s, 0, s->length);
    for (int32_t i = 0; i < r->length; ++i) {
        const uint8_t c = uint8_t(r->data[i]);
        if (c >= 'a' && c <= 'z') r->data[i] = char(c & ~0x20);
    }
    return r;
}

RtString* string_right(RtString* s, int32_t n) {
    if (n < 0) n = 0;
    if (n >= s->length) return s;
    const int32_t cut = s->length - n;
    if (cuttable(s)) {
        s->data += cut;
        s->length = n;
        return s;
    }
    return copy_part(s, cut, n);
}

RtString* string_mid(RtString* s, int32_t start_in, int32_t length_in, bool length_given) {
    // Wide arithmetic: start and length may be anything a program passes.
    const int64_t size = s->length;
    int64_t start = start_in;
    int64_t length = length_in;
    if (length_given) {
        if (start < 1) {
            length += start - 1;
            start = 1;
        }
        if (length < 1 || start > size) {
            start = 1;
            length = 0;
        } else if (start + length - 1 > size) {
            length = size - start + 1;
        }
    } else {
        if (start < 1) start = 1;
        if (start <= size) {
            length = size - start + 1;
        } else {
            start = 1;
            length = 0;
        }
    }
    if (start == 1 && length == size) return s;
    if (cuttable(s)) {
        s->data += start - 1;
        s->length = int32_t(length);
        return s;
    }
    return copy_part(s, int32_t(start - 1), int32_t(length));
}

RtString* string_ltrim(RtString* s) {
    if (s->length == 0 || s->data[0] != ' ') return s;
    int32_t spaces = 0;
    while (spaces < s->length && s->data[spaces] == ' ') ++spaces;
    if (cuttable(s)) {
        s->data += spaces;
        s->length -= spaces;
        return s;
    }
    return copy_part(s, spaces, s->length - spaces);
}

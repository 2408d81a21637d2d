// Runtime strings, and the string tests and cuts.
//
// Every text value is an RtString: a descriptor with a pointer to bytes that
// are not zero-terminated and may hold any value. Operations take and return
// descriptor pointers. Operations that take a string free it when it is
// temporary; operations that return one return a temporary, which the
// statement frame frees with string_cleanup_temporaries at the latest.
//
// All of this runs on one thread at a time (the program thread, or the
// start-up thread before it exists); nothing here locks.
#pragma once

#include <cstdint>
#include <cstring>

struct FieldBinding;  // runtime/text/field_binding.h; made by the files subsystem

struct RtString {
    char* data;                   // first byte of the value
    int32_t length;               // number of bytes
    uint8_t in_low_memory;        // bytes in the LowStringArea, listed in its StringList
    uint8_t* back_link;           // this string's BackLink in the low-memory window, or null
    uint16_t back_link_offset;    // window offset of that BackLink
    uint32_t list_index;          // position in the StringList of the area holding the bytes
    uint8_t temporary;            // listed in the TemporaryList
    uint32_t temp_index;          // position in the TemporaryList; 0 when not listed
    uint8_t fixed;                // fixed length over bytes owned elsewhere
    uint8_t read_only;            // points at constant text it does not own
    FieldBinding* field_binding;  // link to a record field of an open file, or null
};

// ---- creating strings -------------------------------------------------------

// A new ordinary string (bytes in the main area), bytes not initialised.
RtString* string_new(int32_t length, bool temporary);
// A new low-memory string (bytes in the low window of the emulated memory).
RtString* string_new_low(int32_t length, bool temporary);
// A temporary read-only string over zero-terminated constant text (null: "").
RtString* string_from_text(const char* text);
// A temporary read-only string over constant bytes; no copy.
RtString* string_literal(const char* bytes, int32_t length);
// A fixed-length string over bytes owned elsewhere; a permanent one inside
// the low-memory window gets a BackLink.
RtString* string_fixed(char* address, int32_t length, bool temporary);
// Copies of bytes as a new ordinary string.
RtString* string_permanent_copy(const char* bytes, int32_t length);
RtString* string_temporary_copy(const char* bytes, int32_t length);
// A new permanent empty string.
RtString* string_empty_permanent();
// The one shared empty string: permanent and read-only, so operations that
// free temporaries leave it alone and string_free ignores it. For reads that
// often have nothing to give and must cost no storage then; never a
// destination.
RtString* string_empty_constant();

// ---- values ------------------------------------------------------------------

// Gives dest the value of src (take-over of a temporary's bytes where it can);
// frees a temporary src. Returns dest.
RtString* string_assign(RtString* dest, RtString* src);
// left followed by right; an empty operand gives the other one back as is.
RtString* string_concat(RtString* left, RtString* right);
// Releases the descriptor and its storage. Null is ignored.
void string_free(RtString* s);
// Frees every temporary listed at or above mark, newest first; returns value.
int32_t string_cleanup_temporaries(uint32_t mark, int32_t value);
// The TemporaryList count: the mark a routine records when it starts.
uint32_t string_temporary_count();
// The low-memory area's BackLink top, kept across the program's idle routine.
uint32_t string_low_area_top();
void string_low_area_set_top(uint32_t top);
// ASCII letters a to z upper-cased.
RtString* string_upper(RtString* s);
// The last n bytes (n clamped to 0..length).
RtString* string_right(RtString* s, int32_t n);

// ---- tests and cuts ------------------------------------------------------------

// -1 when both hold the same bytes, 0 otherwise. Frees nothing. Inline: a
// game's input loop tests every key it reads against each of its keys.
inline int32_t string_equal(const RtString* a, const RtString* b) {
    if (a->length != b->length) return 0;
    return a->length == 0 || memcmp(a->data, b->data, size_t(a->length)) == 0 ? -1 : 0;
}
// length bytes from the 1-based start; all the rest when no length is given.
RtString* string_mid(RtString* s, int32_t start, int32_t length, bool length_given);
// s without its leading spaces.
RtString* string_ltrim(RtString* s);

// ---- the shared low-memory strings of start-up ---------------------------------

// Start-up: both storage areas and the two low-memory strings below.
void string_storage_init();

// The permanent empty string that the print operations use to end a line.
RtString* string_low_empty();
// The permanent one-byte string holding a space.
RtString* string_low_space();

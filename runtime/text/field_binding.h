// The one place where strings meet the files subsystem: a string bound to a
// record field of an open file carries a FieldBinding, and freeing the string
// detaches it through a hook that the files subsystem installs.
#pragma once

#include <cstdint>

struct RtString;

// Made and released by the files subsystem; named here because string_free
// must honour it.
struct FieldBinding {
    int32_t file_number;
    uint32_t opening[2];  // identify one opening of that file
};

// Called by string_free for a string whose field_binding is set: if the file
// number still refers to the same opening, remove s from that file's bound
// strings (the list closes up), then release the binding record. string_free
// clears the field afterwards.
using FieldBindingDetach = void (*)(RtString* s, FieldBinding* binding);

// Installs the detach hook (the files subsystem, at start-up); null restores
// the default, which does nothing.
void field_binding_detach_install(FieldBindingDetach detach);

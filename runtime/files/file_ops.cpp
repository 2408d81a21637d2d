// The program's file operations over the tables of file_table.cpp: open,
// reads, close and delete, with the platform's failures turned into the
// runtime's error numbers.
#include "file_table.h"
#include "files.h"
#include "runtime/core/error.h"
#include "runtime/platform/platform.h"
#include "runtime/text/strings.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Failures of opening:
//   path not found                                  76 "Path not found"
//   too many open files, read or write fault        53 "File not found"
//   access denied, write protected, lock, sharing   70 "Permission denied"
//   drive unavailable                               68 "Device unavailable"
//   a name the system refuses                       64 "Bad file name"
//   anything else                                   53
int open_error(PlatformFileError e) {
    switch (e) {
        case PlatformFileError::path_not_found:
            return 76;
        case PlatformFileError::access_denied:
        case PlatformFileError::write_protected:
        case PlatformFileError::locked:
            return 70;
        case PlatformFileError::drive_unavailable:
            return 68;
        case PlatformFileError::bad_name:
            return 64;
        default:
            return 53;
    }
}

// Failures of reading: access denied or locked 70, anything else 75
// "Path/File access error".
int read_error(PlatformFileError e) {
    return e == PlatformFileError::access_denied || e == PlatformFileError::locked ? 70 : 75;
}

// Failures of deleting: access denied, write protected, lock or sharing 55
// "File already open" (the old system's answer for a file in use), anything
// else 53.
int delete_error(PlatformFileError e) {
    return e == PlatformFileError::access_denied || e == PlatformFileError::write_protected ||
                   e == PlatformFileError::locked
               ? 55
               : 53;
}

std::string string_text(RtString* s) {
    std::string text = s ? std::string(s->data, size_t(std::max(s->length, 0))) : std::string();
    if (s && s->temporary) string_free(s);
    return text;
}

// "SCRN:", its letters in either case, names the screen device.
bool is_screen_device_name(const std::string& name) {
    if (name.size() < 5 || name[4] != ':') return false;
    for (int i = 0; i < 4; ++i)
        if (std::tolower(static_cast<unsigned char>(name[i])) != "scrn"[i]) return false;
    return true;
}

// Reads length bytes at the record's position, from the read-ahead bytes
// where they hold them; a run of small reads refills them once. A large read
// goes straight into the target, and the read-ahead behind it is filled by
// the same system call. The bytes read, or -1 with the failure.
int64_t read_through(const FileRecord& r, uint8_t* out, uint64_t length, PlatformFileError& failure) {
    ReadAhead& ahead = file_read_ahead(r);
    uint64_t position = r.position, done = 0;
    if (position >= ahead.start && position - ahead.start < ahead.length) {
        done = std::min<uint64_t>(length, ahead.start + ahead.length - position);
        memcpy(out, ahead.bytes + (position - ahead.start), size_t(done));
        position += done;
    }
    if (done == length) return int64_t(done);
    if (!ahead.bytes && !(ahead.bytes = static_cast<uint8_t*>(malloc(read_ahead_bytes)))) {
        const int64_t got = platform_file_read(file_handle(r), position, out + done, length - done, failure);
        return got < 0 ? -1 : int64_t(done) + got;
    }
    const uint64_t direct = length - done >= read_ahead_bytes ? length - done : 0;
    const int64_t got = direct ? platform_file_read_spill(file_handle(r), position, out + done, direct, ahead.bytes,
                                                          read_ahead_bytes, failure)
                               : platform_file_read(file_handle(r), position, ahead.bytes, read_ahead_bytes, failure);
    if (got < 0) {
        ahead.length = 0;
        return -1;
    }
    // What arrived past the direct part is the new read-ahead.
    const uint64_t spilled = uint64_t(got) > direct ? uint64_t(got) - direct : 0;
    ahead.start = position + direct;
    ahead.length = uint32_t(spilled);
    if (direct) return int64_t(done) + std::min<int64_t>(got, int64_t(direct));
    const uint64_t more = std::min<uint64_t>(length - done, spilled);
    memcpy(out + done, ahead.bytes, size_t(more));
    return int64_t(done + more);
}

// The shared read of file_get and file_read.
void read_into(int32_t number, bool position_given, int64_t position, MemoryRef target, bool is_get) {
    FileRecord* r = file_record(number);
    if (!r) {
        error_raise(52);
        return;
    }
    if (is_get && r->mode != file_mode_binary && r->mode != file_mode_random) {
        error_raise(54);
        return;
    }
    if (!r->readable) {
        error_raise(75);
        return;
    }
    if (position_given) {
        if (position < 1) {
            error_raise(63);
            return;
        }
        r->position = uint64_t(position - 1);
    }
    PlatformFileError failure;
    const int64_t got = read_through(*r, static_cast<uint8_t*>(target.address), target.length, failure);
    if (got < 0) {
        error_raise(read_error(failure));
        return;
    }
    r->position += uint64_t(got);
    r->at_end = uint64_t(got) < target.length;
    // A short file reads as zeros past its end, never as stale memory.
    if (r->at_end) memset(static_cast<uint8_t*>(target.address) + got, 0, size_t(target.length - uint64_t(got)));
}

}  // namespace

int32_t file_free_number() {
    if (error_pending()) return 0;
    const int32_t size = file_number_table_size();
    for (int32_t n = 1; n <= size; ++n)
        if (!file_record(n)) return n;
    return size + 1;
}

void file_open(RtString* name, int32_t mode, int32_t /*access*/, int32_t /*lock*/, int32_t number,
               int64_t /*record_length*/, bool /*record_length_given*/) {
    // Sharing clauses have no meaning here: Linux files are shared freely,
    // as the old system's read/write sharing allowed.
    const std::string text = string_text(name);
    if (error_pending()) return;
    if (number < 1 || number > file_number_max) {
        error_raise(52);
        return;
    }
    if (file_record(number)) {
        error_raise(55);
        return;
    }
    if (mode != file_mode_binary) {
        error_raise(73);  // the other modes are not built
        return;
    }
    if (is_screen_device_name(text)) {
        FileRecord* r = file_record_add(number, -1);
        if (!r) {
            error_raise(7);
            return;
        }
        r->is_screen_device = 1;
        r->writable = 1;
        r->mode = uint8_t(mode);
        return;
    }
    PlatformFileAccess access;
    PlatformFileError failure;
    // A name with a zero byte in it cannot name a file: the system would see
    // only its first part.
    const int32_t handle =
        text.find('\0') == std::string::npos ? platform_file_open(text.c_str(), access, failure) : -1;
    if (handle < 0) {
        error_raise(text.find('\0') == std::string::npos ? open_error(failure) : 64);
        return;
    }
    FileRecord* r = file_record_add(number, handle);
    if (!r) {
        platform_file_close(handle);
        error_raise(7);
        return;
    }
    r->readable = access != PlatformFileAccess::write_only;
    r->writable = access != PlatformFileAccess::read_only;
    r->mode = uint8_t(mode);
}

void file_get(int32_t number, int64_t position, bool position_given, MemoryRef target) {
    if (error_pending()) return;
    read_into(number, position_given, position, target, true);
}

void file_read(int32_t number, MemoryRef target) {
    if (error_pending()) return;
    read_into(number, false, 0, target, false);
}

void file_close(int32_t number) {
    if (error_pending()) return;
    file_record_close(number);
}

void file_delete_exact(const std::string& name) {
    PlatformFileError failure;
    if (!platform_file_delete(name.c_str(), failure)) error_raise(delete_error(failure));
}

int32_t file_kill(RtString* name) {
    const std::string text = string_text(name);
    if (error_pending()) return 0;
    if (text.find('\0') != std::string::npos) {
        error_raise(64);
        return 0;
    }
    const size_t cut = text.find_last_of("/\\");
    const std::string folder = cut == std::string::npos ? std::string() : text.substr(0, cut + 1);
    const std::string pattern = cut == std::string::npos ? text : text.substr(cut + 1);
    std::vector<std::string> names;
    PlatformFileError failure;
    if (!platform_file_list(folder.c_str(), pattern.c_str(), names, failure) || names.empty()) {
        error_raise(53);
        return 0;
    }
    int32_t deleted = 0;
    for (const std::string& found : names) {
        if (!platform_file_delete((folder + found).c_str(), failure)) {
            error_raise(delete_error(failure));
            break;
        }
        ++deleted;
    }
    return deleted;
}

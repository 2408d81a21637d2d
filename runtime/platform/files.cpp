// Files on Linux: open with the fall-backs the runtime expects, positioned
// reads, close, delete and the wildcard listing of a folder.
#include "platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// errno to the failure kinds the runtime turns into its error numbers:
//   ENOENT, ENOTDIR, ELOOP, ENAMETOOLONG  path_not_found
//   EMFILE, ENFILE                        too_many_open
//   EIO                                   io_fault
//   EACCES, EPERM, EISDIR                 access_denied
//   EROFS, ETXTBSY                        write_protected
//   EAGAIN, EWOULDBLOCK, EBUSY            locked
//   ENXIO, ENODEV, ENOMEDIUM              drive_unavailable
//   EINVAL, EFAULT                        bad_name
//   anything else                         other
PlatformFileError file_error_of(int e) {
    switch (e) {
        case ENOENT:
        case ENOTDIR:
        case ELOOP:
        case ENAMETOOLONG:
            return PlatformFileError::path_not_found;
        case EMFILE:
        case ENFILE:
            return PlatformFileError::too_many_open;
        case EIO:
            return PlatformFileError::io_fault;
        case EACCES:
        case EPERM:
        case EISDIR:
            return PlatformFileError::access_denied;
        case EROFS:
        case ETXTBSY:
            return PlatformFileError::write_protected;
        case EAGAIN:
#if EWOULDBLOCK != EAGAIN
        case EWOULDBLOCK:
#endif
        case EBUSY:
            return PlatformFileError::locked;
        case ENXIO:
        case ENODEV:
        case ENOMEDIUM:
            return PlatformFileError::drive_unavailable;
        case EINVAL:
        case EFAULT:
            return PlatformFileError::bad_name;
        default:
            return PlatformFileError::other;
    }
}

std::string native_path(const char* name) {
    std::string path(name);
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

// One open attempt; a folder is refused as the old system refused it. Linux
// refuses to open one for writing by itself, so only a read-only open needs
// the look.
int open_file(const std::string& path, int flags) {
    const int fd = open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0 || (flags & O_ACCMODE) != O_RDONLY) return fd;
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        close(fd);
        errno = EISDIR;
        return -1;
    }
    return fd;
}

// Linux moves at most this much in one read.
constexpr uint64_t most_per_call = 0x7FFFF000;

}  // namespace

int32_t platform_file_open(const char* name, PlatformFileAccess& access, PlatformFileError& error) {
    const std::string path = native_path(name);
    const struct {
        int flags;
        PlatformFileAccess access;
    } tries[] = {{O_RDWR | O_CREAT, PlatformFileAccess::read_write},
                 {O_RDONLY, PlatformFileAccess::read_only},
                 {O_WRONLY | O_CREAT, PlatformFileAccess::write_only}};
    for (const auto& t : tries) {
        const int fd = open_file(path, t.flags);
        if (fd >= 0) {
            access = t.access;
            error = PlatformFileError::none;
            return fd;
        }
    }
    error = file_error_of(errno);
    return -1;
}

int64_t platform_file_read(int32_t handle, uint64_t offset, void* buffer, uint64_t length, PlatformFileError& error) {
    // A shorter read than asked means the end of the file, without another
    // call to find it.
    auto* out = static_cast<uint8_t*>(buffer);
    uint64_t done = 0;
    while (done < length) {
        const uint64_t asked = std::min(length - done, most_per_call);
        const ssize_t n = pread(handle, out + done, asked, off_t(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = file_error_of(errno);
            return -1;
        }
        done += uint64_t(n);
        if (uint64_t(n) < asked) break;
    }
    error = PlatformFileError::none;
    return int64_t(done);
}

int64_t platform_file_read_spill(int32_t handle, uint64_t offset, void* buffer, uint64_t length, void* spill,
                                 uint64_t spill_length, PlatformFileError& error) {
    if (length + spill_length > most_per_call) return platform_file_read(handle, offset, buffer, length, error);
    iovec parts[2] = {{buffer, size_t(length)}, {spill, size_t(spill_length)}};
    ssize_t n;
    do n = preadv(handle, parts, 2, off_t(offset));
    while (n < 0 && errno == EINTR);
    if (n < 0) {
        error = file_error_of(errno);
        return -1;
    }
    error = PlatformFileError::none;
    if (uint64_t(n) >= length) return n;
    // Cut short inside the first part (a signal, or the end of the file):
    // the plain read finishes it and finds which.
    const int64_t rest = platform_file_read(handle, offset + uint64_t(n), static_cast<uint8_t*>(buffer) + n,
                                            length - uint64_t(n), error);
    return rest < 0 ? -1 : n + rest;
}

void platform_file_close(int32_t handle) { close(handle); }

bool platform_file_delete(const char* name, PlatformFileError& error) {
    if (unlink(native_path(name).c_str()) == 0) {
        error = PlatformFileError::none;
        return true;
    }
    error = file_error_of(errno);
    return false;
}

bool platform_file_list(const char* folder, const char* pattern, std::vector<std::string>& names,
                        PlatformFileError& error) {
    const std::string path = folder[0] ? native_path(folder) : std::string(".");
    DIR* dir = opendir(path.c_str());
    if (!dir) {
        error = file_error_of(errno);
        return false;
    }
    // "*.*" meant every name to the old system, dot or not.
    const bool every = strcmp(pattern, "*.*") == 0;
    while (const dirent* entry = readdir(dir)) {
        if (!strcmp(entry->d_name, ".") || !strcmp(entry->d_name, "..")) continue;
        if (!every && fnmatch(pattern, entry->d_name, FNM_NOESCAPE) != 0) continue;
        struct stat st {};
        if (fstatat(dirfd(dir), entry->d_name, &st, 0) != 0 || S_ISDIR(st.st_mode)) continue;
        names.emplace_back(entry->d_name);
    }
    closedir(dir);
    error = PlatformFileError::none;
    return true;
}

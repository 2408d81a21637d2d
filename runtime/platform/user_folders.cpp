// The person's folders as their desktop names them.
#include "user_folders.h"

#include "platform.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>

namespace {

// The folder the process was started in, held open from before the runtime
// moves to its executable's folder: "the current folder" of the person.
const int start_folder = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);

// The home folder from $HOME when it is set and non-empty, else from the password entry of the
// real user; empty when neither gives one.
std::string home_folder() {
    if (const char* home = getenv("HOME"); home && *home) return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return {};
}

// One value of user-dirs.dirs: a quoted path that may begin with $HOME/, or
// an absolute one. Anything else is not a folder we can use.
std::string user_dirs_value(const std::string& line, const std::string& home) {
    // Takes what lies between the first and the last double quote; a single quote mark gives open
    // == close and so nothing. For example "$HOME/Pics" with home /home/a becomes /home/a/Pics.
    const size_t open = line.find('"');
    const size_t close = line.rfind('"');
    if (open == std::string::npos || close <= open) return {};
    std::string value = line.substr(open + 1, close - open - 1);
    if (value.rfind("$HOME", 0) == 0) {
        if (home.empty()) return {};
        value = home + value.substr(5);
    }
    return !value.empty() && value[0] == '/' ? value : std::string();
}

}  // namespace

// Only the last path component is kept; a path ending in a slash, or none at all, gives an empty
// name and so "program".
std::string platform_program_name() {
    const std::string path = platform_executable_path();
    const size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name.empty() ? "program" : name;
}

std::string platform_config_home() {
    // A relative $XDG_CONFIG_HOME is ignored, not resolved against the current folder.
    if (const char* config = getenv("XDG_CONFIG_HOME"); config && config[0] == '/') return config;
    const std::string home = home_folder();
    return home.empty() ? std::string() : home + "/.config";
}

std::string platform_pictures_folder() {
    if (const char* pictures = getenv("XDG_PICTURES_DIR"); pictures && pictures[0] == '/') return pictures;
    const std::string home = home_folder();
    const std::string config = platform_config_home();
    if (!config.empty()) {
        // A missing or unreadable file reads no lines, so found stays empty and ~/Pictures is
        // used.
        std::ifstream dirs(config + "/user-dirs.dirs");
        std::string line, found;
        // The last assignment counts, as when the shell sources the file.
        while (std::getline(dirs, line))
            if (line.rfind("XDG_PICTURES_DIR=", 0) == 0) found = user_dirs_value(line, home);
        if (!found.empty()) return found;
    }
    return home.empty() ? std::string() : home + "/Pictures";
}

bool platform_make_folders(const std::string& path) {
    if (path.empty()) return false;
    // Makes each prefix that ends just before a slash, then the whole path; starting at 1 skips
    // the empty prefix of an absolute path. For example "/a/b" tries "/a", then "/a/b".
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at != path.size() && path[at] != '/') continue;
        const std::string part = path.substr(0, at);
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    // EEXIST is also reported for a file of that name, so only this check tells whether a folder
    // is there.
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

PlatformNewFile platform_write_new_file(const std::string& folder, const std::string& name, const void* data,
                                        size_t size, std::string& why) {
    const std::string path = folder.empty() ? name : folder + "/" + name;
    // A relative path in folder is resolved against the current directory, not against the start
    // folder.
    const int at = folder.empty() ? start_folder : AT_FDCWD;
    const int fd = openat(at, path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (errno == EEXIST) return PlatformNewFile::exists;
        why = strerror(errno);
        return PlatformNewFile::failed;
    }
    const char* bytes = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    // A write that returns 0 sets no errno, so ENOSPC stands in as the reason then.
    const int write_errno = done < size ? (errno ? errno : ENOSPC) : 0;
    const bool closed = close(fd) == 0;
    if (write_errno || !closed) {
        // When every byte was written, the reason is the close's own errno.
        why = strerror(write_errno ? write_errno : errno);
        // Half a picture is worse than none.
        unlinkat(at, path.c_str(), 0);
        return PlatformNewFile::failed;
    }
    return PlatformNewFile::written;
}

std::string platform_local_time_stamp(int64_t unix_ms) {
    const time_t seconds = time_t(unix_ms / 1000);
    tm local{};
    localtime_r(&seconds, &local);
    char text[64];
    // NNN is unix_ms % 1000, so a value ending in 123 ends the stamp in "-123".
    snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d-%03d", local.tm_year + 1900, local.tm_mon + 1,
             local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, int(unix_ms % 1000));
    return text;
}

int64_t platform_unix_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

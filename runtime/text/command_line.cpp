// The arguments and directories start-up hands the program, kept as
// permanent strings.
#include "command_line.h"

#include "runtime/core/error.h"
#include "runtime/platform/platform.h"
#include "strings.h"

#include <cstdlib>

RtString* command_line = nullptr;
RtString* startup_directory = nullptr;
RtString* executable_directory = nullptr;
int program_argc = 0;
char** program_argv = nullptr;

// The globals outlive every statement, so they hold permanent copies: the
// temporary that the directory read returns is freed by the first operation
// that consumes it, or by the first statement's clean-up.
static RtString* directory_permanent() {
    RtString* read = current_directory_read();
    if (!read) return nullptr;
    RtString* kept = string_permanent_copy(read->data, read->length);
    string_free(read);
    return kept;
}

void directories_init() {
    startup_directory = directory_permanent();
    // Allocated once for the life of the process, as large as any path.
    static std::string executable_path;
    executable_path = platform_executable_path();
    std::string folder = executable_folder(executable_path);
    if (!folder.empty()) platform_change_directory(folder.c_str());
    executable_directory = directory_permanent();
}

void command_line_init(int argc, char** argv) {
    program_argc = argc;
    program_argv = argv;
    std::string text = command_line_text(argc, argv);
    command_line = argc < 2 ? string_empty_permanent() : string_permanent_copy(text.data(), int32_t(text.size()));
}

std::string command_line_text(int argc, char** argv) {
    std::string text;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) text += ' ';
        text += argv[i];
    }
    return text;
}

std::string executable_folder(const std::string& path) {
    for (size_t i = path.size(); i-- > 0;) {
        char c = path[i];
        if (c == '\\' || c == '/') return path.substr(0, i);
        if (c == ':') return path.substr(0, i + 1);
    }
    return {};
}

RtString* current_directory_read() {
    uint32_t size = platform_current_directory(nullptr, 0);
    char* buf = size ? static_cast<char*>(malloc(size)) : nullptr;
    if (!buf) {
        error_raise(7);
        return nullptr;
    }
    uint32_t length = platform_current_directory(buf, size);
    RtString* result = length == size - 1 ? string_temporary_copy(buf, int32_t(length)) : nullptr;
    free(buf);
    if (!result && length != size - 1) {
        error_raise(51);
        return string_temporary_copy("", 0);
    }
    return result;
}

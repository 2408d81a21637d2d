// Preloaded into a program by bench/game_memory.sh to tell the program's own
// heap from the heap of the libraries it runs on (the GL driver above all,
// whose buffers grow with the window). A block is the program's own when the
// code that asked for it lies in the executable; the runtime and the game are
// linked into it statically, every library is a shared object. The C and C++
// libraries only pass requests on (strdup, std::string's out-of-line members,
// std::thread), so for a request from them the stack is walked to the first
// frame outside them, and that frame decides.
//
// Own blocks are kept in a lock-free table (address, usable size, asking
// code) so that a free from anywhere takes them off the count; the other
// blocks are only counted. Threads started from the executable leave a mark
// on their stack so that the script can find the stack's mapping.
//
// On SIGUSR1 the figures are written to the file named by OWN_HEAP_REPORT
// (through a temporary file and a rename, so a reader never sees half).
// Everything here runs without the C library's heap: the maps are read with
// plain system calls, the table is an anonymous mapping, and the report is
// formatted by hand, since the signal may land inside malloc.
#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>
#include <unwind.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

extern "C" {
void* __libc_malloc(size_t size);
void __libc_free(void* block);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void* __libc_valloc(size_t size);
void* __libc_pvalloc(size_t size);
}

namespace {

struct Range {
    uintptr_t low, high;
};

// Address ranges read once from /proc/self/maps: the executable's, and the
// libraries that only pass requests on (plus this shim and the loader).
constexpr int range_capacity = 64;
Range exe_ranges[range_capacity];
int exe_count;
Range pass_ranges[range_capacity];
int pass_count;
uintptr_t exe_base;  // the start of the executable's first mapping, for addr2line

bool within(const Range* ranges, int count, uintptr_t address) {
    for (int i = 0; i < count; ++i)
        if (address >= ranges[i].low && address < ranges[i].high) return true;
    return false;
}

// The own blocks, by address: open addressing, linear probing, never resized.
// Freed slots become tombstones that later inserts reuse.
constexpr uintptr_t slot_empty = 0, slot_freed = 1;
struct Slot {
    std::atomic<uintptr_t> block;
    std::atomic<size_t> size;
    std::atomic<uintptr_t> caller;
};
constexpr size_t slot_count = size_t(1) << 20;
Slot* slots;

size_t slot_of(uintptr_t block) { return ((block >> 4) * 0x9E3779B97F4A7C15ull) >> (64 - 20); }

struct alignas(64) Counter {
    std::atomic<int64_t> live{0}, peak{0}, allocations{0};
    void add(int64_t bytes) {
        allocations.fetch_add(1, std::memory_order_relaxed);
        int64_t now = live.fetch_add(bytes, std::memory_order_relaxed) + bytes;
        int64_t high = peak.load(std::memory_order_relaxed);
        while (now > high && !peak.compare_exchange_weak(high, now, std::memory_order_relaxed)) {
        }
    }
    void remove(int64_t bytes) { live.fetch_sub(bytes, std::memory_order_relaxed); }
};
Counter own_heap, other_heap;
std::atomic<int64_t> unwound{0}, unresolved{0}, untracked{0};

constexpr int stack_capacity = 64;
std::atomic<uintptr_t> own_stacks[stack_capacity];
std::atomic<int> own_stack_count{0};

const char* report_path;

// ---- start-up -------------------------------------------------------------

bool starts_with(const char* text, const char* prefix) { return strncmp(text, prefix, strlen(prefix)) == 0; }

uintptr_t parse_hex(const char*& p) {
    uintptr_t value = 0;
    for (;; ++p) {
        char c = *p;
        if (c >= '0' && c <= '9')
            value = value * 16 + uintptr_t(c - '0');
        else if (c >= 'a' && c <= 'f')
            value = value * 16 + uintptr_t(c - 'a' + 10);
        else
            return value;
    }
}

char maps_text[1 << 18];

// Calls visit(low, high, path, path length) for every mapping of a file in
// maps_text.
template <typename Visit>
void each_mapping(Visit visit) {
    for (const char* line = maps_text; *line;) {
        const char* end = strchr(line, '\n');
        if (!end) end = line + strlen(line);
        const char* p = line;
        uintptr_t low = parse_hex(p);
        ++p;
        uintptr_t high = parse_hex(p);
        const char* path = static_cast<const char*>(memchr(line, '/', size_t(end - line)));
        if (path) visit(low, high, path, size_t(end - path));
        line = *end ? end + 1 : end;
    }
}

void read_ranges() {
    char exe[4096];
    ssize_t exe_length = readlink("/proc/self/exe", exe, sizeof exe - 1);
    exe[exe_length > 0 ? exe_length : 0] = 0;
    const uintptr_t self = reinterpret_cast<uintptr_t>(&read_ranges);

    int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    size_t length = 0;
    for (ssize_t got; fd >= 0 && length < sizeof maps_text - 1 &&
                      (got = read(fd, maps_text + length, sizeof maps_text - 1 - length)) > 0;)
        length += size_t(got);
    if (fd >= 0) close(fd);
    maps_text[length] = 0;

    // The shim's own file name, from the mapping that holds this function.
    const char* shim_path = nullptr;
    size_t shim_length = 0;
    each_mapping([&](uintptr_t low, uintptr_t high, const char* path, size_t path_length) {
        if (self >= low && self < high) {
            shim_path = path;
            shim_length = path_length;
        }
    });

    each_mapping([&](uintptr_t low, uintptr_t high, const char* path, size_t path_length) {
        const char* base = path;
        for (const char* q = path; q < path + path_length; ++q)
            if (*q == '/') base = q + 1;
        if (path_length == strlen(exe) && strncmp(path, exe, path_length) == 0) {
            if (exe_count == 0) exe_base = low;
            if (exe_count < range_capacity) exe_ranges[exe_count++] = {low, high};
        } else if ((shim_path && path_length == shim_length && strncmp(path, shim_path, path_length) == 0) ||
                   starts_with(base, "libc.so") || starts_with(base, "libstdc++.so") ||
                   starts_with(base, "libgcc_s.so") || starts_with(base, "libm.so") || starts_with(base, "ld-linux")) {
            if (pass_count < range_capacity) pass_ranges[pass_count++] = {low, high};
        }
    });
}

void write_report(int);

std::atomic<int> ready{0};  // 0 not started, 1 starting, 2 ready

// The first request may come from any library's constructor, before this
// shim's own, so every entry point makes sure the ranges are known.
void start() {
    if (ready.load(std::memory_order_acquire) == 2) return;
    int expected = 0;
    if (!ready.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) {
        while (ready.load(std::memory_order_acquire) != 2) {
        }
        return;
    }
    read_ranges();
    void* table = mmap(nullptr, slot_count * sizeof(Slot), PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    slots = table == MAP_FAILED ? nullptr : static_cast<Slot*>(table);
    report_path = getenv("OWN_HEAP_REPORT");
    struct sigaction action {};
    action.sa_handler = write_report;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR1, &action, nullptr);
    ready.store(2, std::memory_order_release);
}

__attribute__((constructor)) void start_early() { start(); }

// ---- who asked ------------------------------------------------------------

struct Origin {
    bool own;
    uintptr_t caller;
};

// Set while a thread walks its stack, so that anything the unwinder asks
// for itself is simply counted as not ours.
thread_local bool walking __attribute__((tls_model("initial-exec")));

struct Walk {
    int depth;
    Origin found;
};

_Unwind_Reason_Code walk_step(_Unwind_Context* context, void* argument) {
    auto* walk = static_cast<Walk*>(argument);
    uintptr_t ip = _Unwind_GetIP(context);
    if (ip == 0 || ++walk->depth > 48) return _URC_END_OF_STACK;
    if (within(pass_ranges, pass_count, ip)) return _URC_NO_REASON;
    walk->found = {within(exe_ranges, exe_count, ip), ip};
    return _URC_END_OF_STACK;
}

Origin origin_of(uintptr_t return_address) {
    if (within(exe_ranges, exe_count, return_address)) return {true, return_address};
    if (!within(pass_ranges, pass_count, return_address) || walking) return {false, return_address};
    walking = true;
    Walk walk{0, {false, 0}};
    _Unwind_Backtrace(walk_step, &walk);
    walking = false;
    unwound.fetch_add(1, std::memory_order_relaxed);
    if (walk.found.caller == 0) {
        // No frame outside the pass-through libraries: counted as not ours.
        unresolved.fetch_add(1, std::memory_order_relaxed);
        walk.found.caller = return_address;
    }
    return walk.found;
}

// ---- the table of own blocks ----------------------------------------------

void remember(void* block, size_t size, uintptr_t caller) {
    own_heap.add(int64_t(size));
    if (!slots) {
        untracked.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    const uintptr_t key = reinterpret_cast<uintptr_t>(block);
    for (size_t i = slot_of(key), probes = 0; probes < slot_count; ++probes, i = (i + 1) & (slot_count - 1)) {
        uintptr_t seen = slots[i].block.load(std::memory_order_relaxed);
        while (seen == slot_empty || seen == slot_freed) {
            if (slots[i].block.compare_exchange_weak(seen, key, std::memory_order_acq_rel)) {
                slots[i].size.store(size, std::memory_order_relaxed);
                slots[i].caller.store(caller, std::memory_order_relaxed);
                return;
            }
        }
    }
    untracked.fetch_add(1, std::memory_order_relaxed);
}

// Takes the block off whichever count holds it.
void forget(void* block) {
    const uintptr_t key = reinterpret_cast<uintptr_t>(block);
    if (slots) {
        for (size_t i = slot_of(key), probes = 0; probes < slot_count; ++probes, i = (i + 1) & (slot_count - 1)) {
            uintptr_t seen = slots[i].block.load(std::memory_order_acquire);
            if (seen == slot_empty) break;
            if (seen == key) {
                own_heap.remove(int64_t(slots[i].size.load(std::memory_order_relaxed)));
                slots[i].block.store(slot_freed, std::memory_order_release);
                return;
            }
        }
    }
    other_heap.remove(int64_t(malloc_usable_size(block)));
}

void* counted(void* block, uintptr_t return_address) {
    if (!block) return block;
    Origin origin = origin_of(return_address);
    if (origin.own)
        remember(block, malloc_usable_size(block), origin.caller);
    else
        other_heap.add(int64_t(malloc_usable_size(block)));
    return block;
}

void release(void* block) {
    if (!block) return;
    start();
    forget(block);
    __libc_free(block);
}

void* resize(void* block, size_t size, uintptr_t return_address) {
    start();
    if (!block) return counted(__libc_malloc(size), return_address);
    if (size == 0) {
        release(block);
        return nullptr;
    }
    // Taken off first: once realloc returns, the old address may be handed
    // to another thread.
    Origin before = origin_of(return_address);
    forget(block);
    void* moved = __libc_realloc(block, size);
    if (!moved) {
        // The old block stands; count it again as the asker's.
        counted(block, before.own ? before.caller : return_address);
        return nullptr;
    }
    if (before.own)
        remember(moved, malloc_usable_size(moved), before.caller);
    else
        other_heap.add(int64_t(malloc_usable_size(moved)));
    return moved;
}

bool valid_alignment(size_t alignment) { return alignment >= sizeof(void*) && (alignment & (alignment - 1)) == 0; }

void* aligned(size_t alignment, size_t size, uintptr_t return_address) {
    start();
    return counted(__libc_memalign(alignment, size), return_address);
}

template <typename Allocate>
void* new_block(Allocate allocate) {
    for (;;) {
        if (void* block = allocate()) return block;
        std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}

// ---- the report -----------------------------------------------------------

struct Text {
    char data[1 << 14];
    size_t length = 0;
    void put(const char* s) {
        while (*s && length < sizeof data) data[length++] = *s++;
    }
    void put_number(uint64_t value, int base = 10) {
        char digits[24];
        int n = 0;
        do {
            digits[n++] = "0123456789abcdef"[value % uint64_t(base)];
            value /= uint64_t(base);
        } while (value);
        if (base == 16) put("0x");
        while (n && length < sizeof data) data[length++] = digits[--n];
    }
    void line(const char* key, uint64_t value, int base = 10) {
        put(key);
        put(" ");
        put_number(value, base);
        put("\n");
    }
};

unsigned char residency[4096];

// Resident bytes of a block: pages that are mapped in (touched), by mincore.
uint64_t resident_bytes(uintptr_t block, size_t size) {
    const uintptr_t page = 4096;
    uintptr_t low = block & ~(page - 1), high = (block + size + page - 1) & ~(page - 1);
    uint64_t bytes = 0;
    while (low < high) {
        size_t pages = (high - low) / page;
        if (pages > sizeof residency) pages = sizeof residency;
        if (mincore(reinterpret_cast<void*>(low), pages * page, residency) != 0) return size;
        for (size_t i = 0; i < pages; ++i) bytes += residency[i] & 1 ? page : 0;
        low += pages * page;
    }
    return bytes < size ? bytes : size;
}

Text report;

struct CallerTotal {
    uintptr_t caller;
    uint64_t bytes, resident, blocks;
};
constexpr int caller_capacity = 256;
CallerTotal callers[caller_capacity];

void write_report(int) {
    const int saved_errno = errno;
    if (report_path && slots) {
        report.length = 0;
        // Blocks of 64 KiB or more are mostly mappings of their own that
        // may never have been touched whole; smaller ones share heap pages
        // and count in full.
        uint64_t resident = 0, blocks = 0;
        int caller_count = 0;
        for (size_t i = 0; i < slot_count; ++i) {
            uintptr_t block = slots[i].block.load(std::memory_order_acquire);
            if (block == slot_empty || block == slot_freed) continue;
            size_t size = slots[i].size.load(std::memory_order_relaxed);
            uint64_t in_memory = size >= 65536 ? resident_bytes(block, size) : size;
            resident += in_memory;
            ++blocks;
            uintptr_t caller = slots[i].caller.load(std::memory_order_relaxed);
            int c = 0;
            while (c < caller_count && callers[c].caller != caller) ++c;
            if (c == caller_count && caller_count < caller_capacity) callers[caller_count++] = {caller, 0, 0, 0};
            if (c < caller_count) {
                callers[c].bytes += size;
                callers[c].resident += in_memory;
                ++callers[c].blocks;
            }
        }
        report.line("own_live_bytes", uint64_t(own_heap.live.load()));
        report.line("own_peak_bytes", uint64_t(own_heap.peak.load()));
        report.line("own_resident_bytes", resident);
        report.line("own_live_blocks", blocks);
        report.line("own_allocations", uint64_t(own_heap.allocations.load()));
        report.line("other_live_bytes", uint64_t(other_heap.live.load()));
        report.line("other_peak_bytes", uint64_t(other_heap.peak.load()));
        report.line("other_allocations", uint64_t(other_heap.allocations.load()));
        report.line("unwound_allocations", uint64_t(unwound.load()));
        report.line("unresolved_walks", uint64_t(unresolved.load()));
        report.line("untracked_own_blocks", uint64_t(untracked.load()));
        report.line("exe_base", exe_base, 16);
        const int stacks = own_stack_count.load() < stack_capacity ? own_stack_count.load() : stack_capacity;
        for (int i = 0; i < stacks; ++i) report.line("own_stack", own_stacks[i].load(), 16);
        // The largest askers by live bytes, as offsets into the executable.
        for (int shown = 0; shown < 12; ++shown) {
            int best = -1;
            for (int c = 0; c < caller_count; ++c)
                if (callers[c].blocks && (best < 0 || callers[c].bytes > callers[best].bytes)) best = c;
            if (best < 0) break;
            report.put("own_caller ");
            report.put_number(callers[best].caller - exe_base, 16);
            report.put(" ");
            report.put_number(callers[best].bytes);
            report.put(" ");
            report.put_number(callers[best].resident);
            report.put(" ");
            report.put_number(callers[best].blocks);
            report.put("\n");
            callers[best].blocks = 0;
        }
        char temporary[4096];
        size_t n = strlen(report_path);
        if (n + 5 < sizeof temporary) {
            memcpy(temporary, report_path, n);
            memcpy(temporary + n, ".tmp", 5);
            int fd = open(temporary, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd >= 0) {
                bool whole = write(fd, report.data, report.length) == ssize_t(report.length);
                close(fd);
                if (whole) rename(temporary, report_path);
            }
        }
    }
    errno = saved_errno;
}

// ---- threads --------------------------------------------------------------

struct ThreadStart {
    void* (*routine)(void*);
    void* argument;
};

void* marked_start(void* argument) {
    ThreadStart start = *static_cast<ThreadStart*>(argument);
    __libc_free(argument);
    int mark = 0;
    int index = own_stack_count.fetch_add(1, std::memory_order_relaxed);
    if (index < stack_capacity) own_stacks[index].store(reinterpret_cast<uintptr_t>(&mark), std::memory_order_relaxed);
    return start.routine(start.argument);
}

}  // namespace

#define RETURN_ADDRESS reinterpret_cast<uintptr_t>(__builtin_return_address(0))

extern "C" {

__attribute__((noinline)) void* malloc(size_t size) noexcept {
    start();
    return counted(__libc_malloc(size), RETURN_ADDRESS);
}

__attribute__((noinline)) void* calloc(size_t count, size_t size) noexcept {
    start();
    return counted(__libc_calloc(count, size), RETURN_ADDRESS);
}

__attribute__((noinline)) void* realloc(void* block, size_t size) noexcept {
    return resize(block, size, RETURN_ADDRESS);
}

__attribute__((noinline)) void* reallocarray(void* block, size_t count, size_t size) noexcept {
    size_t bytes;
    if (__builtin_mul_overflow(count, size, &bytes)) {
        errno = ENOMEM;
        return nullptr;
    }
    return resize(block, bytes, RETURN_ADDRESS);
}

void free(void* block) noexcept { release(block); }

__attribute__((noinline)) int posix_memalign(void** result, size_t alignment, size_t size) noexcept {
    if (!valid_alignment(alignment)) return EINVAL;
    void* block = aligned(alignment, size, RETURN_ADDRESS);
    if (!block) return ENOMEM;
    *result = block;
    return 0;
}

__attribute__((noinline)) void* aligned_alloc(size_t alignment, size_t size) noexcept {
    return aligned(alignment, size, RETURN_ADDRESS);
}

__attribute__((noinline)) void* memalign(size_t alignment, size_t size) noexcept {
    return aligned(alignment, size, RETURN_ADDRESS);
}

__attribute__((noinline)) void* valloc(size_t size) noexcept {
    start();
    return counted(__libc_valloc(size), RETURN_ADDRESS);
}

__attribute__((noinline)) void* pvalloc(size_t size) noexcept {
    start();
    return counted(__libc_pvalloc(size), RETURN_ADDRESS);
}

__attribute__((noinline)) int pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                                             void* (*routine)(void*), void* argument) {
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static std::atomic<Create> real{nullptr};
    start();
    Create create = real.load(std::memory_order_acquire);
    if (!create) {
        create = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
        real.store(create, std::memory_order_release);
    }
    if (!origin_of(RETURN_ADDRESS).own) return create(thread, attributes, routine, argument);
    auto* start_record = static_cast<ThreadStart*>(__libc_malloc(sizeof(ThreadStart)));
    if (!start_record) return EAGAIN;
    *start_record = {routine, argument};
    int result = create(thread, attributes, marked_start, start_record);
    if (result != 0) __libc_free(start_record);
    return result;
}

}  // extern "C"

// The C++ allocation functions, so that a `new` in the executable is seen
// with the executable as its asker rather than the C++ library.
__attribute__((noinline)) void* operator new(size_t size) {
    const uintptr_t from = RETURN_ADDRESS;
    start();
    return new_block([&] { return counted(__libc_malloc(size), from); });
}
__attribute__((noinline)) void* operator new[](size_t size) {
    const uintptr_t from = RETURN_ADDRESS;
    start();
    return new_block([&] { return counted(__libc_malloc(size), from); });
}
__attribute__((noinline)) void* operator new(size_t size, const std::nothrow_t&) noexcept {
    const uintptr_t from = RETURN_ADDRESS;
    start();
    return counted(__libc_malloc(size), from);
}
__attribute__((noinline)) void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    const uintptr_t from = RETURN_ADDRESS;
    start();
    return counted(__libc_malloc(size), from);
}
__attribute__((noinline)) void* operator new(size_t size, std::align_val_t alignment) {
    const uintptr_t from = RETURN_ADDRESS;
    return new_block([&] { return aligned(size_t(alignment), size, from); });
}
__attribute__((noinline)) void* operator new[](size_t size, std::align_val_t alignment) {
    const uintptr_t from = RETURN_ADDRESS;
    return new_block([&] { return aligned(size_t(alignment), size, from); });
}
__attribute__((noinline)) void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return aligned(size_t(alignment), size, RETURN_ADDRESS);
}
__attribute__((noinline)) void* operator new[](size_t size, std::align_val_t alignment,
                                               const std::nothrow_t&) noexcept {
    return aligned(size_t(alignment), size, RETURN_ADDRESS);
}
void operator delete(void* block) noexcept { release(block); }
void operator delete[](void* block) noexcept { release(block); }
void operator delete(void* block, size_t) noexcept { release(block); }
void operator delete[](void* block, size_t) noexcept { release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { release(block); }
void operator delete(void* block, std::align_val_t) noexcept { release(block); }
void operator delete[](void* block, std::align_val_t) noexcept { release(block); }
void operator delete(void* block, size_t, std::align_val_t) noexcept { release(block); }
void operator delete[](void* block, size_t, std::align_val_t) noexcept { release(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { release(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { release(block); }

// The little of a C and C++ runtime that the program needs under DOS, with no
// library beneath it: memory and string functions, a heap inside the
// program's one segment, the end of the program, the x87's floor, and 64-bit
// division for a 16-bit target.
#include <cstddef>
#include <cstdint>
#include <new>

#include "hosts/dos/clock_give_back.h"
#include "hosts/dos/runtime_parts.h"

extern "C" {

// With rep movs and stos, so no loop can be turned back into a call to itself.
void* memcpy(void* to, const void* from, size_t count) {
    void* d = to;
    asm volatile("cld\n\trep movsb" : "+D"(d), "+S"(from), "+c"(count) : : "memory");
    return to;
}

void* memmove(void* to, const void* from, size_t count) {
    auto* d = static_cast<unsigned char*>(to);
    auto* s = static_cast<const unsigned char*>(from);
    if (d <= s || d >= s + count) return memcpy(to, from, count);
    CopyBackward(d, s, count);
    return to;
}

void* memset(void* to, int value, size_t count) {
    void* d = to;
    asm volatile("cld\n\trep stosb" : "+D"(d), "+c"(count) : "a"(value) : "memory");
    return to;
}

int memcmp(const void* a, const void* b, size_t count) {
    return CompareBytes(static_cast<const unsigned char*>(a), static_cast<const unsigned char*>(b),
                        count);
}

void* memchr(const void* in, int value, size_t count) {
    return const_cast<unsigned char*>(
        FindByte(static_cast<const unsigned char*>(in), static_cast<unsigned char>(value), count));
}

size_t strlen(const char* text) {
    return TextLength(text);
}

char* strchr(const char* text, int c) {
    return const_cast<char*>(FindCharacter(text, static_cast<char>(c)));
}

int isdigit(int c) {
    return c >= '0' && c <= '9';
}

[[noreturn]] void _Exit(int code) {
    ClockGiveBack();
    asm volatile("int $0x21" : : "a"(0x4C00 | (code & 0xFF)));
    __builtin_unreachable();
}

[[noreturn]] void abort() {
    _Exit(0);
}

void* __dso_handle = nullptr;

// Static objects are never destroyed: the program ends by _Exit.
int __cxa_atexit(void (*)(void*), void*, void*) {
    return 0;
}

long double floorl(long double x) {
    uint16_t saved, down;
    asm volatile("fnstcw %0" : "=m"(saved));
    down = static_cast<uint16_t>((saved & ~0x0C00) | 0x0400); // round toward minus infinity
    asm volatile("fldcw %0" : : "m"(down));
    asm volatile("frndint" : "+t"(x));
    asm volatile("fldcw %0" : : "m"(saved));
    return x;
}

double floor(double x) {
    return static_cast<double>(floorl(x));
}

// 64-bit division for a 16-bit target: shifts and subtractions only, so
// nothing here is lowered to a call of these very functions.
uint64_t __udivdi3(uint64_t n, uint64_t d) {
    return DivideUnsigned(n, d, nullptr);
}

uint64_t __umoddi3(uint64_t n, uint64_t d) {
    uint64_t r;
    DivideUnsigned(n, d, &r);
    return r;
}

int64_t __divdi3(int64_t n, int64_t d) {
    return DivideSigned(n, d);
}

int64_t __moddi3(int64_t n, int64_t d) {
    return RemainderSigned(n, d);
}

} // extern "C"

// The heap: an arena of the program's segment.
namespace {
constexpr size_t arenaSize = 6 * 1024;
alignas(4) unsigned char arenaBytes[arenaSize];
Arena arena{arenaBytes, arenaSize};
} // namespace

void* operator new(size_t size) {
    if (void* block = ArenaAllocate(arena, size)) return block;
    // No string space left: the program's own message for it.
    asm volatile("int $0x21" : : "a"(0x0900), "d"("Out of memory\r\n$") : "memory");
    _Exit(0);
}

void operator delete(void* p) noexcept {
    ArenaFree(p);
}

void operator delete(void* p, size_t) noexcept {
    operator delete(p);
}

// The library's reports of impossible requests: nothing the program asks for
// reaches them (every string operation checks its length first).
namespace std {
[[noreturn]] void __throw_bad_alloc() {
    abort();
}
[[noreturn]] void __throw_length_error(const char*) {
    abort();
}
[[noreturn]] void __throw_logic_error(const char*) {
    abort();
}
[[noreturn]] void __throw_out_of_range_fmt(const char*, ...) {
    abort();
}
} // namespace std

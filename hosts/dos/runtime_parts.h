// The parts of the DOS build's small runtime that are plain C++: the
// backward copy of an overlapping memmove, the byte and text searches and
// comparison, 64-bit division by shifts and subtractions, and the heap's
// first fit in an arena. hosts/dos/runtime.cpp
// builds the C library's functions and operator new and delete on them; the
// tests build them on the host as they are.
#pragma once
#include <cstddef>
#include <cstdint>

// Copies `count` bytes from the last to the first, for a destination that
// overlaps the source from above.
void CopyBackward(unsigned char* to, const unsigned char* from, size_t count);

// memcmp's, memchr's, strlen's and strchr's loops: the first differing byte
// decides (as unsigned), a search gives the first match or null, and
// strchr's terminating zero is a character it finds.
int CompareBytes(const unsigned char* a, const unsigned char* b, size_t count);
const unsigned char* FindByte(const unsigned char* bytes, unsigned char value, size_t count);
size_t TextLength(const char* text);
const char* FindCharacter(const char* text, char c);

// n / d, and n % d into *remainder where it is given. d must not be 0.
uint64_t DivideUnsigned(uint64_t n, uint64_t d, uint64_t* remainder);
int64_t DivideSigned(int64_t n, int64_t d);
int64_t RemainderSigned(int64_t n, int64_t d);

// A heap of `size` bytes at `arena` (4-aligned, at most 64 KB): first fit,
// free blocks joined with the free blocks after them. Allocate gives null
// where nothing fits.
struct Arena {
    unsigned char* bytes;
    size_t size;
    bool ready = false;
};
void* ArenaAllocate(Arena& arena, size_t size);
void ArenaFree(void* block);

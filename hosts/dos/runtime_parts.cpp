/*
 * Does the byte, text, 64-bit division and heap work that the DOS runtime's C and C++ entry points
 * hand on. Signed division goes through the unsigned routine on magnitudes and puts the sign back
 * afterwards. The heap is a run of blocks laid end to end, each behind its header; freeing only
 * marks a block, and a later allocation's walk joins free neighbours.
 */
#include "hosts/dos/runtime_parts.h"

// Goes from the last byte down, so where `to` overlaps `from` from above, each source byte is read
// before it is overwritten.
void CopyBackward(unsigned char* to, const unsigned char* from, size_t count) {
    while (count-- > 0) {
        to[count] = from[count];
        // Kept a loop: the compiler must not turn it back into memmove.
        asm volatile("" ::: "memory");
    }
}

int CompareBytes(const unsigned char* a, const unsigned char* b, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return 0;
}

const unsigned char* FindByte(const unsigned char* bytes, unsigned char value, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (bytes[i] == value) return bytes + i;
    return nullptr;
}

size_t TextLength(const char* text) {
    size_t n = 0;
    while (text[n]) ++n;
    return n;
}

// The match is tested before the end, so a search for the null character finds the terminator.
const char* FindCharacter(const char* text, char c) {
    for (;; ++text) {
        if (*text == c) return text;
        if (!*text) return nullptr;
    }
}

// Long division, one bit of `n` at a time from the top. For 7 by 2, `r` runs 1, 3 less 2, 3 less
// 2, giving quotient 3 and remainder 1.
uint64_t DivideUnsigned(uint64_t n, uint64_t d, uint64_t* remainder) {
    uint64_t q = 0, r = 0;
    for (int bit = 63; bit >= 0; --bit) {
        r = (r << 1) | ((n >> bit) & 1);
        if (r >= d) {
            r -= d;
            q |= uint64_t{1} << bit;
        }
    }
    if (remainder) *remainder = r;
    return q;
}

namespace {

// Negated as unsigned, so INT64_MIN gives 2^63 without signed overflow.
uint64_t Magnitude(int64_t v) {
    return v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
}

struct Block {
    uint16_t size; // bytes after the header
    uint16_t free;
};

Block* Next(Block* b) {
    return reinterpret_cast<Block*>(reinterpret_cast<unsigned char*>(b + 1) + b->size);
}

bool InArena(const Arena& arena, Block* b) {
    return reinterpret_cast<unsigned char*>(b) < arena.bytes + arena.size;
}

} // namespace

int64_t DivideSigned(int64_t n, int64_t d) {
    bool negative = (n < 0) != (d < 0);
    uint64_t q = DivideUnsigned(Magnitude(n), Magnitude(d), nullptr);
    // Negated as unsigned: the quotient of INT64_MIN by 1 has no positive twin.
    return static_cast<int64_t>(negative ? 0 - q : q);
}

// The remainder takes the dividend's sign: -7 by 2 leaves -1, matching the quotient -3.
int64_t RemainderSigned(int64_t n, int64_t d) {
    uint64_t r;
    DivideUnsigned(Magnitude(n), Magnitude(d), &r);
    return static_cast<int64_t>(n < 0 ? 0 - r : r);
}

void* ArenaAllocate(Arena& arena, size_t size) {
    if (!arena.ready) {
        auto* first = reinterpret_cast<Block*>(arena.bytes);
        first->size = static_cast<uint16_t>(arena.size - sizeof(Block));
        first->free = 1;
        arena.ready = true;
    }
    // Multiples of 4 keep every later header aligned: 5 becomes 8.
    size = (size + 3) & ~size_t{3};
    for (Block* b = reinterpret_cast<Block*>(arena.bytes); InArena(arena, b); b = Next(b)) {
        if (!b->free) continue;
        // Joined before the size is judged; each neighbour's header becomes usable space too.
        while (InArena(arena, Next(b)) && Next(b)->free)
            b->size = static_cast<uint16_t>(b->size + sizeof(Block) + Next(b)->size);
        if (b->size < size) continue;
        // Splits only if a header and 4 bytes remain: asked for 8, a block of 16 splits, one of 12
        // goes out whole.
        if (b->size >= size + sizeof(Block) + 4) {
            auto* rest = reinterpret_cast<Block*>(reinterpret_cast<unsigned char*>(b + 1) + size);
            rest->size = static_cast<uint16_t>(b->size - size - sizeof(Block));
            rest->free = 1;
            b->size = static_cast<uint16_t>(size);
        }
        b->free = 0;
        return b + 1;
    }
    return nullptr;
}

void ArenaFree(void* block) {
    if (block) (static_cast<Block*>(block) - 1)->free = 1;
}

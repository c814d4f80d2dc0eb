// KEYS WORD...: a DOS tool of the tests' own. Puts each key, a hex word of
// scan code and character (1C0D for Enter, 4800 for Up), into the BIOS's
// keyboard buffer, as if typed ahead of the next program.
#include <cstdint>

int main(int argc, char** argv) {
    if (argc < 2) return 0;
    uint16_t key = 0;
    int digits = 0;
    for (const char* c = argv[1];; ++c) {
        int value = *c >= '0' && *c <= '9'   ? *c - '0'
                    : *c >= 'A' && *c <= 'F' ? *c - 'A' + 10
                    : *c >= 'a' && *c <= 'f' ? *c - 'a' + 10
                                             : -1;
        if (value >= 0) {
            key = static_cast<uint16_t>(key << 4 | value);
            ++digits;
            continue;
        }
        if (digits > 0) {
            uint16_t ax = 0x0500, cx = key;
            asm volatile("int $0x16" : "+a"(ax), "+c"(cx) : : "memory", "cc");
        }
        key = 0;
        digits = 0;
        if (*c == '\0') break;
    }
    return 0;
}

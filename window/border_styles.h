// The five frame styles of a box, as code page 437 characters.
#pragma once
#include <cstdint>

enum class BorderStyle : int16_t { Blank = 0, Single, Double, DoubleSides, DoubleTopBottom };

struct BorderCharacters {
    uint8_t topLeft, topRight, bottomLeft, bottomRight;
    uint8_t horizontal; // the top and bottom edges
    uint8_t vertical;   // the left and right edges
};

// clang-format off
constexpr BorderCharacters borderStyles[] = {
    /* Blank           */ {32, 32, 32, 32, 32, 32},
    /* Single          */ {218, 191, 192, 217, 196, 179},
    /* Double          */ {201, 187, 200, 188, 205, 186},
    /* DoubleSides     */ {214, 183, 211, 189, 196, 186},
    /* DoubleTopBottom */ {213, 184, 212, 190, 205, 179},
};
// clang-format on

constexpr int16_t borderStyleCount = sizeof borderStyles / sizeof borderStyles[0];

/*
 * Draws a frame by building its top, middle and bottom lines as strings and handing them to
 * FastWrite. MakeWindow puts the rectangle into the shared state, then calls DrawBox once, or once
 * per growth step from the centre outwards. DrawShadow comes last and rewrites characters read
 * back from the screen. Both helpers can change the caller's variables, since style and shadow are
 * passed on by reference.
 */
#include "window/make_window.h"

#include "console/text_screen.h"
#include "core/runtime_error.h"
#include "window/border_styles.h"
#include "window/fast_write.h"

namespace {

constexpr ErrorSite shadowReadSite = {&makewindModule, 0x0164};
constexpr int16_t shadowAttribute = 7;

// The working state of one call; nothing of it carries over to the next.
struct MakeWindowState {
    int16_t currentTop, currentLeft, currentBottom, currentRight;
    int16_t attribute;
    BasicString topLine, middleLine, bottomLine, shadowLine;
};
// FastWrite runs the refresh hook while DrawBox is still using this, so a hook that called
// MakeWindow would overwrite the rectangle and lines being drawn.
MakeWindowState state;

// The result is width + 2 characters: an interior of 10 columns gives 12, the two ends falling on
// the side borders.
BasicString EdgeLine(uint8_t first, uint8_t fill, uint8_t last, int width) {
    return Concatenate(Concatenate(CharacterFromCode(first), RepeatCharacter(width, fill)),
                       CharacterFromCode(last));
}

// Where the bracketed title starts in a top line of `lineLength` characters:
// half-way, (lineLength - titleLength - 1) / 2, a half going to the even
// neighbour (16.5 gives 16, 17.5 gives 18).
int TitlePosition(int lineLength, int titleLength) {
    int twice = lineLength - titleLength - 1;
    int down = twice / 2;
    if (twice % 2 == 0) return down;
    return down % 2 == 0 ? down : down + 1;
}

// One frame at the current rectangle.
void DrawBox(int16_t& style, const int16_t& foreground, const int16_t& background,
             const BasicString& title) {
    // Only the low three bits of the background count: foreground 14 on background 1, or on 9,
    // gives 16 + 14 = 30.
    state.attribute = static_cast<int16_t>((background & 7) * 16 + foreground);
    if (style < 0 || style >= borderStyleCount) style = 0;
    const BorderCharacters& border = borderStyles[style];
    int width = state.currentRight - state.currentLeft + 1;
    state.topLine = EdgeLine(border.topLeft, border.horizontal, border.topRight, width);
    // The blanks between the sides wipe the interior, and with it the borders of the smaller frame
    // drawn in the growth step before.
    state.middleLine = EdgeLine(border.vertical, ' ', border.vertical, width);
    state.bottomLine = EdgeLine(border.bottomLeft, border.horizontal, border.bottomRight, width);

    int lineLength = Length(state.topLine);
    int titleLength = Length(title);
    // The limit leaves room for the brackets and keeps the position at 2 or above: a line of 20
    // with a title of 15 gives (20 - 15 - 1) / 2 = 2. A longer title is left out, so the early
    // frames of a growing box may show none.
    if (titleLength > 0 && titleLength <= lineLength - 5)
        ReplaceInPlace(state.topLine, TitlePosition(lineLength, titleLength),
                       Concatenate(Concatenate("[", title), "]"));

    int16_t frameLeft = static_cast<int16_t>(state.currentLeft - 1);
    int16_t frameTop = static_cast<int16_t>(state.currentTop - 1);
    int16_t frameBottom = static_cast<int16_t>(state.currentBottom + 1);
    FastWrite(state.topLine, frameTop, frameLeft, state.attribute);
    for (int16_t row = state.currentTop; row <= state.currentBottom; ++row)
        FastWrite(state.middleLine, row, frameLeft, state.attribute);
    FastWrite(state.bottomLine, frameBottom, frameLeft, state.attribute);
}

// Two columns left of the frame, from `top` down to the row below the box, and
// that row on to `right`: the characters already there, in attribute 7.
void DrawShadow(const int16_t& top, const int16_t& left, const int16_t& bottom,
                const int16_t& right, int16_t& shadow) {
    // The frame's left side is at left - 1, so left 10 puts the shadow in columns 7 and 8, and
    // left must be at least 4 for it to fit.
    int16_t column = static_cast<int16_t>(left - 3);
    if (column < 1 || column > screenColumns) {
        shadow = 0;
        return;
    }
    for (int16_t row = top; row <= bottom + 2; ++row) {
        int16_t last = row < bottom + 2 ? static_cast<int16_t>(column + 1) : right;
        state.shadowLine.clear();
        for (int16_t c = column; c <= last; ++c)
            state.shadowLine = Concatenate(
                state.shadowLine, CharacterFromCode(ReadScreenCharacter(row, c, shadowReadSite)));
        FastWrite(state.shadowLine, row, column, shadowAttribute);
    }
}

} // namespace

void MakeWindow(int16_t& top, int16_t& left, int16_t& bottom, int16_t& right, int16_t& style,
                int16_t& foreground, int16_t& background, int16_t& explode, int16_t& shadow,
                BasicString& title) {
    if (explode == 0) {
        state.currentTop = top;
        state.currentLeft = left;
        state.currentBottom = bottom;
        state.currentRight = right;
        DrawBox(style, foreground, background, title);
    } else {
        // Start from the centre and grow 3 columns and 1 row on each side a frame.
        int16_t halfWidth = static_cast<int16_t>((right - left) / 2);
        int16_t halfHeight = static_cast<int16_t>((bottom - top) / 2);
        // Columns 10 to 31 give a half width of 10 and start at 20 and 21; an even difference
        // starts at a single column.
        state.currentLeft = static_cast<int16_t>(left + halfWidth);
        state.currentRight = static_cast<int16_t>(right - halfWidth);
        state.currentTop = static_cast<int16_t>(top + halfHeight);
        state.currentBottom = static_cast<int16_t>(bottom - halfHeight);
        for (;;) {
            // Left 10 and right 5 start at 8 and 7, where neither side test moves them; this copy
            // lets the loop notice that.
            int16_t before[4] = {state.currentTop, state.currentLeft, state.currentBottom,
                                 state.currentRight};
            // The clamp makes the last step land exactly on the edge, which the equality test
            // below depends on: from 20 towards 10 the steps are 17, 14, 11, then 10 instead of 8.
            if (left < state.currentLeft) {
                state.currentLeft = static_cast<int16_t>(state.currentLeft - 3);
                if (state.currentLeft < left) state.currentLeft = left;
            }
            if (right > state.currentRight) {
                state.currentRight = static_cast<int16_t>(state.currentRight + 3);
                if (state.currentRight > right) state.currentRight = right;
            }
            if (top < state.currentTop) --state.currentTop;
            if (bottom > state.currentBottom) ++state.currentBottom;
            DrawBox(style, foreground, background, title);
            if (state.currentLeft == left && state.currentRight == right &&
                state.currentTop == top && state.currentBottom == bottom)
                break;
            // With right below left or bottom below top the box never reaches
            // its size; stop once it no longer grows.
            if (before[0] == state.currentTop && before[1] == state.currentLeft &&
                before[2] == state.currentBottom && before[3] == state.currentRight)
                break;
        }
    }
    if (shadow != 0) DrawShadow(top, left, bottom, right, shadow);

    explode = 0;
    state.shadowLine.clear();
    state.topLine.clear();
    state.middleLine.clear();
    state.bottomLine.clear();
}

bool MakeWindowStringsEmpty() {
    return state.topLine.empty() && state.middleLine.empty() && state.bottomLine.empty() &&
           state.shadowLine.empty();
}

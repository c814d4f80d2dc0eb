#include "core/screen_encoder.h"

#include "core/code_page_437.h"
#include "core/video_buffer.h"

namespace {

// What a cell of the terminal shows, as a key that compares equal when the
// two look the same: a blank shows only its background (it never blinks, and
// its foreground colours nothing).
using CellLook = int32_t;
constexpr CellLook lookDefaultBlank = -1; // cleared in the terminal's own colours

CellLook LookOf(uint8_t code, uint8_t attribute) {
    if (Cp437IsBlank(code)) return (' ' << 8) | (attribute & 0x70);
    return (code << 8) | attribute;
}

// A pen value: a colour, or the terminal's own colour (after SGR 0).
constexpr int penDefault = -1;

// The terminal's pen as last sent. Every paint starts with SGR 0 (the clear
// that follows a forget, or the end's reset), so it is always known.
struct Pen {
    int foreground = penDefault;
    int background = penDefault;
    int blink = 0;
};

enum class CharacterSet { Unknown, Ascii, DecGraphics };
enum class CursorShown { Unknown, Shown, Hidden };

struct EncoderState {
    ScreenGeometry geometry;
    bool clearPending = true;
    CellLook shown[screenRows * screenColumns];
    Pen pen;
    CharacterSet characterSet = CharacterSet::Unknown;
    int cursorRow = 0; // 0: unknown
    int cursorColumn = 0;
    // After a glyph in the terminal's last column of this row the cursor
    // waits to wrap: the next glyph lands on column 1 of the row below. 0: no.
    int wrapPendingRow = 0;
    CursorShown cursorShown = CursorShown::Unknown;
};
EncoderState encoder;

// The PC's colour order (blue first) to ANSI's (red first).
constexpr int ansiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void AppendNumber(std::string& out, int n) {
    out += std::to_string(n);
}

void AppendCsi(std::string& out, int n, char final) {
    out += "\x1b[";
    if (n != 1) AppendNumber(out, n);
    out += final;
}

void MoveCursor(std::string& out, int row, int column) {
    if (encoder.cursorRow == row && encoder.cursorColumn == column) return;
    std::string absolute = "\x1b[";
    if (row != 1 || column != 1) AppendNumber(absolute, row);
    if (column != 1) {
        absolute += ';';
        AppendNumber(absolute, column);
    }
    absolute += 'H';
    if (encoder.cursorRow == row && encoder.cursorColumn > 0 && column > encoder.cursorColumn) {
        std::string forward;
        AppendCsi(forward, column - encoder.cursorColumn, 'C');
        if (forward.size() < absolute.size()) absolute = forward;
    }
    out += absolute;
    encoder.cursorRow = row;
    encoder.cursorColumn = column;
}

int ForegroundParameter(int colour) {
    return colour < 8 ? 30 + ansiColour[colour] : 90 + ansiColour[colour - 8];
}

// Sets the pen, sending only what differs from the pen the terminal has.
void SetPen(std::string& out, int foreground, int background, int blink) {
    Pen& pen = encoder.pen;
    std::string params;
    auto add = [&params](int p) {
        if (!params.empty()) params += ';';
        AppendNumber(params, p);
    };
    if (foreground != pen.foreground) {
        add(ForegroundParameter(foreground));
        pen.foreground = foreground;
    }
    if (background != pen.background) {
        add(40 + ansiColour[background]);
        pen.background = background;
    }
    if (blink != pen.blink) {
        add(blink ? 5 : 25);
        pen.blink = blink;
    }
    if (!params.empty()) out += "\x1b[" + params + "m";
}

void SetCharacterSet(std::string& out, CharacterSet wanted) {
    if (encoder.characterSet == wanted) return;
    out += wanted == CharacterSet::DecGraphics ? "\x1b(0" : "\x1b(B";
    encoder.characterSet = wanted;
}

void AppendGlyph(std::string& out, uint8_t code) {
    if (encoder.geometry.utf8) {
        out += Cp437Utf8(code);
        return;
    }
    char dec = Cp437DecGraphics(code);
    if (dec) {
        SetCharacterSet(out, CharacterSet::DecGraphics);
        out += dec;
    } else {
        SetCharacterSet(out, CharacterSet::Ascii);
        out += Cp437AsciiStandIn(code);
    }
}

// Each changed cell is written with its own pen: a blank in its colours,
// never blinking (a blinking blank shows as a block on some terminals).
void ComposeRow(std::string& out, int row, int visibleColumns) {
    const uint8_t* cells = &videoBuffer[(row - 1) * screenColumns * 2];
    CellLook* shown = &encoder.shown[(row - 1) * screenColumns];
    for (int column = 1; column <= visibleColumns; ++column) {
        uint8_t code = cells[(column - 1) * 2];
        uint8_t attribute = cells[(column - 1) * 2 + 1];
        CellLook look = LookOf(code, attribute);
        if (look == shown[column - 1]) continue;
        // The wrap the terminal is waiting to make puts the glyph here.
        if (column == 1 && encoder.wrapPendingRow == row - 1 && row > 1) {
            encoder.cursorRow = row;
            encoder.cursorColumn = 1;
        }
        encoder.wrapPendingRow = 0;
        MoveCursor(out, row, column);
        int foreground = attribute & 15, background = (attribute >> 4) & 7;
        if (Cp437IsBlank(code)) {
            // In whatever foreground the pen has, and in the ASCII set, where
            // every terminal has a glyph for it.
            SetPen(out, encoder.pen.foreground, background, 0);
            if (!encoder.geometry.utf8) SetCharacterSet(out, CharacterSet::Ascii);
            out += ' ';
        } else {
            SetPen(out, foreground, background, attribute >> 7);
            AppendGlyph(out, code);
        }
        shown[column - 1] = look;
        // After the last column the terminal's cursor waits to wrap: it shows
        // in that column, and the next glyph goes to the next row.
        if (column == encoder.geometry.columns) {
            encoder.cursorRow = 0;
            if (row < encoder.geometry.rows) encoder.wrapPendingRow = row;
        } else {
            ++encoder.cursorColumn;
        }
    }
}

int VisibleRows() {
    return encoder.geometry.rows < screenRows ? encoder.geometry.rows : screenRows;
}

int VisibleColumns() {
    return encoder.geometry.columns < screenColumns ? encoder.geometry.columns : screenColumns;
}

} // namespace

void ScreenEncoderForget(const ScreenGeometry& geometry) {
    encoder.geometry = geometry;
    for (CellLook& look : encoder.shown) look = lookDefaultBlank;
    encoder.pen = Pen{};
    encoder.characterSet = CharacterSet::Unknown;
    encoder.cursorRow = 0;
    encoder.wrapPendingRow = 0;
    encoder.cursorShown = CursorShown::Unknown;
    encoder.clearPending = true;
}

std::string ScreenEncoderUpdate(bool placeCursor) {
    std::string out;
    if (encoder.clearPending) {
        // Clear in the terminal's own colours; the mirror then paints its cells.
        out += "\x1b[0m\x1b[H\x1b[2J";
        encoder.pen = Pen{};
        encoder.cursorRow = 1;
        encoder.cursorColumn = 1;
        encoder.clearPending = false;
    }
    int visibleRows = VisibleRows(), visibleColumns = VisibleColumns();
    for (int row = 1; row <= visibleRows; ++row) ComposeRow(out, row, visibleColumns);
    if (!placeCursor) {
        // The terminal's cursor is left where the cells ended, hidden there.
        if (!out.empty() && encoder.cursorShown != CursorShown::Hidden) {
            out += "\x1b[?25l";
            encoder.cursorShown = CursorShown::Hidden;
        }
        return out;
    }
    int row = video.cursorRow < visibleRows ? video.cursorRow : visibleRows;
    int column = video.cursorColumn < visibleColumns ? video.cursorColumn : visibleColumns;
    MoveCursor(out, row, column);
    encoder.wrapPendingRow = 0;
    if (encoder.cursorShown != CursorShown::Shown) {
        out += "\x1b[?25h";
        encoder.cursorShown = CursorShown::Shown;
    }
    return out;
}

void ScreenEncoderAfterReset() {
    encoder.pen = Pen{};
    encoder.characterSet = CharacterSet::Ascii;
    encoder.cursorShown = CursorShown::Shown;
}

int ScreenEncoderRowBelowDrawing() {
    int row = LastDrawnRow();
    return row + 1 < VisibleRows() ? row + 1 : VisibleRows();
}

std::string SgrParametersOf(uint8_t attribute) {
    return std::to_string(ForegroundParameter(attribute & 15)) + ";" +
           std::to_string(40 + ansiColour[(attribute >> 4) & 7]) + (attribute & 0x80 ? ";5" : "");
}

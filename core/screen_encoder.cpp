#include "core/screen_encoder.h"

#include "core/code_page_437.h"
#include "core/video_buffer.h"

namespace {

// What a cell of the terminal shows, as a key that compares equal when the
// two look the same: a blank never blinks (a blinking blank is a block on
// the Linux console, which shows blink as a bright background), so its blink
// bit makes no difference.
using CellLook = int32_t;
constexpr CellLook lookDefaultBlank = -1; // cleared in the terminal's own colours

CellLook LookOf(uint8_t code, uint8_t attribute) {
    if (Cp437IsBlank(code)) return (' ' << 8) | (attribute & 0x7F);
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

// Positions here are the terminal's; the video buffer's row of a terminal row
// is that row plus rowOrigin (and likewise for columns).
struct EncoderState {
    ScreenGeometry geometry;
    bool clearPending = true;
    CellLook shown[screenRows * screenColumns]; // by the terminal's cell
    Pen pen;
    CharacterSet characterSet = CharacterSet::Unknown;
    bool lineDrawingUsed = false;
    int cursorRow = 0; // 0: unknown
    int cursorColumn = 0;
    // After a glyph in the terminal's last column the cursor stays there,
    // waiting to wrap; only a move of its own takes it on.
    bool wrapPending = false;
    CursorShown cursorShown = CursorShown::Unknown;
    int rowOrigin = 0;
    int columnOrigin = 0;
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

int VisibleRows() {
    return encoder.geometry.rows < screenRows ? encoder.geometry.rows : screenRows;
}

int VisibleColumns() {
    return encoder.geometry.columns < screenColumns ? encoder.geometry.columns : screenColumns;
}

const uint8_t* BufferCell(int row, int column) {
    return &videoBuffer[((row + encoder.rowOrigin - 1) * screenColumns + column +
                         encoder.columnOrigin - 1) *
                        2];
}

// The shortest of the moves that every terminal makes alike: an absolute
// position, a move forward on the same row, or CR LF to the next row (never
// from the terminal's last row, where it would scroll).
std::string CursorMove(int row, int column) {
    std::string best = "\x1b[";
    if (row != 1 || column != 1) AppendNumber(best, row);
    if (column != 1) {
        best += ';';
        AppendNumber(best, column);
    }
    best += 'H';
    if (encoder.cursorRow == 0) return best;
    auto consider = [&best](const std::string& move) {
        if (move.size() < best.size()) best = move;
    };
    std::string forward;
    if (column > 1) AppendCsi(forward, column - 1, 'C');
    if (row == encoder.cursorRow) {
        consider("\r" + forward);
        if (!encoder.wrapPending && column > encoder.cursorColumn) {
            std::string step;
            AppendCsi(step, column - encoder.cursorColumn, 'C');
            consider(step);
        }
    }
    if (row == encoder.cursorRow + 1 && encoder.cursorRow < encoder.geometry.rows)
        consider("\r\n" + forward);
    return best;
}

void MoveCursor(std::string& out, int row, int column) {
    if (encoder.cursorRow == row && encoder.cursorColumn == column && !encoder.wrapPending) return;
    out += CursorMove(row, column);
    encoder.cursorRow = row;
    encoder.cursorColumn = column;
    encoder.wrapPending = false;
}

int ForegroundParameter(int colour) {
    return colour < 8 ? 30 + ansiColour[colour] : 90 + ansiColour[colour - 8];
}

// Sets the pen, sending only what differs from the pen the terminal has.
// Blink goes off by SGR 0 and the colours again: Emacs's terminal takes SGR
// 25 for a reset of every attribute, and this reads the same everywhere.
void SetPen(std::string& out, int foreground, int background, int blink) {
    Pen& pen = encoder.pen;
    std::string params;
    auto add = [&params](int p) {
        if (!params.empty()) params += ';';
        AppendNumber(params, p);
    };
    if (pen.blink && !blink) {
        add(0);
        pen = Pen{};
    }
    if (foreground != pen.foreground) {
        add(ForegroundParameter(foreground));
        pen.foreground = foreground;
    }
    if (background != pen.background) {
        add(40 + ansiColour[background]);
        pen.background = background;
    }
    if (blink != pen.blink) {
        add(5);
        pen.blink = blink;
    }
    if (!params.empty()) out += "\x1b[" + params + "m";
}

void SetCharacterSet(std::string& out, CharacterSet wanted) {
    if (encoder.characterSet == wanted) return;
    out += wanted == CharacterSet::DecGraphics ? "\x1b(0" : "\x1b(B";
    encoder.characterSet = wanted;
    if (wanted == CharacterSet::DecGraphics) encoder.lineDrawingUsed = true;
}

// How a cell is drawn: its pen and, without UTF-8, its character set. A
// blank is drawn in the ASCII set, where every terminal has a glyph for it.
struct CellPen {
    int foreground, background, blink;
    CharacterSet characterSet;
};

CellPen PenOf(uint8_t code, uint8_t attribute) {
    int foreground = attribute & 15, background = (attribute >> 4) & 7;
    bool blank = Cp437IsBlank(code);
    CharacterSet set = CharacterSet::Ascii;
    if (!blank && Cp437DecGraphics(code)) set = CharacterSet::DecGraphics;
    if (encoder.geometry.utf8) set = encoder.characterSet;
    return {foreground, background, blank ? 0 : attribute >> 7, set};
}

std::string GlyphOf(uint8_t code) {
    if (Cp437IsBlank(code)) return " ";
    if (encoder.geometry.utf8) return std::string(Cp437Utf8(code));
    char dec = Cp437DecGraphics(code);
    return std::string(1, dec ? dec : Cp437AsciiStandIn(code));
}

void DrawCell(std::string& out, uint8_t code, uint8_t attribute) {
    CellPen pen = PenOf(code, attribute);
    SetPen(out, pen.foreground, pen.background, pen.blink);
    if (!encoder.geometry.utf8) SetCharacterSet(out, pen.characterSet);
    out += GlyphOf(code);
}

// The cells from the cursor up to `column` of its row, written again as
// they are, where that is shorter than moving past them: they need the pen
// and character set the terminal has.
bool RewriteGap(std::string& out, int row, int column) {
    if (encoder.cursorRow != row || encoder.wrapPending || column <= encoder.cursorColumn)
        return false;
    std::string cells;
    for (int c = encoder.cursorColumn; c < column; ++c) {
        const uint8_t* cell = BufferCell(row, c);
        CellPen pen = PenOf(cell[0], cell[1]);
        if (pen.foreground != encoder.pen.foreground || pen.background != encoder.pen.background ||
            pen.blink != encoder.pen.blink || pen.characterSet != encoder.characterSet)
            return false;
        cells += GlyphOf(cell[0]);
    }
    if (cells.size() >= CursorMove(row, column).size()) return false;
    out += cells;
    encoder.cursorColumn = column;
    return true;
}

void ComposeRow(std::string& out, int row, int visibleColumns) {
    CellLook* shown = &encoder.shown[(row - 1) * screenColumns];
    for (int column = 1; column <= visibleColumns; ++column) {
        const uint8_t* cell = BufferCell(row, column);
        CellLook look = LookOf(cell[0], cell[1]);
        if (look == shown[column - 1]) continue;
        if (!RewriteGap(out, row, column)) MoveCursor(out, row, column);
        DrawCell(out, cell[0], cell[1]);
        shown[column - 1] = look;
        if (column == encoder.geometry.columns)
            encoder.wrapPending = true;
        else
            ++encoder.cursorColumn;
    }
}

// The rows and columns of the screen that hold a glyph.
struct Extent {
    int top = 0, bottom = 0, left = 0, right = 0; // 0: nothing drawn
};

Extent DrawnExtent() {
    Extent e;
    for (int row = 1; row <= screenRows; ++row)
        for (int column = 1; column <= screenColumns; ++column) {
            if (Cp437IsBlank(videoBuffer[((row - 1) * screenColumns + column - 1) * 2])) continue;
            if (e.top == 0) e.top = row;
            e.bottom = row;
            if (e.left == 0 || column < e.left) e.left = column;
            if (column > e.right) e.right = column;
        }
    return e;
}

// Where a window of `size` onto `screen` cells starts so that first..last is
// in view, centred; from `first` on where it does not fit.
int WindowOrigin(int first, int last, int size, int screen) {
    int span = last - first + 1;
    int origin = span <= size ? first - 1 - (size - span) / 2 : first - 1;
    if (origin > screen - size) origin = screen - size;
    return origin < 0 ? 0 : origin;
}

// A terminal smaller than the screen follows what is drawn, with the row
// below it for the prompt; with nothing drawn the window stays.
void ChooseWindow() {
    // The whole screen fits: it stays where it is, with no look at the cells.
    if (encoder.geometry.rows >= screenRows && encoder.geometry.columns >= screenColumns) {
        encoder.rowOrigin = encoder.columnOrigin = 0;
        return;
    }
    Extent drawn = DrawnExtent();
    if (drawn.top == 0) return;
    encoder.rowOrigin = 0;
    encoder.columnOrigin = 0;
    if (encoder.geometry.rows < screenRows) {
        int last = drawn.bottom < screenRows ? drawn.bottom + 1 : screenRows;
        encoder.rowOrigin = WindowOrigin(drawn.top, last, encoder.geometry.rows, screenRows);
    }
    if (encoder.geometry.columns < screenColumns)
        encoder.columnOrigin =
            WindowOrigin(drawn.left, drawn.right, encoder.geometry.columns, screenColumns);
}

int Clamp(int value, int most) {
    if (value < 1) return 1;
    return value < most ? value : most;
}

// The terminal's row below the drawing; 1 where nothing is drawn in view.
int RowBelow() {
    int row = LastDrawnRow() - encoder.rowOrigin;
    return row < 1 ? 1 : row + 1;
}

} // namespace

void ScreenEncoderForget(const ScreenGeometry& geometry) {
    encoder.geometry = geometry;
    // A UTF-8 mirror never changes the terminal's character set.
    if (geometry.utf8) encoder.lineDrawingUsed = false;
    for (CellLook& look : encoder.shown) look = lookDefaultBlank;
    encoder.pen = Pen{};
    encoder.characterSet = CharacterSet::Unknown;
    encoder.cursorRow = 0;
    encoder.wrapPending = false;
    encoder.cursorShown = CursorShown::Unknown;
    encoder.clearPending = true;
    encoder.rowOrigin = 0;
    encoder.columnOrigin = 0;
}

std::string ScreenEncoderCells() {
    std::string out;
    if (encoder.clearPending) {
        // Clear in the terminal's own colours; the mirror then paints its cells.
        out += "\x1b[0m\x1b[H\x1b[2J";
        encoder.pen = Pen{};
        encoder.cursorRow = 1;
        encoder.cursorColumn = 1;
        encoder.wrapPending = false;
        encoder.clearPending = false;
    }
    ChooseWindow();
    int visibleRows = VisibleRows(), visibleColumns = VisibleColumns();
    for (int row = 1; row <= visibleRows; ++row) ComposeRow(out, row, visibleColumns);
    return out;
}

std::string ScreenEncoderCursor(bool show) {
    std::string out;
    MoveCursor(out, Clamp(video.cursorRow - encoder.rowOrigin, VisibleRows()),
               Clamp(video.cursorColumn - encoder.columnOrigin, VisibleColumns()));
    if (show && encoder.cursorShown != CursorShown::Shown) {
        out += "\x1b[?25h";
        encoder.cursorShown = CursorShown::Shown;
    }
    return out;
}

std::string ScreenEncoderHideCursor() {
    if (encoder.cursorShown == CursorShown::Hidden) return "";
    encoder.cursorShown = CursorShown::Hidden;
    return "\x1b[?25l";
}

void ScreenEncoderAfterReset() {
    encoder.pen = Pen{};
    encoder.characterSet = CharacterSet::Ascii;
    encoder.lineDrawingUsed = false;
    encoder.cursorShown = CursorShown::Shown;
}

bool ScreenEncoderUsedLineDrawing() {
    return encoder.lineDrawingUsed;
}

int ScreenEncoderRowBelowDrawing() {
    int row = RowBelow();
    return row < encoder.geometry.rows + 1 ? row : encoder.geometry.rows + 1;
}

std::string ScreenEncoderLeave() {
    int below = ScreenEncoderRowBelowDrawing();
    if (encoder.cursorRow >= below) return "";
    std::string out;
    if (below > encoder.geometry.rows) {
        // The drawing reaches the last row: a line feed there makes the line.
        MoveCursor(out, encoder.geometry.rows, 1);
        out += "\n";
        return out;
    }
    MoveCursor(out, below, 1);
    return out;
}

std::string SgrParametersOf(uint8_t attribute) {
    return std::to_string(ForegroundParameter(attribute & 15)) + ";" +
           std::to_string(40 + ansiColour[(attribute >> 4) & 7]) + (attribute & 0x80 ? ";5" : "");
}

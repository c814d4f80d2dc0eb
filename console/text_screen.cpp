#include "console/text_screen.h"

#include "console/play_tone.h"
#include "host/terminal_output.h"
#include "host/terminal_session.h"

namespace {

constexpr ErrorSite coloursSite = {&volgaugeModule, 0x0140};
constexpr ErrorSite cursorSite = {&volgaugeModule, 0x0148};

constexpr uint8_t bellCode = 7;

struct TextScreenState {
    uint8_t currentAttribute = 0x07;
    bool cleared = false;
};
TextScreenState state;
// The cursor is the video hardware's.
int& cursorRow = video.cursorRow;
int& cursorColumn = video.cursorColumn;

uint8_t* Cell(int row, int column) {
    return &videoBuffer[((row - 1) * screenColumns + (column - 1)) * 2];
}

int CellIndex(int row, int column) {
    return (row - 1) * screenColumns + (column - 1);
}

void FillRow(int row, uint8_t attribute) {
    for (int column = 1; column <= screenColumns; ++column)
        SetCell(CellIndex(row, column), ' ', attribute);
}

// Rows 1-24 scroll; row 25 never does.
void ScrollUp() {
    for (int row = 1; row < screenRows - 1; ++row)
        for (int column = 1; column <= screenColumns; ++column)
            SetCell(CellIndex(row, column), Cell(row + 1, column)[0], Cell(row + 1, column)[1]);
    FillRow(screenRows - 1, state.currentAttribute);
}

void NextRow() {
    cursorColumn = 1;
    if (cursorRow >= screenRows - 1) {
        ScrollUp();
        cursorRow = screenRows - 1;
    } else {
        ++cursorRow;
    }
}

void PutCells(const BasicString& text) {
    int printable = 0;
    for (char c : text) printable += static_cast<uint8_t>(c) != bellCode;
    if (cursorColumn != 1 && printable > screenColumns - cursorColumn + 1) NextRow();
    // After a character in column 80 the cursor waits there; the next
    // character, or the line break every print ends with, moves it on, so a
    // full row does not leave an empty one.
    bool wrapPending = false;
    for (char c : text) {
        uint8_t code = static_cast<uint8_t>(c);
        if (code == bellCode) {
            TerminalUpdate();
            SpeakerWaitUntilSilent();
            TerminalBell();
            continue;
        }
        if (wrapPending) {
            NextRow();
            wrapPending = false;
        }
        SetCell(CellIndex(cursorRow, cursorColumn), code, state.currentAttribute);
        if (cursorColumn == screenColumns)
            wrapPending = true;
        else
            ++cursorColumn;
    }
}

uint8_t ColoursToAttribute(int foreground, int background) {
    return static_cast<uint8_t>((foreground & 15) + 16 * (background & 7) +
                                (foreground >= 16 ? 128 : 0));
}

// Every row blank in the current colours, the cursor home.
void BlankScreen() {
    for (int row = 1; row <= screenRows; ++row) FillRow(row, state.currentAttribute);
    cursorRow = 1;
    cursorColumn = 1;
}

} // namespace

void TextScreenReset() {
    state = TextScreenState{};
    BlankScreen();
}

void ClearScreen() {
    if (!state.cleared) {
        state.cleared = true;
        if (ConsoleIsInteractive()) TerminalOutputBegin();
    }
    BlankScreen();
    TerminalUpdate();
}

void SetColours(int foreground, int background) {
    if (foreground < 0 || foreground > 31 || background < 0 || background > 15)
        RuntimeError(RuntimeErrorCode::IllegalFunctionCall, coloursSite);
    state.currentAttribute = ColoursToAttribute(foreground, background);
}

void PlaceCursor(int row, int column) {
    if (row < 1 || row > screenRows || column < 1 || column > screenColumns)
        RuntimeError(RuntimeErrorCode::IllegalFunctionCall, cursorSite);
    cursorRow = row;
    cursorColumn = column;
    TerminalUpdate();
}

void PrintLine(const BasicString& text) {
    if (TerminalIsMirroring()) {
        PutCells(text);
        NextRow();
        TerminalUpdate();
        return;
    }
    // Plain output: the text as it is, the bell as byte 7 once any tone has ended.
    if (text.find(static_cast<char>(bellCode)) != BasicString::npos) SpeakerWaitUntilSilent();
    TerminalPrintPlain(text, state.currentAttribute);
    // The screen still takes the text, so it stays the one truth.
    BasicString cells;
    for (char c : text)
        if (static_cast<uint8_t>(c) != bellCode) cells += c;
    PutCells(cells);
    NextRow();
}

void PrintOnNewLine(const BasicString& text) {
    // Plain output always ends its lines; only the mirror's cursor can be
    // within one.
    if (TerminalIsMirroring() && cursorColumn != 1) NextRow();
    PrintLine(text);
}

int ReadScreenCharacter(int row, int column, const ErrorSite& site) {
    if (row < 1 || row > screenRows || column < 1 || column > screenColumns)
        RuntimeError(RuntimeErrorCode::IllegalFunctionCall, site);
    int code = Cell(row, column)[0];
    return code == 0 ? 32 : code;
}

int CursorRow() {
    return cursorRow;
}
int CursorColumn() {
    return cursorColumn;
}
uint8_t CurrentAttribute() {
    return state.currentAttribute;
}

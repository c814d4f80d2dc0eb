// What the Windows console shows. Until the screen is first cleared, printed
// text goes out as ordinary output at the console's cursor. From then on the
// top-left 80x25 cells of the console's window mirror the video buffer: the
// cells that changed are written with WriteConsoleOutputW, one rectangle an
// update, each with its character and the PC's attribute byte, which the
// console takes as it is (the same colours, blue first). Blink has no console
// attribute; a blinking cell shows steady, on its dark background.
//
// The cells are written through the console API rather than as escape
// sequences: it works on every console (the classic one, Windows Terminal
// through its pseudo-console, Wine's), needs no mode changed on the output,
// and leaves nothing to parse in the middle of a sequence.
#include <windows.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "core/code_page_437.h"
#include "core/video_buffer.h"
#include "host/terminal_output.h"

namespace {

void WriteToStandardOutput(std::string_view bytes);

struct ConsoleOutputState {
    TerminalSink sink = WriteToStandardOutput;
    bool kindKnown = false;
    bool console = false; // standard output is a console
    HANDLE output = INVALID_HANDLE_VALUE;
    WORD originalAttributes = 0x07;
    bool mirroring = false;
    bool broken = false; // writes failed: the output is gone
    // The mirror: where the window's top-left cell is in the screen buffer,
    // how much of the 80x25 fits in the window, and what each cell was sent.
    SHORT originRow = 0, originColumn = 0;
    int rows = screenRows, columns = screenColumns;
    bool shownValid = false;
    CHAR_INFO shown[screenRows][screenColumns];
    CHAR_INFO sending[screenRows][screenColumns];
    int cursorRow = 0, cursorColumn = 0; // as sent; 0: unknown
};

ConsoleOutputState console;
volatile sig_atomic_t repaintRequested = 0;

// A file or pipe takes bytes, with lines ended the Windows way.
void WriteToStandardOutput(std::string_view bytes) {
    if (console.broken) return;
    std::string text;
    for (char c : bytes) {
        if (c == '\n') text += '\r';
        text += c;
    }
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    const char* next = text.data();
    DWORD left = static_cast<DWORD>(text.size());
    while (left > 0) {
        DWORD written = 0;
        if (!WriteFile(out, next, left, &written, nullptr) || written == 0) {
            console.broken = true;
            return;
        }
        next += written;
        left -= written;
    }
}

void KnowKind() {
    if (console.kindKnown) return;
    console.kindKnown = true;
    console.output = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode;
    CONSOLE_SCREEN_BUFFER_INFO info;
    console.console =
        GetConsoleMode(console.output, &mode) && GetConsoleScreenBufferInfo(console.output, &info);
    if (console.console) console.originalAttributes = info.wAttributes;
}

// Text to the console as UTF-16, so its code page plays no part.
void WriteConsoleText(std::string_view text) {
    std::wstring wide;
    for (char c : text) wide += static_cast<wchar_t>(static_cast<uint8_t>(c));
    DWORD written;
    WriteConsoleW(console.output, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
}

// The window's place in the screen buffer and its size, read anew.
void ReadWindow() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(console.output, &info)) return;
    console.originRow = info.srWindow.Top;
    console.originColumn = info.srWindow.Left;
    int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    int columns = info.srWindow.Right - info.srWindow.Left + 1;
    console.rows = rows < screenRows ? rows : screenRows;
    console.columns = columns < screenColumns ? columns : screenColumns;
}

// Clears the whole window in the console's own colours, as a terminal's
// erase does; the mirror's cells are then painted over it.
void ClearWindow() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(console.output, &info)) return;
    DWORD width = static_cast<DWORD>(info.dwSize.X);
    DWORD rows = static_cast<DWORD>(info.srWindow.Bottom - info.srWindow.Top + 1);
    COORD start{0, info.srWindow.Top};
    DWORD done;
    FillConsoleOutputCharacterW(console.output, L' ', width * rows, start, &done);
    FillConsoleOutputAttribute(console.output, console.originalAttributes, width * rows, start,
                               &done);
}

CHAR_INFO CellOf(int row, int column) {
    const uint8_t* cell = &videoBuffer[((row - 1) * screenColumns + (column - 1)) * 2];
    CHAR_INFO info{};
    char32_t glyph = codePage437[cell[0]];
    info.Char.UnicodeChar = static_cast<WCHAR>(glyph == 0 ? U' ' : glyph);
    info.Attributes = static_cast<WORD>(cell[1] & 0x7F);
    return info;
}

bool SameCell(const CHAR_INFO& a, const CHAR_INFO& b) {
    return a.Char.UnicodeChar == b.Char.UnicodeChar && a.Attributes == b.Attributes;
}

// Writes the rectangle that holds every changed cell, in one call.
void SendChangedCells() {
    int top = 0, bottom = 0, left = 0, right = 0;
    auto& next = console.sending;
    for (int row = 1; row <= console.rows; ++row)
        for (int column = 1; column <= console.columns; ++column) {
            CHAR_INFO cell = CellOf(row, column);
            next[row - 1][column - 1] = cell;
            if (console.shownValid && SameCell(cell, console.shown[row - 1][column - 1])) continue;
            if (top == 0 || row < top) top = row;
            if (row > bottom) bottom = row;
            if (left == 0 || column < left) left = column;
            if (column > right) right = column;
        }
    std::memcpy(console.shown, next, sizeof console.shown);
    console.shownValid = true;
    if (top == 0) return;
    SMALL_RECT region{static_cast<SHORT>(console.originColumn + left - 1),
                      static_cast<SHORT>(console.originRow + top - 1),
                      static_cast<SHORT>(console.originColumn + right - 1),
                      static_cast<SHORT>(console.originRow + bottom - 1)};
    COORD size{screenColumns, screenRows};
    COORD from{static_cast<SHORT>(left - 1), static_cast<SHORT>(top - 1)};
    if (!WriteConsoleOutputW(console.output, &next[0][0], size, from, &region))
        console.broken = true;
}

void PlaceCursor(int row, int column) {
    if (row == console.cursorRow && column == console.cursorColumn) return;
    COORD at{static_cast<SHORT>(console.originColumn + column - 1),
             static_cast<SHORT>(console.originRow + row - 1)};
    SetConsoleCursorPosition(console.output, at);
    console.cursorRow = row;
    console.cursorColumn = column;
}

// The row below the last one with anything drawn on it, within the window.
int RowBelowDrawing() {
    int row = LastDrawnRow();
    return row < console.rows ? row + 1 : console.rows;
}

} // namespace

void TerminalOutputAttach(TerminalSink sink, const TerminalKind& kind) {
    console = ConsoleOutputState{};
    console.sink = sink;
    console.kindKnown = true;
    (void)kind; // a sink takes plain text only: cells go to a console alone
    repaintRequested = 0;
}

void TerminalOutputBegin() {
    KnowKind();
    if (!console.console) return;
    // Once a run, at its first clear: nothing has been sent, and the cursor's
    // place as sent is unknown (0), as the state was made.
    console.mirroring = true;
    ReadWindow();
    ClearWindow();
}

bool TerminalIsMirroring() {
    return console.mirroring;
}

void TerminalRequestRepaint() {
    repaintRequested = 1;
}

void TerminalUpdate() {
    if (!console.mirroring || console.broken) return;
    if (repaintRequested) {
        repaintRequested = 0;
        ReadWindow();
        console.shownValid = false;
        console.cursorRow = console.cursorColumn = 0;
    }
    SendChangedCells();
    int row = video.cursorRow < console.rows ? video.cursorRow : console.rows;
    int column = video.cursorColumn < console.columns ? video.cursorColumn : console.columns;
    PlaceCursor(row, column);
}

// The console writes cells without moving its cursor: the same update.
void TerminalUpdateCells() {
    TerminalUpdate();
}

// Every update here places the cursor as it goes: nothing waits.
void TerminalOutputSettle() {}

// The console API's writes never hold the program back.
Waitable TerminalOutputWaiting() {
    return noWaitable;
}

void TerminalOutputFlush() {}

void TerminalBell() {
    KnowKind();
    if (console.console)
        WriteConsoleText("\a");
    else
        console.sink("\a");
}

void TerminalPrintPlain(std::string_view text, uint8_t attribute) {
    KnowKind();
    if (!console.console) return console.sink(std::string(text) + '\n');
    if (!text.empty()) SetConsoleTextAttribute(console.output, attribute & 0x7F);
    WriteConsoleText(text);
    SetConsoleTextAttribute(console.output, console.originalAttributes);
    WriteConsoleText("\n");
}

// The mirror writes its cells with their own colours and never changes the
// console's: there are none to give back.
void TerminalOutputEnd() {
    if (!console.mirroring) return;
    TerminalUpdate();
}

// From the console's control thread: the cursor at column 1 of the row below
// what the program drew.
void TerminalOutputEmergencyEnd() {
    if (!console.mirroring) return;
    COORD at{console.originColumn, static_cast<SHORT>(console.originRow + RowBelowDrawing() - 1)};
    SetConsoleCursorPosition(console.output, at);
}

// Every write here is whole when it returns.
void TerminalOutputDrain() {}

// Replays a byte stream into xterm.js (the terminal of VS Code, JupyterLab
// and web consoles), headless, and prints what it shows.
//
//   node replay.js BYTES ROWS COLUMNS [ROWSxCOLUMNS ...]
//
// The stream is written at ROWS x COLUMNS; then the terminal is resized to
// each size given after it in turn, as a user resizing the window would (the
// normal buffer reflows its wrapped lines). Prints, line by line:
//   cursor ROW COLUMN
// and for each row of the viewport (1-based):
//   row N WRAPPED TEXT        (WRAPPED 1 where the row continues the one above)
//   colours N FG,BG,BLINK FG,BG,BLINK ...
// colours as palette indices, -1 for the terminal's own.
'use strict';
const fs = require('fs');
const path = require('path');

const modules = process.env.XTERMJS_MODULES;
const { Terminal } = require(path.join(modules, '@xterm', 'headless'));

const [file, rows, columns, ...resizes] = process.argv.slice(2);
const term = new Terminal({ rows: Number(rows), cols: Number(columns), allowProposedApi: true,
                            scrollback: 100 });
const bytes = fs.readFileSync(file);

function colour(cell, foreground) {
    if (foreground ? cell.isFgDefault() : cell.isBgDefault()) return -1;
    if (foreground ? cell.isFgPalette() : cell.isBgPalette())
        return foreground ? cell.getFgColor() : cell.getBgColor();
    return -2;
}

function report() {
    const buffer = term.buffer.active;
    const lines = [`cursor ${buffer.cursorY + 1} ${buffer.cursorX + 1}`];
    for (let y = 0; y < term.rows; ++y) {
        const line = buffer.getLine(buffer.viewportY + y);
        let text = '';
        const colours = [];
        for (let x = 0; x < term.cols; ++x) {
            const cell = line.getCell(x);
            text += cell.getChars() || ' ';
            colours.push(`${colour(cell, true)},${colour(cell, false)},${cell.isBlink() ? 1 : 0}`);
        }
        lines.push(`row ${y + 1} ${line.isWrapped ? 1 : 0} ${text}`);
        lines.push(`colours ${y + 1} ${colours.join(' ')}`);
    }
    process.stdout.write(lines.join('\n') + '\n');
}

term.write(new Uint8Array(bytes), () => {
    for (const size of resizes) {
        const [r, c] = size.split('x').map(Number);
        term.resize(c, r);
    }
    // A resize reflows at once; a write after it makes sure all is settled.
    term.write('', report);
});

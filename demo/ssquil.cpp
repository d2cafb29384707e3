// ssquil.cpp - the sample demo module: a field of coloured tiles whose
// colours drift in slow waves across the saver's window.
//
// The saver starts it with its window's handle as the command line (" %d")
// and leaves the picture to it.  Each tick of its timer it asks whether the
// window still shows; once the saver has hidden it (the user woke it up),
// the module ends the saver with CMD_END_SAVER and ends itself.
#include "system16.h"

#define CMD_END_SAVER 1025

#define FRAME_MS      16     // the display's pace, about 60 frames a second
// Tiles are 40 pixels, a black seam of 2 included, on a screen up to 1920
// pixels on its longer side; a bigger screen shows the same field of 48
// tiles across with bigger tiles, as a person sees it at any resolution.
#define MIN_TILE_SIZE 40
#define FIELD_TILES   48
#define SEAM_PART     20     // the seam is a twentieth of a tile
#define MAX_COLUMNS   FIELD_TILES
#define MAX_ROWS      FIELD_TILES
#define PALETTE_SIZE  256
#define STOP_COUNT    7
// The waves move by an eighth of a step a frame: each tile crosses from one
// shade to the next on a frame of its own, so the picture drifts smoothly
// and a frame repaints only the tiles whose shade changed.  Every wave and
// the palette's drift repeat within this many frames (about 68 s).
#define PHASE_PERIOD  4096

static HWND     SaverWnd;
static UINT     FrameTimer;
static WORD     Phase;      // frames, modulo PHASE_PERIOD
static INT      Columns, Rows;
static INT      TileSize, TileSeam;
static COLORREF Palette[PALETTE_SIZE];
static BYTE     TileShade[MAX_ROWS][MAX_COLUMNS];
static BOOL     TileDrawn[MAX_ROWS][MAX_COLUMNS];

// A quarter of a sine wave in 64 steps, scaled to 0..127.
static const BYTE QuarterSine[65] = {
    0,   3,   6,   9,   12,  16,  19,  22,  25,  28,  31,  34,  37,  40,  43,  46,  49,
    51,  54,  57,  60,  63,  65,  68,  71,  73,  76,  78,  81,  83,  85,  88,  90,
    92,  94,  96,  98,  100, 102, 104, 106, 107, 109, 111, 112, 113, 115, 116, 117,
    118, 120, 121, 122, 122, 123, 124, 125, 125, 126, 126, 126, 127, 127, 127, 127,
};

// The colours the palette passes through, evenly spaced, back to the first.
static const BYTE PaletteStops[STOP_COUNT + 1][3] = {
    {20, 40, 160}, {0, 170, 200}, {40, 200, 90}, {230, 210, 40},
    {230, 90, 30}, {190, 30, 120}, {90, 40, 190}, {20, 40, 160},
};

// A sine of a 256-step angle, in -127..127.
static INT Sine(WORD angle)
{
    BYTE a = (BYTE)angle;
    BYTE step = a & 63;
    INT value;
    switch (a >> 6) {
    case 0:  value = QuarterSine[step]; break;
    case 1:  value = QuarterSine[64 - step]; break;
    case 2:  value = -QuarterSine[step]; break;
    default: value = -QuarterSine[64 - step]; break;
    }
    return value;
}

static void BuildPalette(void)
{
    INT span = PALETTE_SIZE / STOP_COUNT + 1;
    for (INT i = 0; i < PALETTE_SIZE; i++) {
        INT stop = i / span;
        INT t = i % span;
        const BYTE* a = PaletteStops[stop];
        const BYTE* b = PaletteStops[stop + 1];
        Palette[i] = RGB(a[0] + (b[0] - a[0]) * t / span,
                         a[1] + (b[1] - a[1]) * t / span,
                         a[2] + (b[2] - a[2]) * t / span);
    }
}

// The shade of a tile: two waves that cross the field in different
// directions at different speeds, and a third that runs out of its centre;
// angles are kept in eighths of a step.
static BYTE ShadeOf(INT column, INT row)
{
    INT dx = column - Columns / 2;
    INT dy = row - Rows / 2;
    INT t = Phase;
    INT sum = Sine((WORD)((column * 89 + t) >> 3))
            + Sine((WORD)((row * 139 + 2 * PHASE_PERIOD - 2 * t) >> 3))
            + Sine((WORD)(((dx * dx + dy * dy) * 17 + PHASE_PERIOD - t) >> 3));
    return (BYTE)(sum / 3 + t / 16);
}

static void DrawFrame(void)
{
    HDC hdc = GetDC(SaverWnd);
    if (!hdc)
        return;
    for (INT row = 0; row < Rows; row++) {
        for (INT column = 0; column < Columns; column++) {
            BYTE shade = ShadeOf(column, row);
            if (TileDrawn[row][column] && TileShade[row][column] == shade)
                continue;
            TileShade[row][column] = shade;
            TileDrawn[row][column] = TRUE;
            HBRUSH brush = CreateSolidBrush(Palette[shade]);
            if (!brush)
                continue;
            RECT tile;
            SetRect(&tile, column * TileSize + TileSeam / 2, row * TileSize + TileSeam / 2,
                    (column + 1) * TileSize - TileSeam / 2, (row + 1) * TileSize - TileSeam / 2);
            FillRect(hdc, &tile, brush);
            DeleteObject(brush);
        }
    }
    ReleaseDC(SaverWnd, hdc);
}

// The window handle: the first number of the command line, a signed
// 16-bit decimal as the saver writes it.
static HWND ParseWindow(LPCSTR text)
{
    INT sign = 1;
    WORD value = 0;
    while (*text == ' ')
        text++;
    if (*text == '-') {
        sign = -1;
        text++;
    }
    if (*text < '0' || *text > '9')
        return 0;
    while (*text >= '0' && *text <= '9')
        value = (WORD)(value * 10 + (*text++ - '0'));
    return (HWND)(sign < 0 ? (WORD)(0 - value) : value);
}

static void StartPicture(void)
{
    RECT client;
    GetClientRect(SaverWnd, &client);
    INT longer = client.right > client.bottom ? client.right : client.bottom;
    TileSize = (longer + FIELD_TILES - 1) / FIELD_TILES;
    if (TileSize < MIN_TILE_SIZE)
        TileSize = MIN_TILE_SIZE;
    TileSeam = TileSize / SEAM_PART;
    Columns = (client.right + TileSize - 1) / TileSize;
    Rows = (client.bottom + TileSize - 1) / TileSize;
    if (Columns > MAX_COLUMNS)
        Columns = MAX_COLUMNS;
    if (Rows > MAX_ROWS)
        Rows = MAX_ROWS;
    BuildPalette();
}

INT PASCAL DemoMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, INT show)
{
    (void)instance;
    (void)previous;
    (void)show;
    MSG msg;

    SaverWnd = ParseWindow(commandLine);
    if (!SaverWnd || !IsWindow(SaverWnd))
        return 1;
    FrameTimer = SetTimer(0, 0, FRAME_MS, 0);
    if (!FrameTimer)
        return 1;
    StartPicture();
    DrawFrame();

    while (GetMessage(&msg, 0, 0, 0)) {
        if (msg.message != WM_TIMER || msg.hwnd != 0)
            continue;
        if (!IsWindow(SaverWnd))
            break;
        if (!IsWindowVisible(SaverWnd)) {
            // The user woke the saver: it waits for this to end.
            PostMessage(SaverWnd, WM_COMMAND, CMD_END_SAVER, 0);
            break;
        }
        Phase = (WORD)((Phase + 1) % PHASE_PERIOD);
        DrawFrame();
    }
    KillTimer(0, FrameTimer);
    return 0;
}

// system_draw.h - the drawing the system's own windows share: the frames
// and captions, the system menu, and the standard controls of dialog/.
#pragma once

#include <string>

#include "../../include/system16.h"

namespace plat::user {

void FillSolid(HDC hdc, int left, int top, int right, int bottom, INT sysColor);
// A 3-D edge: light on the top and left, dark on the bottom and right.
void DrawBevel(HDC hdc, RECT r, INT light, INT dark, int width);
// The height of a line of text in the DC's font.
int TextLineHeight(HDC hdc);
// Text with '&' marking the mnemonic (underlined; "&&" is a plain '&').
// Returns the size of the text without the marks.
SIZE MeasurePrefixed(HDC hdc, const char* text);
void DrawPrefixed(HDC hdc, int x, int y, const char* text, INT sysColor, bool prefix);
int MeasurePrefixedWidth(HDC hdc, const std::string& text, bool prefix);
// The mnemonic letter of a text (0 for none), upper-cased.
char MnemonicOf(const char* text);
// The text of a window.
std::string WindowText(HWND hwnd);

}  // namespace plat::user

// spin_arrow_track.h - the press tracking of the spin arrow control, shared
// by every control of the class (only one press is tracked at a time).
#pragma once

#include "system16.h"

void ArrowPress(HWND hwnd, UINT msg, WPARAM keys);
void ArrowMouseMove(HWND hwnd);
// Ends the tracking when msg is the release of the tracked press's button,
// whichever control it reached.
void ArrowRelease(UINT msg);
void ArrowJump(HWND hwnd, INT base);
// The tracked press ends without its release (capture taken away, the
// control destroyed): ends it as the release would, sending SB_ENDSCROLL
// only when notify is set.
void ArrowTrackingLost(HWND hwnd, BOOL notify);
// Painting draws both halves plain: inverts the highlighted half again
// within the paint context, in client pixels.
void RedrawArrowHighlight(HWND hwnd, HDC paintDc);

#pragma once

#include "win/gdi_object.h"

#include <windows.h>

namespace pagora {

// The window's places and sizes are given for 96 dots per inch (100 %); at
// another scale each is multiplied by dpi / 96.
inline constexpr int standard_dpi = 96;

// A length of the 96-dpi tables at this DPI, rounded as Windows rounds.
inline int scaled(int length, int dpi)
{
    return MulDiv(length, dpi, standard_dpi);
}
RECT scaled(const RECT& place, int dpi);

// The DPI of the monitor the window is on (per-monitor awareness, Windows 10
// 1607 on); before that the system's DPI, which the program is aware of.
int dpi_of(HWND window);

// The system's message font, the font of the controls, made for this DPI.
GdiObject<HFONT> message_font(int dpi);

} // namespace pagora

#pragma once

#include "windows_api.h"

namespace mirvex::win32ui {

// The form is drawn in pixels at 96 dots per inch; on a screen of `dpi`
// every length grows in proportion.
int Scaled(int pixels, UINT dpi);

// The form's font at `dpi`: 12 pixels at 96 dots per inch (9 points), in
// the first Chinese face the system has of Microsoft YaHei UI, Microsoft
// YaHei, SimSun and the free CJK faces (WenQuanYi under wine), so that the
// Chinese never shows as boxes. The caller deletes it.
HFONT MakeFormFont(UINT dpi);

// The font's size in points, at `dpi`, as a document states it: in half
// points.
int FontHalfPoints(HFONT font, UINT dpi);

} // namespace mirvex::win32ui

#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Where a window whose frame is `frame` big goes on a screen whose usable
// area is `available`: centred when it fits wholly, otherwise at the area's
// top-left corner, so that its top-left part (the menu and the path boxes)
// is on the screen.
QPoint PlacedTopLeft(const QSize& frame, const QRect& available);

// Moves a top-level window to its place on the screen it opens on, its
// frame (title bar and borders) counted as far as it is known.
void PlaceOnItsScreen(QWidget& window);

// Places the window now, and once more when it first shows on the screen:
// only then is its frame known on every desktop (a window manager adds it
// after the window is mapped).
void PlaceOnItsScreenWhenShown(QWidget& window);

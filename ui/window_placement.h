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

// The size a window of `size` opens at on a screen whose usable area is
// `available`, its frame adding `frameExtra`: its own size where that fits,
// otherwise the largest that fits, but never below `minimum`.
QSize FittedSize(const QSize& size, const QSize& minimum, const QSize& frameExtra,
                 const QRect& available);

// Sizes a top-level window to fit the screen it opens on (see FittedSize)
// and moves it to its place there, its frame (title bar and borders)
// counted as far as it is known.
void PlaceOnItsScreen(QWidget& window);

// Places the window now, and once more when it first shows on the screen:
// only then is its frame known on every desktop (a window manager adds it
// after the window is mapped). Each time the window can only shrink, so the
// second pass keeps what the first one gave unless the frame needs room.
void PlaceOnItsScreenWhenShown(QWidget& window);

/*
 * Fits a top-level window to its screen, at once and again when it is really visible. The second
 * pass goes through two one-shot event filters: the first waits for the widget's Show event, when
 * the native window exists, and the next waits on that window for an exposure. Both are children
 * of the widget, so they go with it if that never happens, and both let the events through.
 */
#include "window_placement.h"

#include <QEvent>
#include <QMargins>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace {

// Places its window again at the window's first exposure, then goes.
class PlaceWhenExposed : public QObject {
public:
    explicit PlaceWhenExposed(QWidget& window) : QObject(&window), window_(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // An Expose event can also mean that the window has become hidden, so the exposed state is
        // tested too.
        if (event->type() == QEvent::Expose && window_.windowHandle() != nullptr &&
            window_.windowHandle()->isExposed()) {
            watched->removeEventFilter(this);
            PlaceOnItsScreen(window_);
            // Deferred, because this object's own function is still running.
            deleteLater();
        }
        return false;
    }

private:
    QWidget& window_;
};

// Watches the window's native window, which exists once it is shown.
class WatchWhenShown : public QObject {
public:
    explicit WatchWhenShown(QWidget& window) : QObject(&window), window_(window) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show && window_.windowHandle() != nullptr) {
            window_.removeEventFilter(this);
            window_.windowHandle()->installEventFilter(new PlaceWhenExposed(window_));
            deleteLater();
        }
        return false;
    }

private:
    QWidget& window_;
};

} // namespace

QPoint PlacedTopLeft(const QSize& frame, const QRect& available) {
    // An 800 by 600 frame in a 1920 by 1040 area at (0, 0) goes to (560, 220).
    if (frame.width() > available.width() || frame.height() > available.height())
        return available.topLeft();
    return available.topLeft() + QPoint((available.width() - frame.width()) / 2,
                                        (available.height() - frame.height()) / 2);
}

QSize FittedSize(const QSize& size, const QSize& minimum, const QSize& frameExtra,
                 const QRect& available) {
    // The minimum is applied last, so it wins over the screen. With 1024 by 768 available and 16
    // by 39 of frame, 1000 by 800 becomes 1000 by 729.
    return size.boundedTo(available.size() - frameExtra).expandedTo(minimum);
}

void PlaceOnItsScreen(QWidget& window) {
    const QScreen* screen = window.screen();
    if (screen == nullptr)
        return;
    QSize frameExtra(0, 0);
    if (const QWindow* handle = window.windowHandle()) {
        const QMargins margins = handle->frameMargins();
        frameExtra = QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
    }
    const QRect available = screen->availableGeometry();
    // A maximised or full-screen window is the desktop's to size.
    if (!(window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        window.resize(FittedSize(window.size(), window.minimumSize(), frameExtra, available));
    // A top-level widget's position is that of its frame.
    window.move(PlacedTopLeft(window.size() + frameExtra, available));
}

void PlaceOnItsScreenWhenShown(QWidget& window) {
    PlaceOnItsScreen(window);
    window.installEventFilter(new WatchWhenShown(window));
}

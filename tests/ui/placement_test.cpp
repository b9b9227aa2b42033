// How the main window opens: at the form's size where that fits the screen
// it opens on, otherwise at the largest size that fits, never below its
// smallest; centred when it fits wholly, at the screen's top-left corner
// when not even its smallest size does. CTest runs this on made-up screens
// at several scale factors; PLACEMENT_EXPECTED tells which case the screen
// and scale factor make.

#include "UMain.h"
#include "ui_test_support.h"
#include "window_placement.h"

#include <QMargins>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <QWindow>

using namespace uitest;

class PlacementTest : public QObject {
    Q_OBJECT

private slots:
    void placedTopLeft_data() {
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QPoint>("topLeft");
        QTest::newRow("fits: centred")
            << QSize(862, 500) << QRect(0, 0, 1280, 1024) << QPoint(209, 262);
        QTest::newRow("fits exactly") << QSize(640, 512) << QRect(0, 0, 640, 512) << QPoint(0, 0);
        QTest::newRow("too wide") << QSize(862, 500) << QRect(0, 0, 640, 512) << QPoint(0, 0);
        QTest::newRow("too high") << QSize(600, 600) << QRect(0, 0, 1024, 576) << QPoint(0, 0);
        QTest::newRow("panel at the top, too wide")
            << QSize(862, 500) << QRect(0, 30, 640, 482) << QPoint(0, 30);
        QTest::newRow("second screen")
            << QSize(862, 500) << QRect(1280, 0, 1920, 1080) << QPoint(1809, 290);
        QTest::newRow("screen left of the primary")
            << QSize(862, 500) << QRect(-1024, 0, 1024, 768) << QPoint(-943, 134);
    }

    void placedTopLeft() {
        QFETCH(QSize, frame);
        QFETCH(QRect, available);
        QFETCH(QPoint, topLeft);
        QCOMPARE(PlacedTopLeft(frame, available), topLeft);
    }

    void fittedSize_data() {
        QTest::addColumn<QSize>("frameExtra");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QSize>("fitted");
        // A window of 862 x 495 whose smallest size is 640 x 417.
        QTest::newRow("fits") << QSize(2, 24) << QRect(0, 0, 1280, 1024) << QSize(862, 495);
        QTest::newRow("fits exactly") << QSize(2, 24) << QRect(0, 0, 864, 519) << QSize(862, 495);
        QTest::newRow("one pixel too wide")
            << QSize(2, 24) << QRect(0, 0, 863, 519) << QSize(861, 495);
        QTest::newRow("too high") << QSize(0, 0) << QRect(0, 30, 1024, 450) << QSize(862, 450);
        QTest::newRow("1024x768 at 1.5")
            << QSize(2, 24) << QRect(0, 0, 683, 512) << QSize(681, 488);
        QTest::newRow("below the smallest")
            << QSize(2, 24) << QRect(0, 0, 640, 400) << QSize(640, 417);
    }

    void fittedSize() {
        QFETCH(QSize, frameExtra);
        QFETCH(QRect, available);
        QFETCH(QSize, fitted);
        QCOMPARE(FittedSize(QSize(862, 495), QSize(640, 417), frameExtra, available), fitted);
    }

    // The real window on the screen CTest made up.
    void windowOnItsScreen() {
        const QByteArray expected = qgetenv("PLACEMENT_EXPECTED");
        if (expected.isEmpty())
            QSKIP("run by CTest, which sets the screens and the scale factor");
        TFrmMain window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QRect available = window.screen()->availableGeometry();
        QCOMPARE(window.screen(), QGuiApplication::primaryScreen());
        const QRect frame = window.frameGeometry();
        // The frame is known by now, and is more than the window itself.
        QVERIFY(frame.height() > window.height());
        const QSize form(862, window.menuBar()->height() + 478);
        QVERIFY(window.width() >= window.minimumWidth());
        QVERIFY(window.height() >= window.minimumHeight());
        if (expected == "smallest") {
            // Too wide or too high even at its smallest: as small as it goes
            // that way, and at the top-left corner.
            const bool tooWide = frame.width() > available.width();
            const bool tooHigh = frame.height() > available.height();
            QVERIFY(tooWide || tooHigh);
            if (tooWide)
                QCOMPARE(window.width(), window.minimumWidth());
            if (tooHigh)
                QCOMPARE(window.height(), window.minimumHeight());
            QCOMPARE(frame.topLeft(), available.topLeft());
            return;
        }
        // Wholly on the screen, centred.
        QVERIFY(available.contains(frame));
        QVERIFY(qAbs(frame.center().x() - available.center().x()) <= 1);
        QVERIFY(qAbs(frame.center().y() - available.center().y()) <= 1);
        // Sizes are within a pixel of rounding at fractional scale factors.
        const auto near = [](int a, int b) { return qAbs(a - b) <= 1; };
        if (expected == "form") {
            QVERIFY(near(window.width(), form.width()) && near(window.height(), form.height()));
            return;
        }
        QCOMPARE(expected, QByteArray("fitted"));
        QVERIFY(window.width() <= form.width() + 1 && window.height() <= form.height() + 1);
        QVERIFY(window.width() < form.width() - 1 || window.height() < form.height() - 1);
        // As large as fits: where it is smaller than the form, its frame
        // spans the screen's usable area.
        if (!near(window.width(), form.width()))
            QVERIFY(near(frame.width(), available.width()));
        if (!near(window.height(), form.height()))
            QVERIFY(near(frame.height(), available.height()));
    }

    // The smallest window fits, whole, on a screen as small as 1024 x 768
    // at scale factor 1.5 (683 x 512 logical pixels), and on every larger
    // one, with a desktop's frame and task bar around it. The offscreen
    // platform's frame is a made-up two pixels and its screens have no task
    // bar, so both are estimated from common desktops at that scale: a
    // title bar of up to 40 logical pixels, borders of up to 8, and up to 44
    // for a task bar or top panel. The frame the platform reports counts
    // where it is larger.
    void smallestWindowFitsSmallScreens() {
        const QByteArray expected = qgetenv("PLACEMENT_EXPECTED");
        if (expected.isEmpty())
            QSKIP("run by CTest, which sets the screens and the scale factor");
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        if (available.width() < 683 || available.height() < 512)
            QSKIP("a screen smaller than 1024 x 768 at scale factor 1.5");
        TFrmMain window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QMargins reported = window.windowHandle()->frameMargins();
        const QMargins estimated(8, 40, 8, 8);
        const QMargins frame(
            qMax(reported.left(), estimated.left()), qMax(reported.top(), estimated.top()),
            qMax(reported.right(), estimated.right()), qMax(reported.bottom(), estimated.bottom()));
        constexpr int kTaskBar = 44;
        const QSize room = available.size() - QSize(0, kTaskBar);
        const QSize smallest = window.minimumSize().grownBy(frame);
        QVERIFY2(smallest.width() <= room.width() && smallest.height() <= room.height(),
                 qPrintable(QStringLiteral("%1 x %2 in %3 x %4")
                                .arg(smallest.width())
                                .arg(smallest.height())
                                .arg(room.width())
                                .arg(room.height())));
        // And it is smaller than the form in both directions, so the
        // window can shrink to fit.
        QVERIFY(window.minimumWidth() < 862);
        QVERIFY(window.minimumHeight() < window.menuBar()->height() + 478);
    }
};

int main(int argc, char** argv) {
    UseTemporaryHome();
    MirvexApplication application(argc, argv);
    application.SetTitle(ApplicationTitle());
    RecordErrorBoxes(application);
    PlacementTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "placement_test.moc"

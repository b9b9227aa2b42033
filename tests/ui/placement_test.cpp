// Where the main window opens: wholly on the screen it opens on, centred
// when it fits, at the screen's top-left corner when it does not. CTest runs
// this on made-up screens at several scale factors; PLACEMENT_EXPECTED
// tells which of the two cases the screen and scale factor make.

#include "UMain.h"
#include "ui_test_support.h"
#include "window_placement.h"

#include <QScreen>
#include <QTest>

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
        if (expected == "centred") {
            QVERIFY(available.contains(frame));
            QVERIFY(qAbs(frame.center().x() - available.center().x()) <= 1);
            QVERIFY(qAbs(frame.center().y() - available.center().y()) <= 1);
        } else {
            QCOMPARE(expected, QByteArray("top-left"));
            QVERIFY(frame.width() > available.width() || frame.height() > available.height());
            QCOMPARE(frame.topLeft(), available.topLeft());
        }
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

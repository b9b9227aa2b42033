// The About box: its form, how each way of closing it ends, and where it
// opens.

#include "UAboutBox.h"
#include "mirvex_application.h"
#include "ui_test_support.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>

class AboutBoxTest : public QObject {
    Q_OBJECT

private:
    // Shows the box modally, lets `act` close it (or not), and gives the
    // result; a watchdog closes the box with the OK button if `act` did not.
    static int ExecWith(TAboutBox& box, const std::function<void()>& act,
                        bool* stillOpen = nullptr) {
        // exec() blocks in its own event loop, so the action has to be queued first: the zero
        // timer fires once that loop runs, with the box already shown.
        QTimer::singleShot(0, &box, [&box, act, stillOpen] {
            act();
            // Events that the action posted are handled before the visibility is read.
            QCoreApplication::processEvents();
            if (stillOpen != nullptr)
                *stillOpen = box.isVisible();
            // Without this click, a box that stayed open would keep exec() from returning and the
            // test would hang.
            if (box.isVisible())
                QTest::mouseClick(box.OKButton, Qt::LeftButton);
        });
        return box.exec();
    }

private slots:
    void freshForm() {
        TAboutBox box;
        QCOMPARE(box.objectName(), QStringLiteral("AboutBox"));
        QCOMPARE(box.windowTitle(), QStringLiteral("关于本软件"));
        QCOMPARE(box.size(), QSize(432, 230));
        // Equal minimum and maximum sizes keep the user from resizing the box.
        QCOMPARE(box.minimumSize(), box.maximumSize());
        const Qt::WindowFlags flags = box.windowFlags();
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        // The masked value is nonzero if even one of the three hints is set, so this holds only
        // when all of them are absent.
        QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                           Qt::WindowContextHelpButtonHint)));
        QVERIFY(!box.isVisible());

        QCOMPARE(box.Panel1->geometry(), QRect(8, 8, 417, 193));
        QCOMPARE(box.ProgramIcon->geometry(), QRect(24, 24, 41, 41));
        QVERIFY(box.ProgramIcon->hasScaledContents());
        QVERIFY(!box.ProgramIcon->pixmap().isNull());
        QCOMPARE(box.OKButton->geometry(), QRect(183, 204, 75, 25));
        QCOMPARE(box.OKButton->text(), QStringLiteral("确认"));
        QVERIFY(box.OKButton->isDefault());

        const struct {
            QLabel* label;
            QPoint place;
            const char* text;
        } labels[] = {
            {box.ProductName, {88, 16}, "文件和文件夹同步工具"},
            {box.Label1, {88, 40}, "Mirvex  Compare and synchronization Tools"},
            {box.Version, {88, 64}, "版本号1.0  Version  1.0"},
            {box.Copyright, {8, 88}, "版权所有 (C) Mirvex 开发者"},
            {box.Label2, {8, 112}, "Copyright (C) the Mirvex developers"},
        };
        for (const auto& row : labels) {
            // pos() is relative to the parent widget, so the places in the table are measured from
            // the corner of Panel1, not of the box.
            QCOMPARE(row.label->parentWidget(), box.Panel1);
            QCOMPARE(row.label->pos(), row.place);
            QCOMPARE(row.label->text(), QString::fromUtf8(row.text));
        }
        // The version shown is the program's.
        QVERIFY(QStringLiteral(MIRVEX_VERSION).startsWith(QStringLiteral("1.0.")));
        QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral(MIRVEX_VERSION));
    }

    // Qt Test calls this before results() and then runs results() once for each row.
    void results_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("result");
        QTest::newRow("OK button") << QStringLiteral("click") << int(QDialog::Accepted);
        QTest::newRow("Enter") << QStringLiteral("enter") << int(QDialog::Accepted);
        QTest::newRow("close box") << QStringLiteral("close") << int(QDialog::Rejected);
    }

    void results() {
        QFETCH(QString, how);
        QFETCH(int, result);
        TAboutBox box;
        const int got = ExecWith(box, [&] {
            // A failed QCOMPARE returns from this lambda only, so ExecWith still goes on to close
            // the box and exec() ends.
            QCOMPARE(QApplication::activeModalWidget(), &box);
            if (how == QStringLiteral("click"))
                QTest::mouseClick(box.OKButton, Qt::LeftButton);
            else if (how == QStringLiteral("enter"))
                QTest::keyClick(&box, Qt::Key_Return);
            else
                box.windowHandle()->close();
        });
        QCOMPARE(got, result);
        QVERIFY(!box.isVisible());
    }

    // A plain QDialog rejects on Escape, so this checks that the box departs from that default.
    void escapeDoesNothing() {
        TAboutBox box;
        bool stillOpen = false;
        const int got = ExecWith(
            box, [&] { QTest::keyClick(&box, Qt::Key_Escape); }, &stillOpen);
        // The flag was read before ExecWith clicked OK, so it tells whether Escape alone left the
        // box open.
        QVERIFY(stillOpen);
        QCOMPARE(got, int(QDialog::Accepted)); // closed afterwards by its OK button
    }

    // One box serves all four showings, because the position under test has to last from one
    // exec() to the next.
    void opensCentredThenWhereLeft() {
        TAboutBox box;
        QPoint first;
        // The action only reads the position; the OK click in ExecWith closes the box.
        ExecWith(box, [&] { first = box.pos(); });
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // The box is 432 by 230, so its middle is its position plus (216, 115). QRect::center()
        // rounds down: on a screen 800 wide starting at 0 it gives 399, which puts the left edge
        // of the box at 183.
        QCOMPARE(first + QPoint(box.width() / 2, box.height() / 2), screen.center());

        // Shown again without being moved: the same place.
        QPoint second;
        ExecWith(box, [&] { second = box.pos(); });
        QCOMPARE(second, first);

        // Moved, closed, shown again: where it was left.
        ExecWith(box, [&] { box.move(40, 50); });
        QPoint third;
        ExecWith(box, [&] { third = box.pos(); });
        QCOMPARE(third, QPoint(40, 50));
    }
};

int main(int argc, char** argv) {
    uitest::UseTemporaryHome();
    MirvexApplication application(argc, argv);
    application.SetTitle(ApplicationTitle());
    AboutBoxTest test;
    // qExec gives 0 when no test failed, so its result serves as the exit code of the program.
    return QTest::qExec(&test, argc, argv);
}

#include "about_box_test.moc"

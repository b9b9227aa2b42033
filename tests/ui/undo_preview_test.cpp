// Undo asks first, naming the run it would undo, and undoes only that run;
// 预览 runs the options as a run does and changes nothing, not even a
// journal.

#include "run_journal.h"
#include "ui_test_support.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <ctime>
#include <functional>
#include <optional>
#include <utility>

using namespace uitest;

namespace {

// A window whose dates read plainly (2020-9-13 12:26:40), whatever the
// machine's locale.
class PlainDatesWindow : public ProbeWindow {
public:
    PlainDatesWindow() {
        plain_.shortDatePattern = "yyyy/M/d";
        plain_.dateSeparator = "-";
        plain_.timeSeparator = ":";
        plain_.twelveHourClock = false;
        plain_.leadingZeroHour = false;
    }
    const mirvex::DateTextSettings& RegionalSettings() override { return plain_; }

private:
    mirvex::DateTextSettings plain_;
};

// Runs `act` on the message box as soon as it is shown modally; whatever
// `act` leaves open is closed with Esc, so a test that goes wrong fails
// instead of waiting for a person.
void WhenBoxShows(QObject* context, std::function<void(QMessageBox&)> act) {
    WhenModalShows<QMessageBox>(context, std::move(act),
                                [](QMessageBox& dialog) { dialog.reject(); });
}

QPushButton* ButtonOf(QMessageBox& box, const QString& text) {
    for (QAbstractButton* button : box.buttons()) {
        if (button->text() == text)
            return qobject_cast<QPushButton*>(button);
    }
    return nullptr;
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// The journals of the runs, newest last.
QStringList Journals(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("run-*.journal")}, QDir::Files, QDir::Name);
}

} // namespace

class UndoPreviewTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir temp_;
    int states_ = 0;

    QString Path(const QString& relative) const { return temp_.path() + u'/' + relative; }
    QString Fresh(const QString& relative) const {
        QDir(Path(relative)).removeRecursively();
        QDir().mkpath(Path(relative));
        return Path(relative) + u'/';
    }
    // A state folder of the test's own, without a journal: gives the folder
    // the journals go to.
    QString FreshJournals() {
        const QString state = Fresh(QStringLiteral("state-%1").arg(++states_));
        qputenv("XDG_STATE_HOME", QFile::encodeName(state));
        return state + QStringLiteral("mirvex");
    }
    // One replaced file, two created files and two created folders, once
    // path 1 is synced into path 2 by size.
    void MakeTree(const QString& side1, const QString& side2) const {
        WriteFile(side1 + QStringLiteral("x.txt"), 5);
        WriteFile(side2 + QStringLiteral("x.txt"), 2);
        WriteFile(side1 + QStringLiteral("new.txt"), 1);
        WriteFile(side1 + QStringLiteral("sub/deeper/f.txt"), 3);
    }
    void RunOneWay(TFrmMain& window, const QString& side1, const QString& side2) const {
        window.EditDir1->setText(side1);
        window.EditDir2->setText(side2);
        window.ChkBoxAuto2->setChecked(false);
        QTest::mouseClick(window.BtnRun, Qt::LeftButton);
    }
    // Gives the latest journal a start the test knows: 2020-09-13 12:26:40.
    static void SetStart(const QString& journals) {
        const QString path = journals + u'/' + Journals(journals).last();
        QByteArray text = ReadAll(path);
        text.replace(0, text.indexOf('\n'), "mirvex-journal 2 1600000000");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

private slots:
    void init() { ShownBoxes().clear(); }
    void cleanup() { QVERIFY(ShownBoxes().empty()); }

    // The question names the run: its start, its two folders and what is
    // left to undo. 取消 is the default and has the focus: Enter there
    // changes nothing at all. 撤销 undoes that run, and the log starts with
    // the same lines.
    void undoAsksFirst() {
        const QString journals = FreshJournals();
        const QString side1 = Fresh(QStringLiteral("ask1"));
        const QString side2 = Fresh(QStringLiteral("ask2"));
        MakeTree(side1, side2);
        const QStringList beforeRun = TreeListing(side1) + TreeListing(side2);
        PlainDatesWindow window;
        window.show();
        RunOneWay(window, side1, side2);
        SetStart(journals);
        const QStringList afterRun = TreeListing(side1) + TreeListing(side2);
        QVERIFY(afterRun != beforeRun);
        const QString pane = PaneText(window);
        const QByteArray journal = ReadAll(journals + u'/' + Journals(journals).last());

        const QString description =
            QStringLiteral("撤销这次同步，它开始于：2020-9-13 12:26:40\n路径1：") + side1 +
            QStringLiteral("\n路径2：") + side2 +
            QStringLiteral("\n被替换的文件：1个\n新建的文件：2个\n新建的文件夹：2个");
        QString text, caption, focused, byDefault;
        QStringList buttons;
        WhenBoxShows(&window, [&](QMessageBox& box) {
            text = box.text();
            caption = box.windowTitle();
            for (QAbstractButton* button : box.buttons())
                buttons << button->text();
            buttons.sort();
            byDefault = box.defaultButton() ? box.defaultButton()->text() : QString();
            auto* focus = qobject_cast<QPushButton*>(box.focusWidget());
            focused = focus ? focus->text() : QString();
            // Enter, where the focus is.
            QTest::keyClick(box.focusWidget(), Qt::Key_Return);
        });
        window.MnuUndo->trigger();
        QCOMPARE(text, description);
        QCOMPARE(caption, QStringLiteral("撤销上次同步"));
        QCOMPARE(buttons, (QStringList{QStringLiteral("取消"), QStringLiteral("撤销")}));
        QCOMPARE(byDefault, QStringLiteral("取消"));
        QCOMPARE(focused, QStringLiteral("取消"));
        QCOMPARE(TreeListing(side1) + TreeListing(side2), afterRun);
        QCOMPARE(PaneText(window), pane);
        QCOMPARE(ReadAll(journals + u'/' + Journals(journals).last()), journal);

        WhenBoxShows(&window, [](QMessageBox& box) {
            QPushButton* undo = ButtonOf(box, QStringLiteral("撤销"));
            if (undo != nullptr)
                undo->click();
        });
        window.MnuUndo->trigger();
        QCOMPARE(TreeListing(side1) + TreeListing(side2), beforeRun);
        // Newest first: the replaced file was the run's last change.
        const QString undone = PaneText(window);
        QVERIFY2(undone.startsWith(QStringLiteral("开始撤销上次同步......\n") + description +
                                   QStringLiteral("\n已恢复被替换的原文件：")),
                 qPrintable(undone));
        QVERIFY2(undone.endsWith(QStringLiteral("撤销上次同步结束！\n")), qPrintable(undone));
    }

    // Another run ends while the user is being asked: the answer was about
    // the run before it, so nothing is undone, and the log says why. Asked
    // again, the user is shown the new run, and it is undone.
    void aRunLandingWhileAskingIsNotUndone() {
        const QString journals = FreshJournals();
        const QString side1 = Fresh(QStringLiteral("land1"));
        const QString side2 = Fresh(QStringLiteral("land2"));
        const QString side3 = Fresh(QStringLiteral("land3"));
        WriteFile(side1 + QStringLiteral("first.txt"), 1);
        WriteFile(side3 + QStringLiteral("second.txt"), 2);
        PlainDatesWindow window;
        window.show();
        RunOneWay(window, side1, side2);
        QString asked;
        window.ConfirmUndo = [&](const QString& description) {
            asked = description;
            TFrmMain other;
            RunOneWay(other, side3, side2);
            return true;
        };
        window.MnuUndo->trigger();
        QVERIFY2(asked.contains(QStringLiteral("\n路径1：") + side1 + u'\n'), qPrintable(asked));
        QCOMPARE(
            PaneText(window),
            QStringLiteral("开始撤销上次同步......\n撤销已取消！最近的同步已不是确认撤销的那一次"
                           "，未作任何改动。\n撤销上次同步结束！\n"));
        const QStringList bothRuns{QStringLiteral("first.txt:1"), QStringLiteral("second.txt:2")};
        QCOMPARE(TreeListing(side2), bothRuns);
        QCOMPARE(Journals(journals).size(), 2);

        window.ConfirmUndo = [&](const QString& description) {
            asked = description;
            return true;
        };
        window.MnuUndo->trigger();
        QVERIFY2(asked.contains(QStringLiteral("\n路径1：") + side3 + u'\n'), qPrintable(asked));
        QCOMPARE(TreeListing(side2), QStringList{QStringLiteral("first.txt:1")});
    }

    // With no run to undo, or a run still going, the window says so and
    // asks nothing; the log stays as it was.
    void noRunToUndo_data() {
        QTest::addColumn<bool>("runGoingOn");
        QTest::addColumn<QString>("said");
        QTest::newRow("nothing to undo") << false << QStringLiteral("没有可以撤销的同步。");
        QTest::newRow("a run still going")
            << true << QStringLiteral("上次同步还在进行或正在被撤销，现在不能撤销。");
    }

    void noRunToUndo() {
        QFETCH(bool, runGoingOn);
        QFETCH(QString, said);
        FreshJournals();
        std::optional<mirvex::RunJournal> going;
        if (runGoingOn)
            going.emplace(0, mirvex::journal::RunFolders{"/a/", "/b/"});
        TFrmMain window;
        QStringList warnings;
        window.WarningBox = [&](const QString& text, const QString& caption) {
            warnings << caption << text;
        };
        int asked = 0;
        window.ConfirmUndo = [&](const QString&) { return ++asked > 0; };
        const QString pane = PaneText(window);
        window.MnuUndo->trigger();
        QCOMPARE(warnings, (QStringList{QStringLiteral("撤销上次同步"), said}));
        QCOMPARE(asked, 0);
        QCOMPARE(PaneText(window), pane);
        QCOMPARE(window.StatusPanel2->text(), QStringLiteral("空闲"));
    }

    // 预览 runs the options as `mirvex-cli -n` does: the same log, from the
    // run's start line to its closing line, and nothing changed: no file
    // copied, no folder made, no stale temporary file cleared, and no
    // journal at any moment. Neither it nor undo is offered meanwhile, and
    // the next run is a real one.
    void previewChangesNothing() {
        const QString journals = FreshJournals();
        const QString side1 = Fresh(QStringLiteral("pre1"));
        const QString side2 = Fresh(QStringLiteral("pre2"));
        MakeTree(side1, side2);
        WriteFile(side1 + QStringLiteral(".new.txt.mirvex-0123456789abcdef"), 4);
        const QStringList before = TreeListing(side1) + TreeListing(side2);
        ProbeWindow window;
        window.show();
        window.EditDir1->setText(side1);
        window.EditDir2->setText(side2);
        bool journalSeen = false;
        bool offered = false;
        window.onYield = [&](int) {
            journalSeen |= QFile::exists(journals);
            offered |= window.MnuPreview->isEnabled() || window.MnuUndo->isEnabled() ||
                       window.BtnRun->isEnabled();
        };
        window.MnuPreview->trigger();
        const QString pane = PaneText(window);
        QVERIFY(window.yields > 5);
        QVERIFY(!journalSeen);
        QVERIFY(!offered);
        QVERIFY(window.MnuPreview->isEnabled() && window.MnuUndo->isEnabled());
        QCOMPARE(TreeListing(side1) + TreeListing(side2), before);
        QVERIFY(!QFile::exists(journals));
        QVERIFY2(pane.startsWith(StartLine()) && pane.endsWith(ClosingLine()), qPrintable(pane));

        QProcess cli;
        cli.start(QStringLiteral(MIRVEX_CLI_PATH), {QStringLiteral("-n"), side1, side2});
        QVERIFY(cli.waitForFinished(30000));
        QCOMPARE(cli.exitCode(), 0);
        QCOMPARE(pane, QString::fromUtf8(cli.readAllStandardOutput()));

        window.onYield = nullptr;
        QTest::mouseClick(window.BtnRun, Qt::LeftButton);
        QVERIFY(TreeListing(side2).contains(QStringLiteral("sub/deeper/f.txt:3")));
        QCOMPARE(Journals(journals).size(), 1);
    }

    // Run clicked after Stop during a preview waits for the preview to end,
    // then runs for real.
    void runQueuedBehindAPreviewIsReal() {
        FreshJournals();
        const QString side1 = Fresh(QStringLiteral("queue1"));
        const QString side2 = Fresh(QStringLiteral("queue2"));
        MakeTree(side1, side2);
        ProbeWindow window;
        window.show();
        window.EditDir1->setText(side1);
        window.EditDir2->setText(side2);
        window.onYield = [&](int yield) {
            if (yield == 3) {
                PostClick(window.BtnStop);
                PostClick(window.BtnRun);
            }
        };
        window.MnuPreview->trigger();
        QCOMPARE(window.runsStarted, 2);
        QVERIFY(TreeListing(side2).contains(QStringLiteral("sub/deeper/f.txt:3")));
        QVERIFY(TreeListing(side2).contains(QStringLiteral("x.txt:5")));
    }
};

int main(int argc, char** argv) {
    UseTemporaryHome();
    // Dates in the expected texts are UTC.
    qputenv("TZ", "UTC");
    ::tzset();
    MirvexApplication application(argc, argv);
    application.SetTitle(ApplicationTitle());
    RecordErrorBoxes(application);
    UndoPreviewTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "undo_preview_test.moc"

// The status bar during and after runs: "运行中" and live counts while a run
// goes on, at most ten showings a second; "就绪" (or "已停止" after Stop) and
// the run's totals after it, until the next run or Clear; a refused run
// changes nothing; the counts' text always fits its panel.

#include "UMain.h"
#include "run_counts.h"
#include "ui_test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

using namespace uitest;

namespace {

struct Showing {
    qint64 atNs;
    QString text;
};

} // namespace

class StatusBarTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir temp_;
    QString Folder(const QString& relative) const {
        QDir(temp_.filePath(relative)).removeRecursively();
        QDir().mkpath(temp_.filePath(relative));
        return temp_.filePath(relative) + u'/';
    }

    // Side 1: x.txt, y.txt and sub/z; side 2: a folder named x.txt, which
    // no copy can replace. A one-way run compares 3 pairs, copies y.txt and
    // sub/z, and fails to copy x.txt.
    std::pair<QString, QString> KnownTree() const {
        const QString side1 = Folder(QStringLiteral("known1"));
        const QString side2 = Folder(QStringLiteral("known2"));
        WriteFile(side1 + QStringLiteral("x.txt"), 6);
        WriteFile(side1 + QStringLiteral("y.txt"), 2);
        WriteFile(side1 + QStringLiteral("sub/z"), 3);
        QDir().mkpath(side2 + QStringLiteral("x.txt"));
        return {side1, side2};
    }

private slots:
    void init() { ShownBoxes().clear(); }
    void cleanup() { QVERIFY(ShownBoxes().empty()); }

    // Counts are exact, never rounded; once one of them has five digits,
    // all three are grouped by commas. The gaps go when the text does not
    // fit the width with them.
    void countsText_data() {
        QTest::addColumn<qint64>("compared");
        QTest::addColumn<qint64>("copied");
        QTest::addColumn<qint64>("failed");
        QTest::addColumn<QString>("widthOf"); // the text whose width is given...
        QTest::addColumn<int>("less");        // ...less this many pixels
        QTest::addColumn<QString>("text");
        const QString grouped = QStringLiteral("比较52,318 复制1,204 失败0");
        const QString atTenThousand = QStringLiteral("比较10,000 复制9,999 失败0");
        const QString sevenDigits = QStringLiteral("比较1,234,567 复制7,654,321 失败1,000,000");
        const QString packed = QStringLiteral("比较159,999复制15,999失败7");
        QTest::newRow("grouped from five digits")
            << 52318LL << 1204LL << 0LL << grouped << 0 << grouped;
        QTest::newRow("ten thousand and just under")
            << 10000LL << 9999LL << 0LL << atTenThousand << 0 << atTenThousand;
        QTest::newRow("seven digits")
            << 1234567LL << 7654321LL << 1000000LL << sevenDigits << 0 << sevenDigits;
        QTest::newRow("without gaps, never rounded")
            << 159999LL << 15999LL << 7LL << QStringLiteral("比较159,999 复制15,999 失败7") << 1
            << packed;
        QTest::newRow("without gaps, exactly their width")
            << 159999LL << 15999LL << 7LL << packed << 0 << packed;
    }

    void countsText() {
        QFETCH(qint64, compared);
        QFETCH(qint64, copied);
        QFETCH(qint64, failed);
        QFETCH(QString, widthOf);
        QFETCH(int, less);
        QFETCH(QString, text);
        TFrmMain window;
        const QFontMetrics metrics = window.StatusPanel2->fontMetrics();
        const int width = metrics.horizontalAdvance(widthOf) - less;
        QCOMPARE(RunCountsText({compared, copied, failed}, metrics, width), text);
    }

    // Under ten thousand the counts stay as they are, four digits too.
    void countsUnderTenThousandUngrouped() {
        TFrmMain window;
        QCOMPARE(RunCountsText({9999, 1204, 0}, window.StatusPanel2->fontMetrics(), 1000),
                 QStringLiteral("比较9999 复制1204 失败0"));
    }

    // When not even the text without gaps fits, it is cut short at the end.
    void countsTextCutWhenNothingFits() {
        TFrmMain window;
        const QFontMetrics metrics = window.StatusPanel2->fontMetrics();
        const int width =
            metrics.horizontalAdvance(QStringLiteral("比较159,999复制15,999失败7")) - 1;
        const QString text = RunCountsText({159999, 15999, 7}, metrics, width);
        QVERIFY2(text.startsWith(QStringLiteral("比较159,999复制")), qPrintable(text));
        QVERIFY(text.endsWith(QChar(0x2026)));
        QVERIFY(metrics.horizontalAdvance(text) <= width);
    }

    // Three seven-digit counts fit the panel whole, gaps included.
    void sevenDigitCountsFitThePanel() {
        TFrmMain window;
        window.show();
        const QLabel* panel = window.StatusPanel2;
        // The label's text starts half an 'x' inside its frame.
        const int room =
            panel->contentsRect().width() - panel->fontMetrics().horizontalAdvance(u'x') / 2;
        const QString widest = QStringLiteral("比较9,999,999 复制9,999,999 失败9,999,999");
        QCOMPARE(RunCountsText({9999999, 9999999, 9999999}, panel->fontMetrics(), room), widest);
    }

    // A run over a known tree: "运行中" while it goes on, then "就绪" and its
    // totals, which stay until Clear. Clear during a run leaves the counts
    // alone; the next run counts afresh.
    void totalsAfterRun() {
        const auto [side1, side2] = KnownTree();
        ProbeWindow window;
        window.show();
        window.EditDir1->setText(side1);
        window.EditDir2->setText(side2);
        window.ChkBoxAuto2->setChecked(false);
        QCOMPARE(window.StatusPanel1->text(), QStringLiteral("就绪"));
        QCOMPARE(window.StatusPanel2->text(), QStringLiteral("空闲"));
        QString stateDuringRun;
        window.onYield = [&](int yield) {
            if (yield == 1)
                stateDuringRun = window.StatusPanel1->text();
        };
        QElapsedTimer sinceShown;
        connect(&StatusOf(window), &RunStatus::CountsShown, this, [&] { sinceShown.start(); });
        QTest::mouseClick(window.BtnRun, Qt::LeftButton);
        QCOMPARE(stateDuringRun, QStringLiteral("运行中"));
        QCOMPARE(window.StatusPanel1->text(), QStringLiteral("就绪"));
        QCOMPARE(window.StatusPanel2->text(), QStringLiteral("比较3 复制2 失败1"));
        QCOMPARE(window.StatusPanel2->toolTip(),
                 QStringLiteral("已比较 3 对文件，已复制 2 个文件，1 个步骤未能完成"));
        QVERIFY(PaneText(window).contains(QStringLiteral("文件同步失败！")));

        // The totals stay when nothing happens, past the time a showing of
        // live counts could have been due, and go with Clear.
        QVERIFY(
            QTest::qWaitFor([&] { return sinceShown.hasExpired(RunStatus::kMinimumIntervalMs); }));
        QCOMPARE(window.StatusPanel2->text(), QStringLiteral("比较3 复制2 失败1"));
        QTest::mouseClick(window.BtnClear, Qt::LeftButton);
        QCOMPARE(window.StatusPanel2->text(), QStringLiteral("空闲"));
        QVERIFY(window.StatusPanel2->toolTip().isEmpty());

        // The next run: y.txt and sub/z are now equal; Clear during it does
        // not touch its state or its counts.
        QString stateAfterClear, countsAfterClear;
        window.yields = 0; // counted afresh for this run
        window.onYield = [&](int yield) {
            if (yield != 3)
                return;
            PostClick(window.BtnClear);
            // Handled at the same yield, right after the click.
            QMetaObject::invokeMethod(
                &window,
                [&] {
                    stateAfterClear = window.StatusPanel1->text();
                    countsAfterClear = window.StatusPanel2->text();
                },
                Qt::QueuedConnection);
        };
        QTest::mouseClick(window.BtnRun, Qt::LeftButton);
        QCOMPARE(stateAfterClear, QStringLiteral("运行中"));
        QVERIFY(countsAfterClear.startsWith(QStringLiteral("比较")));
        QCOMPARE(window.StatusPanel1->text(), QStringLiteral("就绪"));
        QCOMPARE(window.StatusPanel2->text(), QStringLiteral("比较3 复制0 失败1"));
    }

    // Stop ends a walk with "已停止" and the totals so far, which a refused
    // run leaves as they are; Clear brings back "就绪", and the next run
    // shows "运行中" and then "就绪".
    void stoppedUntilClearOrNextRun() {
        const QString side1 = Folder(QStringLiteral("stop1"));
        const QString side2 = Folder(QStringLiteral("stop2"));
        WriteFile(side1 + QStringLiteral("a.txt"), 1);
        WriteFile(side1 + QStringLiteral("b.txt"), 2);
        WriteFile(side1 + QStringLiteral("c.txt"), 3);
        ProbeWindow window;
        window.show();
        window.EditDir1->setText(side1);
        window.EditDir2->setText(side2);
        window.onYield = [&](int yield) {
            if (yield == 3) // after a.txt
                PostClick(window.BtnStop);
        };
        QTest::mouseClick(window.BtnRun, Qt::LeftButton);
        QVERIFY(PaneText(window).endsWith(StoppedLine() + ClosingLine()));
        QCOMPARE(window.StatusPanel1->text(), QStringLiteral("已停止"));
        QCOMPARE(window.StatusPanel2->text(), QStringLiteral("比较1 复制1 失败0"));
        QVERIFY(window.StatusPanel1->fontMetrics().horizontalAdvance(window.StatusPanel1->text()) <=
                window.StatusPanel1->contentsRect().width());

        // A mistyped path: the run is refused, and the bar still tells of
        // the stopped one.
        window.EditDir1->setText(side1 + QStringLiteral("x"));
        QTest::mouseClick(window.BtnRun, Qt::LeftButton);
        QCOMPARE(ShownBoxes().size(), size_t(1));
        ShownBoxes().clear();
        QCOMPARE(window.StatusPanel1->text(), QStringLiteral("已停止"));
        QCOMPARE(window.StatusPanel2->text(), QStringLiteral("比较1 复制1 失败0"));

        QTest::mouseClick(window.BtnClear, Qt::LeftButton);
        QCOMPARE(window.StatusPanel1->text(), QStringLiteral("就绪"));
        QCOMPARE(window.StatusPanel2->text(), QStringLiteral("空闲"));

        window.EditDir1->setText(side1);
        QString stateDuringRun;
        window.onYield = [&](int) { stateDuringRun = window.StatusPanel1->text(); };
        QTest::mouseClick(window.BtnRun, Qt::LeftButton);
        QCOMPARE(stateDuringRun, QStringLiteral("运行中"));
        QCOMPARE(window.StatusPanel1->text(), QStringLiteral("就绪"));
        QVERIFY(!PaneText(window).contains(StoppedLine()));
    }

    // A file-pair run, which never yields, still ends with its totals.
    void totalsAfterFileRun() {
        const QString folder = Folder(QStringLiteral("pair"));
        WriteFile(folder + QStringLiteral("1.txt"), 4);
        WriteFile(folder + QStringLiteral("2.txt"), 1);
        TFrmMain window;
        window.show();
        window.RdFileCountItem0->setChecked(true);
        window.EditDir1->setText(folder + QStringLiteral("1.txt"));
        window.EditDir2->setText(folder + QStringLiteral("2.txt"));
        QTest::mouseClick(window.BtnRun, Qt::LeftButton);
        QCOMPARE(window.StatusPanel1->text(), QStringLiteral("就绪"));
        QCOMPARE(window.StatusPanel2->text(), QStringLiteral("比较1 复制1 失败0"));
    }

    // The counts of a run of a hundred thousand files show exactly in the
    // panel, as in the tool tip.
    void largeCountsFitThePanel() {
        const QString folder = Folder(QStringLiteral("large"));
        class CountingWindow : public TFrmMain {
        public:
            void SetRunEnabled(bool enabled) override {
                TFrmMain::SetRunEnabled(enabled);
                if (enabled)
                    return;
                // The run has begun: as if it had got this far before its
                // pair.
                for (int i = 0; i < 100000; ++i) {
                    PairCompared();
                    CopyFinished(true);
                }
                for (int i = 0; i < 5; ++i)
                    StepFailed();
            }
        } window;
        window.show();
        window.RdFileCountItem0->setChecked(true);
        window.ChkBoxAutoA->setChecked(false);
        window.EditDir1->setText(folder + QStringLiteral("none1"));
        window.EditDir2->setText(folder + QStringLiteral("none2"));
        QTest::mouseClick(window.BtnRun, Qt::LeftButton);
        const QString text = window.StatusPanel2->text();
        QCOMPARE(text, QStringLiteral("比较100,001 复制100,000 失败5"));
        QVERIFY(window.StatusPanel2->fontMetrics().horizontalAdvance(text) <=
                window.StatusPanel2->contentsRect().width());
        QCOMPARE(window.StatusPanel2->toolTip(),
                 QStringLiteral("已比较 100001 对文件，已复制 100000 个文件，5 个步骤未能完成"));
    }

    // During a walk the counts show as they grow, never twice within a
    // tenth of a second; the totals show as soon as the run ends.
    void liveCountsAtMostTenTimesASecond() {
        const QString side1 = Folder(QStringLiteral("live1"));
        const QString side2 = Folder(QStringLiteral("live2"));
        const int files = 15;
        for (int i = 0; i < files; ++i)
            WriteFile(side1 + QStringLiteral("f%1").arg(i), 1);
        ProbeWindow window;
        window.show();
        window.EditDir1->setText(side1);
        window.EditDir2->setText(side2);
        window.ChkBoxAuto2->setChecked(false);
        window.ChkBoxAutoA->setChecked(false);
        QElapsedTimer clock;
        clock.start();
        QList<Showing> shown;
        connect(&StatusOf(window), &RunStatus::CountsShown, this, [&](const QString& text) {
            shown.append({clock.nsecsElapsed(), text});
        });
        // At every yield the walk waits until the count so far shows: as
        // slowly as the showings allow, so that each one waits its turn.
        QStringList seenAtYields;
        int neverShown = 0;
        window.onYield = [&](int) {
            const QString now = QStringLiteral("比较%1 复制0 失败0").arg(window.pairsCompared);
            if (!QTest::qWaitFor([&] { return window.StatusPanel2->text() == now; }))
                ++neverShown;
            seenAtYields << window.StatusPanel2->text();
        };
        QTest::mouseClick(window.BtnRun, Qt::LeftButton);

        QCOMPARE(neverShown, 0);
        QVERIFY(shown.size() >= 2);
        QCOMPARE(shown.first().text, QStringLiteral("比较0 复制0 失败0"));
        QCOMPARE(shown.last().text, QStringLiteral("比较15 复制0 失败0"));
        QCOMPARE(window.StatusPanel2->text(), shown.last().text);
        // The walk took over a second: the counts showed live, several times.
        QVERIFY2(shown.size() >= 6, qPrintable(QString::number(shown.size())));
        const bool sawPartCount =
            std::any_of(seenAtYields.begin(), seenAtYields.end(), [&](const QString& text) {
                return text != shown.first().text && text != shown.last().text;
            });
        QVERIFY(sawPartCount);
        for (qsizetype i = 1; i + 1 < shown.size(); ++i) {
            const qint64 gapMs = (shown[i].atNs - shown[i - 1].atNs) / 1000000;
            QVERIFY2(gapMs >= 99,
                     qPrintable(QStringLiteral("%1 ms before %2").arg(gapMs).arg(shown[i].text)));
        }
    }
};

int main(int argc, char** argv) {
    UseTemporaryHome();
    MirvexApplication application(argc, argv);
    application.SetTitle(ApplicationTitle());
    RecordErrorBoxes(application);
    StatusBarTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "status_bar_test.moc"

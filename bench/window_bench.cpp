// Drives the real main window, offscreen, for the window benchmark
// (window_bench.sh).
//
//   window_bench run PATH1 PATH2 LOGFILE
//       one folder run with the window's defaults, clicked on the Run
//       button; the pane's text is written to LOGFILE afterwards.
//   window_bench append LINES
//       appends LINES one-line blocks to the results pane as a run does,
//       then measures yields with the pane that full.
//
// Prints its figures as "name value" lines.

#include "UMain.h"
#include "mirvex_application.h"
#include "run_log.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

// Resident memory of this process now, in KiB.
long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

// The window, timing every yield of a run.
class TimedWindow : public TFrmMain {
public:
    long yields = 0;
    qint64 longestYieldNs = 0;
    qint64 totalYieldNs = 0;

    void Yield() override {
        QElapsedTimer timer;
        timer.start();
        TFrmMain::Yield();
        const qint64 spent = timer.nsecsElapsed();
        ++yields;
        totalYieldNs += spent;
        longestYieldNs = std::max(longestYieldNs, spent);
    }
};

int Run(TimedWindow& window, const QString& path1, const QString& path2, const QString& logFile) {
    window.EditDir1->setText(path1);
    window.EditDir2->setText(path2);
    QElapsedTimer timer;
    timer.start();
    QTest::mouseClick(window.BtnRun, Qt::LeftButton);
    const double seconds = timer.nsecsElapsed() / 1e9;
    const std::string text = window.Memo->Utf8Text();
    QFile out(logFile);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    out.write(text.data(), static_cast<qint64>(text.size()));
    std::printf("run_seconds %.3f\n", seconds);
    std::printf("yields %ld\n", window.yields);
    std::printf("yield_mean_us %.1f\n",
                window.yields ? window.totalYieldNs / 1e3 / double(window.yields) : 0.0);
    std::printf("yield_longest_ms %.2f\n", window.longestYieldNs / 1e6);
    std::printf("pane_lines %lld\n", static_cast<long long>(window.Memo->LineCount() - 1));
    std::printf("pane_held_mib %.1f\n", window.Memo->HeldBytes() / 1048576.0);
    std::printf("rss_kib %ld\n", ResidentKiB());
    return 0;
}

int Append(TimedWindow& window, long lines) {
    window.Memo->ClearLog();
    QCoreApplication::processEvents();
    const long before = ResidentKiB();
    QElapsedTimer timer;
    timer.start();
    for (long i = 0; i < lines; ++i)
        mirvex::AppendBlock(window.Log(), "找到文件名:file_" + std::to_string(i) + ".txt");
    // Into the document, and shown.
    window.Memo->Flush();
    QCoreApplication::processEvents();
    const double seconds = timer.nsecsElapsed() / 1e9;
    const long after = ResidentKiB();

    // A walk's pace with the pane that full: one block, then one yield.
    window.yields = 0;
    window.longestYieldNs = 0;
    window.totalYieldNs = 0;
    QElapsedTimer tail;
    tail.start();
    for (int i = 0; i < 10000; ++i) {
        mirvex::AppendBlock(window.Log(), "找到文件名:tail_" + std::to_string(i) + ".txt\n");
        window.Yield();
    }
    const double tailSeconds = tail.nsecsElapsed() / 1e9;

    std::printf("append_lines %ld\n", lines);
    std::printf("append_seconds %.3f\n", seconds);
    std::printf("append_us_per_line %.2f\n", seconds * 1e6 / double(lines));
    std::printf("pane_rss_growth_mib %.1f\n", (after - before) / 1024.0);
    std::printf("rss_mib %.1f\n", after / 1024.0);
    std::printf("full_pane_block_and_yield_us %.1f\n", tailSeconds * 1e6 / 10000.0);
    std::printf("full_pane_yield_longest_ms %.2f\n", window.longestYieldNs / 1e6);
    std::printf("pane_lines %lld\n", static_cast<long long>(window.Memo->LineCount() - 1));
    std::printf("pane_held_mib %.1f\n", window.Memo->HeldBytes() / 1048576.0);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    MirvexApplication application(argc, argv);
    application.SetTitle(ApplicationTitle());
    const QStringList args = QCoreApplication::arguments();
    TimedWindow window;
    window.show();
    QCoreApplication::processEvents();
    if (args.size() == 5 && args[1] == QStringLiteral("run"))
        return Run(window, args[2], args[3], args[4]);
    if (args.size() == 3 && args[1] == QStringLiteral("append"))
        return Append(window, args[2].toLong());
    std::fprintf(stderr, "usage: window_bench run PATH1 PATH2 LOGFILE | append LINES\n");
    return 2;
}

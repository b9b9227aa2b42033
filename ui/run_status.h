#pragma once

#include "run_counts.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QLabel;

// The status bar's account of the runs: the state panel reads "运行中"
// while a run is on, "已停止" after a run that Stop ended (until the next
// run or until the log is cleared) and "就绪" otherwise; the counts panel
// reads "空闲" until the first run, then the run's counts, live while it
// goes on (at most ten times a second, so a fast walk does not spend its
// time repainting), and its totals after it, until the next run or until
// the log is cleared.
// When the program is ending during a run, one text across the whole bar
// says so.
class RunStatus : public QObject {
    Q_OBJECT

public:
    // `state`, `counts` and `authorship` are the bar's three panels;
    // `message` the text across the whole bar, shown in their place.
    RunStatus(QLabel* state, QLabel* counts, QLabel* authorship, QLabel* message,
              QObject* parent = nullptr);

    void RunStarted();
    void PairCompared();
    void CopyFinished(bool tookPlace);
    void StepFailed();
    // `stopped` when Stop ended the run. Nothing changes unless a run was
    // started: a run refused before it began leaves the bar as it was.
    void RunEnded(bool stopped);
    // The log was cleared: the totals of a finished run go with it, and so
    // does the word that Stop ended it.
    void LogCleared();
    // The program ends as soon as the run returns.
    void Stopping();

    // The shortest time between two showings of the live counts.
    static constexpr int kMinimumIntervalMs = 100;

signals:
    // The counts panel has just been given `text`.
    void CountsShown(const QString& text);

private:
    void CountsChanged();
    void ShowCounts();

    QLabel* state_;
    QLabel* countsPanel_;
    QLabel* authorship_;
    QLabel* message_;
    RunCounts counts_;
    bool running_ = false;
    QElapsedTimer shownAt_;
    QTimer showLater_;
};

// The status bar's texts at rest.
QString ReadyText();
QString StoppedText();
QString IdleText();

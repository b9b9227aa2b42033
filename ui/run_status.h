#pragma once

#include "run_account.h"
#include "run_counts.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

class QLabel;

// The status bar's panels, showing what the window's controller says of the
// runs (run_account.h): the state panel's word, the counts made to fit their
// panel with the exact counts in its tool tip, and one text across the whole
// bar in place of the panels. It also keeps the timer by which the live
// counts are shown late rather than too often.
class RunStatus : public QObject {
    Q_OBJECT

public:
    // `state`, `counts` and `authorship` are the bar's three panels;
    // `message` the text across the whole bar, shown in their place.
    // `showDue` is called when a late showing of the counts is due.
    RunStatus(QLabel* state, QLabel* counts, QLabel* authorship, QLabel* message,
              std::function<void()> showDue, QObject* parent = nullptr);

    void ShowState(const QString& word);
    void ShowCounts(const RunCounts& counts);
    void ShowAtRest(const QString& word);
    void ShowMessage(const QString& text);
    void ShowLater(std::chrono::milliseconds delay);
    void CancelLater();

    // The shortest time between two showings of the live counts.
    static constexpr int kMinimumIntervalMs =
        static_cast<int>(mirvex::frontend::RunAccount::kMinimumInterval.count());

signals:
    // The counts panel has just been given `text`.
    void CountsShown(const QString& text);

private:
    QLabel* state_;
    QLabel* countsPanel_;
    QLabel* authorship_;
    QLabel* message_;
    QTimer showLater_;
};

// The status bar's texts at rest.
QString ReadyText();
QString StoppedText();
QString IdleText();

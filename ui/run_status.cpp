#include "run_status.h"

#include <QLabel>

namespace {

// The width a label gives its text: its width less its frame, margins and
// indent. Panels have a fixed width, known before the bar is laid out.
int TextRoom(const QLabel& label) {
    const int frame = label.frameWidth();
    int indent = label.indent();
    if (indent < 0) // Qt's default: half an 'x' inside a frame
        indent = frame > 0 ? label.fontMetrics().horizontalAdvance(u'x') / 2 : 0;
    return label.maximumWidth() - 2 * frame - 2 * label.margin() - indent;
}

} // namespace

QString ReadyText() {
    return QStringLiteral("就绪");
}

QString StoppedText() {
    return QStringLiteral("已停止");
}

QString IdleText() {
    return QStringLiteral("空闲");
}

RunStatus::RunStatus(QLabel* state, QLabel* counts, QLabel* authorship, QLabel* message,
                     QObject* parent)
    : QObject(parent), state_(state), countsPanel_(counts), authorship_(authorship),
      message_(message) {
    showLater_.setSingleShot(true);
    // A coarse timer may fire early, which would show the counts sooner
    // than the interval allows.
    showLater_.setTimerType(Qt::PreciseTimer);
    connect(&showLater_, &QTimer::timeout, this, &RunStatus::ShowCounts);
    message_->hide();
}

void RunStatus::RunStarted() {
    running_ = true;
    counts_ = {};
    state_->setText(QStringLiteral("运行中"));
    ShowCounts();
}

void RunStatus::PairCompared() {
    ++counts_.compared;
    CountsChanged();
}

void RunStatus::CopyFinished(bool tookPlace) {
    ++(tookPlace ? counts_.copied : counts_.failed);
    CountsChanged();
}

void RunStatus::StepFailed() {
    ++counts_.failed;
    CountsChanged();
}

void RunStatus::RunEnded(bool stopped) {
    if (!running_)
        return;
    running_ = false;
    showLater_.stop();
    state_->setText(stopped ? StoppedText() : ReadyText());
    ShowCounts();
}

void RunStatus::LogCleared() {
    if (running_)
        return;
    state_->setText(ReadyText());
    countsPanel_->setText(IdleText());
    countsPanel_->setToolTip(QString());
}

void RunStatus::Stopping() {
    for (QLabel* panel : {state_, countsPanel_, authorship_})
        panel->hide();
    message_->setText(QStringLiteral("正在停止……"));
    message_->show();
}

void RunStatus::CountsChanged() {
    if (showLater_.isActive())
        return;
    const qint64 since = shownAt_.isValid() ? shownAt_.elapsed() : kMinimumIntervalMs;
    if (since >= kMinimumIntervalMs)
        ShowCounts();
    else
        showLater_.start(static_cast<int>(kMinimumIntervalMs - since));
}

void RunStatus::ShowCounts() {
    countsPanel_->setText(
        RunCountsText(counts_, countsPanel_->fontMetrics(), TextRoom(*countsPanel_)));
    countsPanel_->setToolTip(RunCountsSentence(counts_));
    shownAt_.start();
    emit CountsShown(countsPanel_->text());
}

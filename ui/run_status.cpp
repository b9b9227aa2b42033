#include "run_status.h"

#include "status_counts.h"

#include <QLabel>

#include <utility>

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
    return QString::fromStdString(mirvex::frontend::ReadyText());
}

QString StoppedText() {
    return QString::fromStdString(mirvex::frontend::StoppedText());
}

QString IdleText() {
    return QString::fromStdString(mirvex::frontend::IdleText());
}

RunStatus::RunStatus(QLabel* state, QLabel* counts, QLabel* authorship, QLabel* message,
                     std::function<void()> showDue, QObject* parent)
    : QObject(parent), state_(state), countsPanel_(counts), authorship_(authorship),
      message_(message) {
    showLater_.setSingleShot(true);
    // A coarse timer may fire early, which would show the counts sooner
    // than the interval allows.
    showLater_.setTimerType(Qt::PreciseTimer);
    connect(&showLater_, &QTimer::timeout, this, std::move(showDue));
    message_->hide();
}

void RunStatus::ShowState(const QString& word) {
    state_->setText(word);
}

void RunStatus::ShowCounts(const RunCounts& counts) {
    countsPanel_->setText(
        RunCountsText(counts, countsPanel_->fontMetrics(), TextRoom(*countsPanel_)));
    countsPanel_->setToolTip(::RunCountsSentence(counts));
    emit CountsShown(countsPanel_->text());
}

void RunStatus::ShowAtRest(const QString& word) {
    countsPanel_->setText(word);
    countsPanel_->setToolTip(QString());
}

void RunStatus::ShowMessage(const QString& text) {
    for (QLabel* panel : {state_, countsPanel_, authorship_})
        panel->hide();
    message_->setText(text);
    message_->show();
}

void RunStatus::ShowLater(std::chrono::milliseconds delay) {
    showLater_.start(delay);
}

void RunStatus::CancelLater() {
    showLater_.stop();
}

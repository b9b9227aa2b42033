#include "log_pane.h"

#include <QEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// How long appended text may wait before it shows: short enough to look
// immediate, long enough to gather a walk's lines into few insertions.
constexpr int kFlushIntervalMs = 50;

// The text document pays dearly for every paragraph it holds, so appended
// lines are grouped into paragraphs of up to this many lines, joined by
// line separators. They show, wrap, select and read back (as '\n') exactly
// like separate paragraphs; only the document's bookkeeping is lighter.
constexpr int kLinesPerParagraph = 16;

constexpr QChar kLineSeparator(QChar::LineSeparator);

// Events through which the user reads or changes the text.
bool IsUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::Drop:
    case QEvent::ShortcutOverride:
        return true;
    default:
        return false;
    }
}

} // namespace

LogPane::LogPane(QWidget* parent) : QPlainTextEdit(parent) {
    // A log of a million lines would otherwise keep a million undo steps.
    document()->setUndoRedoEnabled(false);
    // The selection shows only while the pane has the focus.
    QPalette colours = palette();
    colours.setColor(QPalette::Inactive, QPalette::Highlight,
                     colours.color(QPalette::Inactive, QPalette::Base));
    colours.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     colours.color(QPalette::Inactive, QPalette::Text));
    setPalette(colours);

    flushTimer_.setSingleShot(true);
    flushTimer_.setInterval(kFlushIntervalMs);
    connect(&flushTimer_, &QTimer::timeout, this, &LogPane::Flush);
}

bool LogPane::AtLineStart() const {
    if (!pending_.empty())
        return pending_.back() == '\n';
    // The text is empty or ends in a line break exactly when the last
    // paragraph is empty or ends in a line separator.
    const QString last = document()->lastBlock().text();
    return last.isEmpty() || last.back() == kLineSeparator;
}

void LogPane::AppendText(const std::string& text) {
    if (text.empty())
        return;
    // Kept as it comes and decoded once a batch: one large conversion costs
    // far less than one for every line.
    pending_.append(text);
    if (!flushTimer_.isActive())
        flushTimer_.start();
}

void LogPane::ClearLog() {
    pending_.clear();
    flushTimer_.stop();
    clear();
}

void LogPane::Flush() {
    flushTimer_.stop();
    if (pending_.empty())
        return;
    QString text = QString::fromUtf8(pending_.data(), static_cast<qsizetype>(pending_.size()));
    pending_.clear();
    // Line breaks become line separators until the last paragraph holds
    // kLinesPerParagraph lines; the next one starts a new paragraph.
    auto lines = document()->lastBlock().text().count(kLineSeparator);
    for (QChar& c : text) {
        if (c != u'\n')
            continue;
        if (lines < kLinesPerParagraph - 1) {
            c = kLineSeparator;
            ++lines;
        } else {
            lines = 0;
        }
    }
    QScrollBar* bar = verticalScrollBar();
    const bool following = bar->value() == bar->maximum();
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    end.insertText(text);
    // A reader at the bottom keeps seeing the newest lines; one who has
    // scrolled up to read is left where they are.
    if (following)
        bar->setValue(bar->maximum());
}

QString LogPane::Text() {
    Flush();
    return toPlainText();
}

bool LogPane::event(QEvent* event) {
    if (IsUserInput(event->type()))
        Flush();
    return QPlainTextEdit::event(event);
}

bool LogPane::viewportEvent(QEvent* event) {
    if (IsUserInput(event->type()))
        Flush();
    return QPlainTextEdit::viewportEvent(event);
}

#include "log_pane.h"

#include "log_pane_accessible.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextCharFormat>

#include <algorithm>

namespace {

// How long appended text may wait before it shows: short enough to look
// immediate, long enough to gather a walk's lines into few repaints.
constexpr int kShowIntervalMs = 50;

// Events through which the user reads or changes the text or the view.
bool IsUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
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

LogPane::LogPane(QWidget* parent) : QAbstractScrollArea(parent) {
    // The selection shows only while the pane has the focus.
    QPalette colours = palette();
    colours.setColor(QPalette::Inactive, QPalette::Highlight,
                     colours.color(QPalette::Inactive, QPalette::Base));
    colours.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     colours.color(QPalette::Inactive, QPalette::Text));
    setPalette(colours);

    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAttribute(Qt::WA_KeyCompression);
    setInputMethodHints(Qt::ImhMultiLine);
    setAcceptDrops(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setSingleStep(1);
    layouts_.SetFont(font());
    LogPaneAccessible::Install();

    showTimer_.setSingleShot(true);
    showTimer_.setInterval(kShowIntervalMs);
    connect(&showTimer_, &QTimer::timeout, this, &LogPane::Flush);
}

bool LogPane::AtLineStart() const {
    return text_.Empty() || text_.EndsWithLineBreak();
}

void LogPane::AppendText(const std::string& text) {
    if (text.empty())
        return;
    const Offset end = text_.Size();
    const LineNumber lastLine = text_.LineCount() - 1;
    text_.Append(text);
    // A caret at the end stays at the end, as it would in a text document.
    if (appendedFrom_ < 0)
        appendedFrom_ = end;
    const auto grown = static_cast<Offset>(text.size());
    if (caret_ == end)
        caret_ += grown;
    if (anchor_ == end)
        anchor_ += grown;
    layouts_.ForgetFrom(lastLine);
    if (!showTimer_.isActive())
        showTimer_.start();
}

void LogPane::ClearLog() {
    showTimer_.stop();
    appendedFrom_ = -1;
    history_.Clear();
    NotifyAllRemoved();
    text_.Clear();
    caret_ = anchor_ = 0;
    ResetView();
    following_ = true;
    UpdateScrollRange();
    CaretMoved();
}

void LogPane::ClearByUser() {
    Flush();
    history_.Seal();
    Edit(0, text_.Size(), {}, false);
    history_.Seal();
    caret_ = anchor_ = 0;
    ResetView();
    following_ = true;
    UpdateScrollRange();
    CaretMoved();
}

void LogPane::ResetView() {
    layouts_.Clear();
    top_ = {};
}

void LogPane::Flush() {
    showTimer_.stop();
    NotifyAppended();
    UpdateScrollRange();
}

QString LogPane::Text() const {
    const std::string bytes = text_.ToString();
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

void LogPane::setPlainText(const QString& text) {
    showTimer_.stop();
    appendedFrom_ = -1;
    history_.Clear();
    NotifyAllRemoved();
    text_.Clear();
    text_.Append(text.toUtf8().toStdString());
    NotifyTextChanged(0, {}, {text_.ToString()});
    caret_ = anchor_ = 0;
    ResetView();
    following_ = false;
    UpdateScrollRange();
    CaretMoved();
}

bool LogPane::event(QEvent* event) {
    if (IsUserInput(event->type()) && showTimer_.isActive())
        Flush();
    if (event->type() == QEvent::ShortcutOverride) {
        // The editing keys are the pane's own, not the window's shortcuts.
        auto* key = static_cast<QKeyEvent*>(event);
        if (OverridesShortcut(key)) {
            key->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

bool LogPane::viewportEvent(QEvent* event) {
    if (IsUserInput(event->type()) && showTimer_.isActive())
        Flush();
    return QAbstractScrollArea::viewportEvent(event);
}

bool LogPane::focusNextPrevChild(bool next) {
    // Tab types a tab unless it is to move the focus on.
    if (!tabChangesFocus_)
        return false;
    return QAbstractScrollArea::focusNextPrevChild(next);
}

void LogPane::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QRectF exposed = event->rect();
    const qreal height = viewport()->height();
    // The selection's colours follow the focus, not the window's activation.
    const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
    QTextCharFormat selected;
    selected.setBackground(palette().brush(group, QPalette::Highlight));
    selected.setForeground(palette().brush(group, QPalette::HighlightedText));
    painter.setPen(palette().color(QPalette::Text));

    const Offset selectionStart = std::min(caret_, anchor_);
    const Offset selectionEnd = std::max(caret_, anchor_);
    const LineNumber caretLine = caretShown_ ? text_.LineOf(caret_) : -1;
    qreal y = TopMargin() - Layout(top_.line).RowTop(top_.row);
    LineNumber line = top_.line;
    for (; line < text_.LineCount() && y < height; ++line) {
        const LineLayouts::Line& laid = Layout(line);
        if (y + laid.height >= exposed.top() && y <= exposed.bottom()) {
            QList<QTextLayout::FormatRange> selections;
            const Offset start = text_.LineStart(line);
            const Offset end = text_.LineEnd(line);
            const bool hasBreak = line + 1 < text_.LineCount();
            if (selectionStart < end + (hasBreak ? 1 : 0) && selectionEnd > start) {
                // A selected line break shows as a little selected space
                // after the line, as in any plain-text editor.
                const int from = laid.ToLayout(laid.text.PositionAt(
                    static_cast<int>(std::max(selectionStart, start) - start)));
                const int to = selectionEnd > end ? laid.ToLayout(laid.text.Length()) + 1
                                                  : laid.ToLayout(laid.text.PositionAt(
                                                        static_cast<int>(selectionEnd - start)));
                if (to > from)
                    selections.append({from, to - from, selected});
            }
            laid.layout.draw(&painter, QPointF(0, y), selections, exposed);
            if (line == caretLine) {
                const int at =
                    laid.preeditAt >= 0
                        ? laid.preeditAt + preeditCaret_
                        : laid.ToLayout(laid.text.PositionAt(static_cast<int>(caret_ - start)));
                laid.layout.drawCursor(&painter, QPointF(0, y), at, 1);
            }
        }
        y += laid.height;
    }
    layouts_.Trim(top_.line - 64, line + 64);
}

void LogPane::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollRange();
}

void LogPane::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    UpdateScrollRange();
}

void LogPane::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::ApplicationFontChange:
        layouts_.SetFont(font());
        UpdateScrollRange();
        updateMicroFocus();
        break;
    case QEvent::PaletteChange:
    case QEvent::ActivationChange:
    case QEvent::EnabledChange:
        viewport()->update();
        break;
    default:
        break;
    }
}

void LogPane::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    ShowCaret(true);
    viewport()->update();
}

void LogPane::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    autoScrollTimer_.stop();
    ShowCaret(false);
    viewport()->update();
}

void LogPane::ShowCaret(bool shown) {
    caretShown_ = shown && hasFocus();
    const int flashTime = QApplication::cursorFlashTime();
    if (caretShown_ && flashTime >= 2)
        blinkTimer_.start(flashTime / 2, this);
    else
        blinkTimer_.stop();
    viewport()->update(OffsetRect(caret_).toAlignedRect().adjusted(-2, 0, 2, 0));
}

void LogPane::timerEvent(QTimerEvent* event) {
    if (event->timerId() == blinkTimer_.timerId()) {
        caretShown_ = !caretShown_ && hasFocus();
        viewport()->update(OffsetRect(caret_).toAlignedRect().adjusted(-2, 0, 2, 0));
    } else if (event->timerId() == autoScrollTimer_.timerId()) {
        // Dragging past the top or the bottom scrolls on, a row at a time.
        ScrollRows(lastMousePoint_.y() < 0 ? -1 : 1);
        ExtendMouseSelection(lastMousePoint_);
    } else if (event->timerId() == tripleClickTimer_.timerId()) {
        tripleClickTimer_.stop();
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}

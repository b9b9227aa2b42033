#include "log_pane.h"

#include "log_pane_accessible.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QGlyphRun>
#include <QPaintEvent>
#include <QPainter>
#include <QRawFont>
#include <QScrollBar>
#include <QTextCharFormat>
#include <QTextLine>

#include <algorithm>

namespace {

// A selected part of a row, from `left` to `right` in the viewport.
struct SelectionSpan {
    qreal left;
    qreal right;
};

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

// Where the characters [from, to) of a layout show on one of its rows: the
// spans from left to right, joined where they touch. Mixed right-to-left
// text may give several. A selected line break adds `breakWidth` at the
// row's visual end.
QList<SelectionSpan> SelectionSpans(const QTextLine& row, int from, int to, qreal breakWidth,
                                    bool rightToLeft) {
    QList<SelectionSpan> spans;
    const int rowStart = row.textStart();
    const int rowEnd = rowStart + row.textLength();
    for (int at = std::max(from, rowStart); at < std::min(to, rowEnd); ++at) {
        const qreal leading = row.cursorToX(at, QTextLine::Leading);
        const qreal trailing = row.cursorToX(at, QTextLine::Trailing);
        // A mark on its base or the second half of a pair adds nothing.
        if (leading != trailing)
            spans.append({std::min(leading, trailing), std::max(leading, trailing)});
    }
    if (breakWidth > 0) {
        const QRectF natural = row.naturalTextRect();
        spans.append(rightToLeft ? SelectionSpan{natural.left() - breakWidth, natural.left()}
                                 : SelectionSpan{natural.right(), natural.right() + breakWidth});
    }
    std::sort(spans.begin(), spans.end(),
              [](const SelectionSpan& a, const SelectionSpan& b) { return a.left < b.left; });
    QList<SelectionSpan> joined;
    for (const SelectionSpan& span : spans) {
        if (!joined.isEmpty() && span.left <= joined.back().right + 0.01)
            joined.back().right = std::max(joined.back().right, span.right);
        else
            joined.append(span);
    }
    return joined;
}

// How far a row's glyphs reach up and down, in its layout's coordinates:
// an underscore may reach below the font's descent.
std::pair<qreal, qreal> InkExtent(const QTextLine& row) {
    qreal top = row.y();
    qreal bottom = row.y() + row.height();
    for (const QGlyphRun& run : row.glyphRuns()) {
        const QRawFont font = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i) {
            const QRectF ink = font.boundingRect(glyphs[i]).translated(positions[i]);
            if (!ink.isEmpty()) {
                top = std::min(top, ink.top());
                bottom = std::max(bottom, ink.bottom());
            }
        }
    }
    return {top, bottom};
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
    const QColor text = palette().color(QPalette::Text);
    const QColor selectedText = palette().color(group, QPalette::HighlightedText);
    const QBrush selectedBackground = palette().brush(group, QPalette::Highlight);
    const qreal lineBreakWidth = QFontMetricsF(font()).horizontalAdvance(u' ');

    // The lines on screen, with the selection's spans on each of their rows.
    struct ShownLine {
        const LineLayouts::Line* laid;
        qreal y;
        QList<QList<SelectionSpan>> rowSpans; // empty when nothing is selected
    };
    QList<ShownLine> shown;
    const LineNumber caretLine = caretShown_ ? text_.LineOf(caret_) : -1;
    const LineLayouts::Line* caretLaid = nullptr;
    qreal caretY = 0;
    const Offset selectionStart = std::min(caret_, anchor_);
    const Offset selectionEnd = std::max(caret_, anchor_);
    qreal y = TopMargin() - Layout(top_.line).RowTop(top_.row);
    LineNumber line = top_.line;
    for (; line < text_.LineCount() && y < height; ++line) {
        const LineLayouts::Line& laid = Layout(line);
        if (y + laid.height >= exposed.top() && y <= exposed.bottom()) {
            ShownLine entry{&laid, y, {}};
            if (line == caretLine) {
                caretLaid = &laid;
                caretY = y;
            }
            const Offset start = text_.LineStart(line);
            const Offset end = text_.LineEnd(line);
            const bool hasBreak = line + 1 < text_.LineCount();
            if (selectionStart < end + (hasBreak ? 1 : 0) && selectionEnd > start) {
                const int from = laid.ToLayout(laid.text.PositionAt(
                    static_cast<int>(std::max(selectionStart, start) - start)));
                const int to = laid.ToLayout(
                    laid.text.PositionAt(static_cast<int>(std::min(selectionEnd, end) - start)));
                // A selected line break shows as a little selected space
                // at the line's end, as in any plain-text editor.
                const qreal breakWidth = selectionEnd > end ? lineBreakWidth : 0;
                for (int row = 0; row < laid.Rows(); ++row) {
                    entry.rowSpans.append(SelectionSpans(laid.layout.lineAt(row), from, to,
                                                         row + 1 == laid.Rows() ? breakWidth : 0,
                                                         laid.text.Text().isRightToLeft()));
                }
            }
            shown.append(entry);
        }
        y += laid.height;
    }

    // Every selected background first, then every glyph: a glyph that
    // reaches below its row (an underscore, a descender) stays over the
    // row below, and each row's glyphs are drawn whole, unclipped by the
    // row's height.
    for (const ShownLine& entry : shown) {
        for (qsizetype row = 0; row < entry.rowSpans.size(); ++row) {
            if (entry.rowSpans[row].isEmpty())
                continue;
            // As tall as the row, or as its glyphs where they reach beyond
            // it, so that selected text shows whole on the selection.
            const int index = static_cast<int>(row);
            const auto [inkTop, inkBottom] = InkExtent(entry.laid->layout.lineAt(index));
            const qreal top = entry.y + std::min(entry.laid->RowTop(index), inkTop);
            const qreal bottom = entry.y + std::max(entry.laid->RowBottom(index), inkBottom);
            for (const SelectionSpan& span : entry.rowSpans[row])
                painter.fillRect(QRectF(span.left, top, span.right - span.left, bottom - top),
                                 selectedBackground);
        }
    }
    const qreal width = viewport()->width();
    for (const ShownLine& entry : shown) {
        const QPointF at(0, entry.y);
        if (entry.rowSpans.isEmpty()) {
            painter.setPen(text);
            entry.laid->layout.draw(&painter, at, {}, exposed);
            continue;
        }
        for (int row = 0; row < entry.laid->Rows(); ++row) {
            const QTextLine shownRow = entry.laid->layout.lineAt(row);
            const qreal reach = entry.laid->RowBottom(row) - entry.laid->RowTop(row);
            const qreal top = entry.y + entry.laid->RowTop(row) - reach;
            const qreal bottom = entry.y + entry.laid->RowBottom(row) + reach;
            // The row in the text's colour between its selected spans, and
            // in the selected text's colour within them.
            qreal left = 0;
            const auto drawBetween = [&](qreal from, qreal to, const QColor& colour) {
                if (to <= from)
                    return;
                painter.save();
                painter.setClipRect(QRectF(from, top, to - from, bottom - top));
                painter.setPen(colour);
                shownRow.draw(&painter, at);
                painter.restore();
            };
            for (const SelectionSpan& span : entry.rowSpans[row]) {
                drawBetween(left, span.left, text);
                drawBetween(span.left, span.right, selectedText);
                left = span.right;
            }
            drawBetween(left, width, text);
        }
    }

    if (caretLaid != nullptr) {
        const int at = caretLaid->preeditAt >= 0
                           ? caretLaid->preeditAt + preeditCaret_
                           : caretLaid->ToLayout(caretLaid->text.PositionAt(
                                 static_cast<int>(caret_ - text_.LineStart(caretLine))));
        painter.setPen(text);
        caretLaid->layout.drawCursor(&painter, QPointF(0, caretY), at, 1);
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

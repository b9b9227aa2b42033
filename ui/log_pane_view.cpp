// The results pane's view: where its top stands, the scroll bar, and where
// text positions lie on screen.

#include "log_pane.h"

#include <QApplication>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextLine>
#include <QWheelEvent>

#include <algorithm>
#include <climits>

// Places the text on screen by rows, a row being one wrapped piece of a logical line. The view is
// held in top_, the first row shown, and bottom_, the top at which the end of the text is in view;
// following_ records that the two are equal. UpdateScrollRange works them out again after a change
// of size or content, and SetTop moves the view; both then bring the scroll bar into line.
// Positions on screen are found by walking down from top_, laying out lines as they are reached.
const LineLayouts::Line& LogPane::Layout(LineNumber line) {
    return layouts_.Get(text_, line);
}

qreal LogPane::TopMargin() const {
    // The margin above the text shows only with the first row at the top.
    return top_ == RowPosition{} ? LineLayouts::kTextMargin : 0;
}

// Counts on the text having at least one line, even when it is empty.
LogPane::RowPosition LogPane::LastRow() {
    const LineNumber line = text_.LineCount() - 1;
    return {line, Layout(line).Rows() - 1};
}

// At the very first row it returns the position unchanged, and RowAfter does the same at the last,
// so stepping past an end is harmless.
LogPane::RowPosition LogPane::RowBefore(RowPosition position) {
    if (position.row > 0)
        return {position.line, position.row - 1};
    if (position.line == 0)
        return position;
    return {position.line - 1, Layout(position.line - 1).Rows() - 1};
}

LogPane::RowPosition LogPane::RowAfter(RowPosition position) {
    if (position.row + 1 < Layout(position.line).Rows())
        return {position.line, position.row + 1};
    if (position.line + 1 >= text_.LineCount())
        return position;
    return {position.line + 1, 0};
}

// Goes one row at a time, because the number of rows in a line is known only once it is laid out.
LogPane::RowPosition LogPane::StepRows(RowPosition from, int rows) {
    for (; rows > 0; --rows)
        from = RowAfter(from);
    for (; rows < 0; ++rows)
        from = RowBefore(from);
    return from;
}

// Walks up from the last row, adding heights until the next row would not fit, and returns the row
// below that one. With rows of 20 and a space of 50, two rows make 40 and a third would make 60,
// so the second row from the end is the answer.
LogPane::RowPosition LogPane::FirstRowFitting(RowPosition last, qreal space) {
    RowPosition at = last;
    qreal used = 0;
    for (;;) {
        const LineLayouts::Line& laid = Layout(at.line);
        const qreal height = laid.RowBottom(at.row) - laid.RowTop(at.row);
        const bool first = at == RowPosition{};
        // At least one row, however tall.
        if (used > 0 && used + height + (first ? LineLayouts::kTextMargin : 0) > space)
            return RowAfter(at);
        used += height;
        if (first)
            return at;
        at = RowBefore(at);
    }
}

void LogPane::UpdateLayoutWidth() {
    layouts_.SetWidth(viewport()->width() - 2 * LineLayouts::kTextMargin);
}

void LogPane::UpdateScrollRange() {
    // Showing or hiding the scroll bar resizes the viewport, which comes
    // back here: the outer call goes round again instead.
    if (updatingRange_) {
        rangeStale_ = true;
        return;
    }
    QScopedValueRollback guard(updatingRange_, true);
    // The rounds are limited because the bar can undo its own cause: shown, it narrows the text,
    // and hidden, it widens it again.
    for (int round = 0; round < 3; ++round) {
        rangeStale_ = false;
        UpdateLayoutWidth();
        bottom_ = FirstRowFitting(LastRow(), viewport()->height() - LineLayouts::kTextMargin);
        // A reader at the end keeps seeing the end; one who has scrolled up
        // stays where they are.
        if (following_ || bottom_ < top_)
            top_ = bottom_;
        // A new width may wrap the top line into fewer rows than before, which would leave top_ on
        // a row that is gone.
        top_.row = std::min(top_.row, Layout(top_.line).Rows() - 1);
        following_ = top_ == bottom_;
        SyncScrollBar();
        if (!rangeStale_)
            break;
    }
    viewport()->update();
}

void LogPane::SyncScrollBar() {
    // The bar counts logical lines; a last line taller than the view has
    // one more step, for its end.
    const LineNumber last = bottom_.line + (bottom_.row > 0 ? 1 : 0);
    const int maximum = static_cast<int>(std::min<LineNumber>(last, INT_MAX));
    const int lineSpacing = std::max(1, fontMetrics().lineSpacing());
    QScrollBar* bar = verticalScrollBar();
    // Setting the range or value calls scrollContentsBy, which would take the change for the
    // user's and move the view.
    QScopedValueRollback guard(syncingScrollBar_, true);
    bar->setRange(0, maximum);
    bar->setPageStep(std::max(1, viewport()->height() / lineSpacing));
    bar->setValue(top_ == bottom_ ? maximum
                                  : static_cast<int>(std::min<LineNumber>(top_.line, INT_MAX)));
}

void LogPane::scrollContentsBy(int, int) {
    if (syncingScrollBar_)
        return;
    const QScrollBar* bar = verticalScrollBar();
    // The maximum stands for bottom_, which may be partway into a line. Any other value is a line
    // number, shown from its first row.
    SetTop(bar->value() >= bar->maximum() ? bottom_ : RowPosition{bar->value(), 0});
}

// Accepts positions past the end or with too high a row, and brings them into range. Reaching
// bottom_ turns following on, and leaving it turns it off.
void LogPane::SetTop(RowPosition top) {
    top = std::min(top, bottom_);
    top.row = std::min(top.row, Layout(top.line).Rows() - 1);
    const bool moved = top != top_;
    top_ = top;
    following_ = top_ == bottom_;
    SyncScrollBar();
    if (moved) {
        viewport()->update();
        // The caret has moved on screen though not in the text, and the input method needs its new
        // place.
        updateMicroFocus();
    }
}

void LogPane::ScrollRows(int rows) {
    SetTop(StepRows(top_, rows));
}

void LogPane::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    if (delta == 0 || (event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier))) {
        event->ignore();
        return;
    }
    // A notch (120) scrolls the system's number of rows; finer wheels add
    // up to it.
    wheelRemainder_ += delta * QApplication::wheelScrollLines();
    // At 3 rows a notch, a delta of 15 adds 45: the first two events scroll nothing, the third
    // reaches 135, scrolls one row and leaves 15. Division rounds toward zero, so both directions
    // behave alike.
    const int rows = wheelRemainder_ / 120;
    wheelRemainder_ -= rows * 120;
    ScrollRows(-rows);
    event->accept();
}

LogPane::RowPosition LogPane::CaretRow() {
    const LineNumber line = text_.LineOf(caret_);
    const LineLayouts::Line& laid = Layout(line);
    // While composing, the caret is inside the composition, which may have wrapped to a later row
    // than the text position it is attached to.
    if (laid.preeditAt >= 0) {
        const QTextLine row = laid.layout.lineForTextPosition(laid.preeditAt + preeditCaret_);
        if (row.isValid())
            return {line, row.lineNumber()};
    }
    return {line,
            laid.RowOf(laid.text.PositionAt(static_cast<int>(caret_ - text_.LineStart(line))))};
}

QRectF LogPane::OffsetRect(Offset offset) {
    const LineNumber target = text_.LineOf(offset);
    if (target < top_.line)
        return {};
    const qreal height = viewport()->height();
    // The line's start may lie above the view: if the top row begins 40 down its line, y starts at
    // -40 and that row lands at 0.
    qreal y = TopMargin() - Layout(top_.line).RowTop(top_.row);
    for (LineNumber line = top_.line; line <= target; ++line) {
        const LineLayouts::Line& laid = Layout(line);
        if (line == target) {
            // Layout positions also count the composition, which the stored text lacks, so the two
            // have to be converted.
            int at = laid.ToLayout(
                laid.text.PositionAt(static_cast<int>(offset - text_.LineStart(line))));
            if (offset == caret_ && laid.preeditAt >= 0)
                at = laid.preeditAt + preeditCaret_;
            QTextLine row = laid.layout.lineForTextPosition(at);
            if (!row.isValid())
                row = laid.layout.lineAt(laid.Rows() - 1);
            return QRectF(row.cursorToX(at), y + row.y(), 1, row.height());
        }
        y += laid.height;
        if (y >= height)
            break;
    }
    return {};
}

// Finds an offset for any point. Above the view it takes the top row; below, the last row of the
// last line reached, which lets a drag go on outside the pane.
TextStore::Offset LogPane::OffsetAt(QPointF point) {
    const qreal height = viewport()->height();
    qreal y = TopMargin() - Layout(top_.line).RowTop(top_.row);
    for (LineNumber line = top_.line;; ++line) {
        const LineLayouts::Line& laid = Layout(line);
        const bool last = line + 1 >= text_.LineCount();
        if (point.y() < y + laid.height || last || y + laid.height >= height) {
            int row = laid.Rows() - 1;
            // In the top line the search starts at the first visible row, so a row scrolled out of
            // view is not picked.
            for (int r = line == top_.line ? top_.row : 0; r < laid.Rows(); ++r) {
                if (point.y() < y + laid.RowBottom(r)) {
                    row = r;
                    break;
                }
            }
            const int at = laid.FromLayout(laid.layout.lineAt(row).xToCursor(point.x()));
            return text_.LineStart(line) + laid.text.ByteAt(std::clamp(at, 0, laid.text.Length()));
        }
        y += laid.height;
    }
}

void LogPane::EnsureCaretVisible() {
    const RowPosition row = CaretRow();
    if (row < top_) {
        SetTop(row);
        return;
    }
    // The bottom of the text keeps its margin below, as at the end.
    const qreal space = viewport()->height() - (row == LastRow() ? LineLayouts::kTextMargin : 0);
    // This is the highest top that still shows the caret's row in full, so the view scrolls down
    // no further than needed.
    const RowPosition lowest = FirstRowFitting(row, space);
    if (top_ < lowest)
        SetTop(lowest);
}

QRect LogPane::CaretRect() {
    return OffsetRect(caret_).toAlignedRect();
}

// Covers all the rows of a wrapped line, so it may begin above the view or end below it. A line
// wholly out of view gives a null rectangle.
QRect LogPane::LineRect(LineNumber line) {
    if (line < top_.line || line >= text_.LineCount())
        return {};
    const qreal height = viewport()->height();
    qreal y = TopMargin() - Layout(top_.line).RowTop(top_.row);
    for (LineNumber at = top_.line; at <= line && y < height; ++at) {
        const LineLayouts::Line& laid = Layout(at);
        if (at == line)
            return QRectF(0, y, viewport()->width(), laid.height).toAlignedRect();
        y += laid.height;
    }
    return {};
}

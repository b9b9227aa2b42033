/*
 * Answers Qt's accessibility queries about a LogPane and tells Qt of the pane's changes. The
 * queries arrive as UTF-16 positions, become byte offsets through the pane's text_, and the
 * answers go back as UTF-16 positions; LogPaneAccessible keeps no text of its own and reads the
 * pane's private state as its friend. Requests to select or edit go through the pane's own Select,
 * MoveCaret and InsertText, so they behave like the user's. The Notify methods of LogPane at the
 * end go the other way: while Listening() holds, they build an event and hand it to Tell, which
 * passes it to the sink or to Qt.
 */
#include "log_pane_accessible.h"

#include "line_text.h"
#include "log_pane.h"

#include <QAccessibleEvent>
#include <QTextBoundaryFinder>
#include <QTextLine>

#include <algorithm>
#include <utility>

namespace {

// Qt calls the factory with the class name of an object; nullptr for another name or object leaves
// the choice to Qt's other factories. The interface returned is Qt's to delete.
QAccessibleInterface* PaneInterface(const QString& key, QObject* object) {
    if (key != QLatin1String("LogPane"))
        return nullptr;
    auto* pane = qobject_cast<LogPane*>(object);
    return pane != nullptr ? new LogPaneAccessible(pane) : nullptr;
}

// Bytes of the pane as Qt's accessibility counts them: each byte of no
// well-formed character is one U+FFFD, as on screen.
QString PaneString(std::string_view bytes) {
    return LineText(bytes).Text();
}

QString PaneString(const TextStore::Pieces& pieces) {
    QString text;
    for (const std::string& piece : pieces)
        text += PaneString(piece);
    return text;
}

// One sink for the whole program; null means that events go to Qt.
LogPaneAccessible::EventSink eventSink = nullptr;

// Qt counts positions in int while the store's offsets can be larger, so a position of
// 3,000,000,000 is reported as INT_MAX rather than wrapping to a negative number.
int ToInt(TextStore::Offset position) {
    return static_cast<int>(std::min<TextStore::Offset>(position, INT_MAX));
}

} // namespace

LogPaneAccessible::LogPaneAccessible(LogPane* pane)
    : QAccessibleWidget(pane, QAccessible::EditableText) {}

void LogPaneAccessible::Install() {
    // A function-local static runs its initializer once, so calling Install() again does not add
    // the factory a second time.
    static const bool installed = [] {
        QAccessible::installFactory(PaneInterface);
        return true;
    }();
    (void)installed;
}

bool LogPaneAccessible::Listening() {
    return eventSink != nullptr || QAccessible::isActive();
}

// The event stays the caller's, on whose stack it stands, so a sink must read what it needs before
// it returns.
void LogPaneAccessible::Tell(QAccessibleEvent& event) {
    if (eventSink != nullptr)
        eventSink(&event);
    else
        QAccessible::updateAccessibility(&event);
}

LogPaneAccessible::EventSink LogPaneAccessible::SetEventSink(EventSink sink) {
    return std::exchange(eventSink, sink);
}

LogPane* LogPaneAccessible::Pane() const {
    // The constructor takes nothing but a LogPane, which is what makes this unchecked cast hold.
    return static_cast<LogPane*>(widget());
}

void* LogPaneAccessible::interface_cast(QAccessible::InterfaceType type) {
    // Each interface is a separate base class at its own address, so the pointer has to be cast to
    // that base before it becomes void*.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State LogPaneAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = true;
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

// The pane has at most one selection, so only index 0 can give a range; otherwise both offsets are
// 0. The anchor may lie after the caret, hence the min and max.
void LogPaneAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = 0;
    const LogPane* pane = Pane();
    if (selectionIndex != 0 || !pane->HasSelection())
        return;
    *startOffset = ToInt(pane->text_.Utf16At(std::min(pane->caret_, pane->anchor_)));
    *endOffset = ToInt(pane->text_.Utf16At(std::max(pane->caret_, pane->anchor_)));
}

int LogPaneAccessible::selectionCount() const {
    return Pane()->HasSelection() ? 1 : 0;
}

void LogPaneAccessible::addSelection(int startOffset, int endOffset) {
    // With room for a single selection, adding one replaces the one there is.
    setSelection(0, startOffset, endOffset);
}

void LogPaneAccessible::removeSelection(int selectionIndex) {
    LogPane* pane = Pane();
    // The caret stays and the anchor joins it, which leaves nothing selected but no text changed.
    if (selectionIndex == 0)
        pane->MoveCaret(pane->caret_, false);
}

void LogPaneAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex != 0)
        return;
    LogPane* pane = Pane();
    // The end offset becomes the caret, so a reader can select backwards by giving the larger
    // offset first.
    pane->Select(pane->text_.ByteAtUtf16(startOffset), pane->text_.ByteAtUtf16(endOffset));
}

int LogPaneAccessible::cursorPosition() const {
    return ToInt(Pane()->text_.Utf16At(Pane()->caret_));
}

void LogPaneAccessible::setCursorPosition(int position) {
    LogPane* pane = Pane();
    const TextStore::Offset at = pane->text_.ByteAtUtf16(position);
    pane->Select(at, at);
}

QString LogPaneAccessible::text(int startOffset, int endOffset) const {
    const TextStore& text = Pane()->text_;
    const TextStore::Offset from = text.ByteAtUtf16(std::max(startOffset, 0));
    // A negative end means the end of the text; a range that is empty or runs backwards gives an
    // empty string.
    const TextStore::Offset to = endOffset < 0 ? text.Size() : text.ByteAtUtf16(endOffset);
    if (to <= from)
        return {};
    return PaneString(text.Slice(from, to - from));
}

int LogPaneAccessible::characterCount() const {
    return ToInt(Pane()->text_.Utf16Size());
}

// Finds the unit within one logical line, then adds the line's own start to the result. In "ab
// cd\nef" the word at offset 3 is [3, 5), the break at 5 is [5, 6), and the paragraph at 7 is [6,
// 8), since the last line has no break to count.
std::pair<int, int> LogPaneAccessible::UnitAt(int offset,
                                              QAccessible::TextBoundaryType boundaryType) const {
    LogPane* pane = Pane();
    const TextStore& text = pane->text_;
    const int count = characterCount();
    if (boundaryType == QAccessible::NoBoundary)
        return {0, count};
    // Offsets out of range are answered with the unit at the nearest end of the text.
    offset = std::clamp(offset, 0, count);
    const TextStore::Offset byte = text.ByteAtUtf16(offset);
    const TextStore::LineNumber line = text.LineOf(byte);
    const TextStore::Offset lineStart = text.LineStart(line);
    const int lineBreak = line + 1 < text.LineCount() ? 1 : 0;
    const LineLayouts::Line& laid = pane->Layout(line);
    const int length = laid.text.Length();
    const int base = ToInt(text.Utf16At(lineStart));
    const int at = laid.text.PositionAt(static_cast<int>(byte - lineStart));

    if (boundaryType == QAccessible::ParagraphBoundary)
        return {base, base + length + lineBreak};
    if (boundaryType == QAccessible::LineBoundary) {
        // A row as it shows on screen; the last one holds the line break.
        const int row = laid.RowOf(at);
        const QTextLine shown = laid.layout.lineAt(row);
        // Positions in the layout need not equal those in the line's text, so they pass through
        // FromLayout and are kept within the line.
        const int start = std::clamp(laid.FromLayout(shown.textStart()), 0, length);
        const int end =
            row + 1 < laid.Rows()
                ? std::clamp(laid.FromLayout(shown.textStart() + shown.textLength()), start, length)
                : length + lineBreak;
        return {base + start, base + end};
    }
    // The line break is a unit of its own.
    if (at >= length)
        return {base + length, base + length + lineBreak};
    // Any boundary type not handled by name is answered by grapheme, which covers single
    // characters.
    QTextBoundaryFinder::BoundaryType finderType = QTextBoundaryFinder::Grapheme;
    if (boundaryType == QAccessible::WordBoundary)
        finderType = QTextBoundaryFinder::Word;
    else if (boundaryType == QAccessible::SentenceBoundary)
        finderType = QTextBoundaryFinder::Sentence;
    QTextBoundaryFinder finder(finderType, laid.text.Text());
    finder.setPosition(at);
    const int start =
        finder.isAtBoundary() ? at : std::max(static_cast<int>(finder.toPreviousBoundary()), 0);
    // toPreviousBoundary() may have moved the finder, so it is set back before looking for the
    // end.
    finder.setPosition(at);
    int end = static_cast<int>(finder.toNextBoundary());
    if (end < 0)
        end = length;
    return {base + start, base + end};
}

QString LogPaneAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                        int* startOffset, int* endOffset) const {
    std::tie(*startOffset, *endOffset) = UnitAt(offset, boundaryType);
    return text(*startOffset, *endOffset);
}

QString LogPaneAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                            int* startOffset, int* endOffset) const {
    // The unit before is the one that holds the position just ahead of this unit's start. In "ab
    // cd", the word before offset 3 starts from 2 and is the space, [2, 3).
    const int start = UnitAt(offset, boundaryType).first;
    if (start <= 0) {
        *startOffset = *endOffset = 0;
        return {};
    }
    return textAtOffset(start - 1, boundaryType, startOffset, endOffset);
}

QString LogPaneAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                           int* startOffset, int* endOffset) const {
    // A unit's end is exclusive, so it is already the first position of the next one. At the end
    // of the text there is none, and both offsets become the count.
    const int end = UnitAt(offset, boundaryType).second;
    const int count = characterCount();
    if (end >= count) {
        *startOffset = *endOffset = count;
        return {};
    }
    return textAtOffset(end, boundaryType, startOffset, endOffset);
}

QRect LogPaneAccessible::characterRect(int offset) const {
    LogPane* pane = Pane();
    const TextStore& text = pane->text_;
    const TextStore::Offset byte = text.ByteAtUtf16(offset);
    QRectF box = pane->OffsetRect(byte);
    if (box.isNull())
        return {};
    // To the next character's edge, when it is on the same row; a line
    // break is as wide as a space.
    TextStore::Offset next = text.ByteAtUtf16(offset + 1);
    if (next == byte)
        next = text.ByteAtUtf16(offset + 2); // past both halves of a surrogate pair
    // The end of the text is not a line break, but it has no next character either, so it also
    // gets the width of a space below.
    const bool lineBreak = byte < text.Size() && byte == text.LineEnd(text.LineOf(byte));
    const QRectF after = next > byte ? pane->OffsetRect(next) : QRectF();
    if (!lineBreak && !after.isNull() && after.top() == box.top()) {
        // In right-to-left text the next character's edge lies to the left, so the box grows that
        // way. It stays at least one pixel wide, even for a character that takes up no room.
        box.setLeft(std::min(box.left(), after.left()));
        box.setRight(std::max(box.left() + 1, std::max(box.right(), after.left())));
    } else {
        box.setWidth(pane->fontMetrics().horizontalAdvance(u' '));
    }
    const QRect local = box.toAlignedRect();
    return QRect(pane->viewport()->mapToGlobal(local.topLeft()), local.size());
}

int LogPaneAccessible::offsetAtPoint(const QPoint& point) const {
    LogPane* pane = Pane();
    const QPoint local = pane->viewport()->mapFromGlobal(point);
    // A point outside the viewport has no character, which Qt expects as -1.
    if (!pane->viewport()->rect().contains(local))
        return -1;
    return ToInt(pane->text_.Utf16At(pane->OffsetAt(local)));
}

// Only the start of the substring counts. If its row is cut off at the bottom or off screen, that
// row becomes the top of the view.
void LogPaneAccessible::scrollToSubstring(int startIndex, int) {
    LogPane* pane = Pane();
    const TextStore& text = pane->text_;
    const TextStore::Offset byte = text.ByteAtUtf16(startIndex);
    const QRectF shown = pane->OffsetRect(byte);
    if (!shown.isNull() && shown.bottom() <= pane->viewport()->height())
        return;
    const TextStore::LineNumber line = text.LineOf(byte);
    const LineLayouts::Line& laid = pane->Layout(line);
    pane->SetTop(
        {line, laid.RowOf(laid.text.PositionAt(static_cast<int>(byte - text.LineStart(line))))});
}

QString LogPaneAccessible::attributes(int, int* startOffset, int* endOffset) const {
    // One plain text throughout.
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}

void LogPaneAccessible::deleteText(int startOffset, int endOffset) {
    replaceText(startOffset, endOffset, QString());
}

void LogPaneAccessible::insertText(int offset, const QString& text) {
    replaceText(offset, offset, text);
}

void LogPaneAccessible::replaceText(int startOffset, int endOffset, const QString& text) {
    LogPane* pane = Pane();
    // Appended text that still waits to be shown is shown first, so that it is not mixed up with
    // this edit. InsertText then replaces the selected range as one step of the undo history.
    pane->Flush();
    pane->Select(pane->text_.ByteAtUtf16(startOffset), pane->text_.ByteAtUtf16(endOffset));
    pane->InsertText(text);
}

// What the pane tells screen readers, while one listens: the text as it
// changes and the caret as it moves. With none, nothing is converted.

void LogPane::NotifyTextChanged(Offset at, const TextStore::Pieces& removed,
                                const TextStore::Pieces& inserted) {
    if (!LogPaneAccessible::Listening())
        return;
    // The text has already changed by now, but the bytes before `at` have not, so the position is
    // the same before and after.
    const int position = ToInt(text_.Utf16At(at));
    const QString oldText = PaneString(removed);
    const QString newText = PaneString(inserted);
    // A replacement is told as one update rather than a removal and an insertion; if both sides
    // are empty, nothing is told.
    if (!oldText.isEmpty() && !newText.isEmpty()) {
        QAccessibleTextUpdateEvent event(this, position, oldText, newText);
        LogPaneAccessible::Tell(event);
    } else if (!oldText.isEmpty()) {
        QAccessibleTextRemoveEvent event(this, position, oldText);
        LogPaneAccessible::Tell(event);
    } else if (!newText.isEmpty()) {
        QAccessibleTextInsertEvent event(this, position, newText);
        LogPaneAccessible::Tell(event);
    }
}

void LogPane::NotifyAppended() {
    const Offset from = appendedFrom_;
    // The mark is cleared before any early return, so a reader that starts listening later is not
    // told of text that has long been shown.
    appendedFrom_ = -1;
    if (from < 0 || from >= text_.Size() || !LogPaneAccessible::Listening())
        return;
    QAccessibleTextInsertEvent event(this, ToInt(text_.Utf16At(from)),
                                     PaneString(text_.Slice(from, text_.Size() - from)));
    LogPaneAccessible::Tell(event);
}

// Reads the text it reports as removed, so it must run while text_ still holds it.
void LogPane::NotifyAllRemoved() {
    if (text_.Empty() || !LogPaneAccessible::Listening())
        return;
    QAccessibleTextRemoveEvent event(this, 0, PaneString(text_.ToString()));
    LogPaneAccessible::Tell(event);
}

void LogPane::NotifyCaretMoved() {
    const EditHistory::Selection now{anchor_, caret_};
    if (now == toldSelection_ || !LogPaneAccessible::Listening())
        return;
    // Must be read before toldSelection_ is overwritten. When a selection has just gone, the
    // selection event is still sent, with an empty range, so that the reader hears it collapse.
    const bool hadSelection = toldSelection_.anchor != toldSelection_.caret;
    toldSelection_ = now;
    if (hadSelection || HasSelection()) {
        QAccessibleTextSelectionEvent event(this, ToInt(text_.Utf16At(std::min(anchor_, caret_))),
                                            ToInt(text_.Utf16At(std::max(anchor_, caret_))));
        LogPaneAccessible::Tell(event);
    }
    QAccessibleTextCursorEvent event(this, ToInt(text_.Utf16At(caret_)));
    LogPaneAccessible::Tell(event);
}

// The results pane's editing: the caret, the selection, and the keys that
// move or change them.

#include "log_pane.h"

#include <QKeyEvent>
#include <QTextBoundaryFinder>
#include <QTextLine>

#include <algorithm>

namespace {

// Line breaks as the pane keeps them: "\r\n", "\r" and the paragraph
// separator, which pasted text may hold, each become '\n'.
QByteArray PaneBytes(QString text) {
    // The pair must go first: with '\r' replaced earlier, "a\r\nb" would end up with two line
    // breaks instead of one.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text.toUtf8();
}

} // namespace

// The one place in these methods where the text itself changes; typing, deleting, undo and redo
// all come through it. It keeps the layouts, caret, anchor and append mark in step with the new
// text, tells screen readers, and returns the removed bytes so that the change can be reversed. It
// records nothing in the history and does not call CaretMoved(), which is left to the callers.
TextStore::Pieces LogPane::Replace(Offset at, Offset length, const TextStore::Pieces& text) {
    // Both lines and the count are read before the change, while the offsets still refer to the
    // old text.
    const LineNumber firstLine = text_.LineOf(at);
    const LineNumber lastLine = text_.LineOf(at + length);
    const LineNumber linesBefore = text_.LineCount();
    TextStore::Pieces removed = text_.Replace(at, length, text);
    // Only the line changed needs laying out again, unless lines came or went.
    if (firstLine == lastLine && text_.LineCount() == linesBefore)
        layouts_.Forget(firstLine);
    else
        layouts_.ForgetFrom(firstLine);
    Offset inserted = 0;
    for (const std::string& piece : text)
        inserted += static_cast<Offset>(piece.size());
    // A position at or after the replaced range moves by the difference in size, and one inside it
    // falls back to its start. Replacing 3 bytes at 4 with 5 bytes moves a caret at 10 to 12 and
    // one at 5 to 4. With nothing removed, a caret exactly at the insertion moves past the new
    // text.
    const Offset grown = inserted - length;
    for (Offset* position : {&caret_, &anchor_}) {
        if (*position >= at + length)
            *position += grown;
        else if (*position > at)
            *position = at;
    }
    // The mark for text not yet told to screen readers moves by the same rule, so an insertion
    // right at it is told once, here, and not again with the appended text. The value -1, for no
    // such text, meets neither condition and stays.
    if (appendedFrom_ >= at + length)
        appendedFrom_ += grown;
    else if (appendedFrom_ > at)
        appendedFrom_ = at;
    NotifyTextChanged(at, removed, text);
    UpdateScrollRange();
    return removed;
}

// Makes the change and records how to reverse it: the step says that `length` bytes at `at` now
// stand where the bytes in `other` stood. Replacing "abc" with "x" at 4 gives at 4, length 1 and
// other "abc".
void LogPane::Edit(Offset at, Offset length, TextStore::Pieces text, bool typing) {
    Offset inserted = 0;
    for (const std::string& piece : text)
        inserted += static_cast<Offset>(piece.size());
    // An edit that changes nothing must not become a step, or the user would have an undo that
    // does nothing.
    if (length == 0 && inserted == 0)
        return;
    EditHistory::Step step;
    step.at = at;
    step.length = inserted;
    // Taken before Replace, which moves the caret and the anchor.
    step.before = {anchor_, caret_};
    step.other = Replace(at, length, text);
    caret_ = anchor_ = at + inserted;
    step.after = {anchor_, caret_};
    step.typing = typing;
    history_.Record(std::move(step));
}

void LogPane::InsertText(const QString& text, bool typing) {
    const QByteArray bytes = PaneBytes(text);
    // The caret may be at either end of the selection, so the range is ordered first. Without a
    // selection it is empty, and the text is simply inserted.
    const Offset from = std::min(caret_, anchor_);
    TextStore::Pieces pieces;
    if (!bytes.isEmpty())
        pieces.emplace_back(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    Edit(from, std::max(caret_, anchor_) - from, std::move(pieces), typing);
    // Edit returns early when there is nothing to change, so the caret is set here in either case.
    // The size is that of the UTF-8 bytes, not of the QString: "é" moves the caret by 2.
    caret_ = anchor_ = from + bytes.size();
    // A negative value means that no column is being kept; the next move up or down takes it from
    // the caret anew.
    desiredX_ = -1;
    CaretMoved();
    EnsureCaretVisible();
}

// `other` may lie on either side of the caret, so the same method serves Backspace, Delete and a
// selection's anchor. If it equals the caret, as for Backspace at the very start, no text changes.
void LogPane::DeleteTo(Offset other) {
    const Offset from = std::min(caret_, other);
    Edit(from, std::max(caret_, other) - from, {}, false);
    caret_ = anchor_ = from;
    desiredX_ = -1;
    CaretMoved();
    EnsureCaretVisible();
}

void LogPane::Undo() {
    std::optional<EditHistory::Step> step = history_.TakeUndo();
    if (!step)
        return;
    // The step is changed in place while it is applied, and only then handed back to the history,
    // so the order of these two calls matters.
    ApplyHistoryStep(*step);
    history_.Undone(std::move(*step));
}

void LogPane::Redo() {
    std::optional<EditHistory::Step> step = history_.TakeRedo();
    if (!step)
        return;
    ApplyHistoryStep(*step);
    history_.Redone(std::move(*step));
}

void LogPane::ApplyHistoryStep(EditHistory::Step& step) {
    // Appended text that has not shown yet is shown before the step is applied.
    Flush();
    // The change goes through Replace and not Edit, which would record the undo itself as a new
    // edit.
    ApplyStep(step, [this](Offset at, Offset length, const TextStore::Pieces& text) {
        return Replace(at, length, text);
    });
    // The selection as it stood before the edit, or after it.
    anchor_ = std::clamp<Offset>(step.after.anchor, 0, text_.Size());
    caret_ = std::clamp<Offset>(step.after.caret, 0, text_.Size());
    desiredX_ = -1;
    CaretMoved();
    EnsureCaretVisible();
}

void LogPane::DeleteSelection() {
    // Inserting nothing in place of the selection removes it. Without the check, the call would
    // still scroll the view to the caret.
    if (HasSelection())
        InsertText(QString());
}

void LogPane::Select(Offset anchor, Offset caret) {
    // The anchor is set first because MoveCaret reports the new selection at once; offsets beyond
    // the text are brought back to its ends.
    anchor_ = std::clamp<Offset>(anchor, 0, text_.Size());
    MoveCaret(std::clamp<Offset>(caret, 0, text_.Size()), true);
    desiredX_ = -1;
    EnsureCaretVisible();
}

void LogPane::SelectAll() {
    anchor_ = 0;
    // Unlike Select, this does not scroll to the caret, so the view stays where the user was
    // reading.
    caret_ = text_.Size();
    CaretMoved();
}

QString LogPane::SelectedText() const {
    const Offset from = std::min(caret_, anchor_);
    const std::string bytes = text_.Slice(from, std::max(caret_, anchor_) - from);
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

void LogPane::MoveCaret(Offset to, bool keepAnchor) {
    caret_ = to;
    if (!keepAnchor)
        anchor_ = to;
    CaretMoved();
}

// Call this once caret_ and anchor_ both have their final values, since the first thing it does is
// tell screen readers of them. updateMicroFocus() lets the input method ask again where the caret
// is.
void LogPane::CaretMoved() {
    NotifyCaretMoved();
    SyncPreedit();
    ShowCaret(true);
    viewport()->update();
    updateMicroFocus();
}

TextStore::Offset LogPane::NextCharacter(Offset from) {
    const LineNumber line = text_.LineOf(from);
    const LineLayouts::Line& laid = Layout(line);
    const Offset start = text_.LineStart(line);
    const int at = laid.text.PositionAt(static_cast<int>(from - start));
    // At the end of a line, one byte further is past the '\n'; at the end of the text, the min
    // keeps the caret in place.
    if (at >= laid.text.Length())
        return std::min(from + 1, text_.Size()); // over the line break
    // A whole character as the reader sees it (a base and its marks).
    const int next = laid.FromLayout(
        laid.layout.nextCursorPosition(laid.ToLayout(at), QTextLayout::SkipCharacters));
    // The lower bound guarantees that the result moves on by at least one position, so Delete
    // always has something to take here.
    return start + laid.text.ByteAt(std::clamp(next, at + 1, laid.text.Length()));
}

TextStore::Offset LogPane::PreviousCharacter(Offset from) {
    const LineNumber line = text_.LineOf(from);
    const LineLayouts::Line& laid = Layout(line);
    const Offset start = text_.LineStart(line);
    const int at = laid.text.PositionAt(static_cast<int>(from - start));
    // At the start of a line, one byte back is the '\n' of the line before; at the start of the
    // text the result stays 0.
    if (at == 0)
        return std::max<Offset>(from - 1, 0);
    const int previous = laid.FromLayout(
        laid.layout.previousCursorPosition(laid.ToLayout(at), QTextLayout::SkipCharacters));
    return start + laid.text.ByteAt(std::clamp(previous, 0, at - 1));
}

TextStore::Offset LogPane::VisualMove(Offset from, bool right) {
    const LineNumber line = text_.LineOf(from);
    const LineLayouts::Line& laid = Layout(line);
    const Offset start = text_.LineStart(line);
    const int at = laid.ToLayout(laid.text.PositionAt(static_cast<int>(from - start)));
    // As the text shows, right-to-left runs included, over whole
    // characters as the reader sees them (a base and its marks).
    int moved = at;
    // A step can land inside a character made of several positions, so it goes on until the layout
    // accepts the place for a caret. The loop ends when the layout stops moving, and the limit
    // bounds it in any case.
    for (int tries = 0; tries < 32; ++tries) {
        const int next =
            right ? laid.layout.rightCursorPosition(moved) : laid.layout.leftCursorPosition(moved);
        if (next == moved)
            break;
        moved = next;
        if (laid.layout.isValidCursorPosition(moved))
            break;
    }
    if (moved != at)
        return start + laid.text.ByteAt(std::clamp(laid.FromLayout(moved), 0, laid.text.Length()));
    // At the line's edge: on to the next line, or back to the one before,
    // as the line's own direction goes.
    if (right != laid.text.Text().isRightToLeft())
        return line + 1 < text_.LineCount() ? text_.LineStart(line + 1) : from;
    return line > 0 ? text_.LineEnd(line - 1) : from;
}

bool LogPane::CaretLineIsRightToLeft() {
    return Layout(text_.LineOf(caret_)).text.Text().isRightToLeft();
}

TextStore::Offset LogPane::PreviousCodePoint(Offset from) {
    // Backspace takes one code point back, so that a mark can be taken off
    // its base.
    const LineNumber line = text_.LineOf(from);
    const Offset start = text_.LineStart(line);
    // At the start of a line, Backspace takes the line break before it and so joins the two lines.
    if (from == start)
        return std::max<Offset>(from - 1, 0);
    const LineText& text = Layout(line).text;
    // For "e" followed by a combining acute accent, 3 bytes in all, going back from 3 gives 1:
    // only the accent goes. PreviousCharacter would go back to 0. A surrogate pair is stepped over
    // as a whole, as half of one is no character.
    int at = text.PositionAt(static_cast<int>(from - start)) - 1;
    if (at > 0 && text.Text()[at].isLowSurrogate() && text.Text()[at - 1].isHighSurrogate())
        --at;
    return start + text.ByteAt(at);
}

TextStore::Offset LogPane::NextWord(Offset from) {
    const LineNumber line = text_.LineOf(from);
    const LineText& text = Layout(line).text;
    const Offset start = text_.LineStart(line);
    const int at = text.PositionAt(static_cast<int>(from - start));
    // Past the last word of a line the move only crosses the break; the next call goes on within
    // the next line.
    if (at >= text.Length())
        return NextCharacter(from);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text.Text());
    finder.setPosition(at);
    int next = finder.toNextBoundary();
    if (next < 0)
        next = text.Length();
    // The spaces after a word belong to the move, so it stops where the next word begins: in "run
    // log", from 0 the boundary is 3 and the result is 5.
    while (next < text.Length() && text.Text()[next].isSpace())
        ++next;
    return start + text.ByteAt(next);
}

TextStore::Offset LogPane::PreviousWord(Offset from) {
    const LineNumber line = text_.LineOf(from);
    const LineText& text = Layout(line).text;
    const Offset start = text_.LineStart(line);
    int at = text.PositionAt(static_cast<int>(from - start));
    if (at == 0)
        return PreviousCharacter(from);
    // The mirror of NextWord: in "run  log", from 5 the spaces are skipped back to 3, and the
    // boundary before that is 0.
    while (at > 0 && text.Text()[at - 1].isSpace())
        --at;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text.Text());
    finder.setPosition(at);
    // If only spaces lay before the caret, `at` is now 0 and there is no earlier boundary to look
    // for.
    const int previous = at > 0 ? finder.toPreviousBoundary() : 0;
    return start + text.ByteAt(std::max(previous, 0));
}

std::pair<TextStore::Offset, TextStore::Offset> LogPane::WordAt(Offset at) {
    const LineNumber line = text_.LineOf(at);
    const LineText& text = Layout(line).text;
    const Offset start = text_.LineStart(line);
    int position = text.PositionAt(static_cast<int>(at - start));
    // An empty line has no word, and stepping back below would make the position negative.
    if (text.Length() == 0)
        return {at, at};
    // At the end of a line, the word before.
    if (position == text.Length())
        --position;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text.Text());
    finder.setPosition(position);
    int from = finder.isAtBoundary() ? position : finder.toPreviousBoundary();
    // The search for the start may have moved the finder, so it begins again from the position
    // itself.
    finder.setPosition(position);
    int to = finder.toNextBoundary();
    from = std::max(from, 0);
    to = to < 0 ? text.Length() : to;
    return {start + text.ByteAt(from), start + text.ByteAt(to)};
}

TextStore::Offset LogPane::RowStart(Offset at) {
    const LineNumber line = text_.LineOf(at);
    const LineLayouts::Line& laid = Layout(line);
    const Offset start = text_.LineStart(line);
    // A logical line may take several rows; the row is the one that RowOf gives for this position,
    // and its start in the layout is turned back into a byte offset.
    const int row = laid.RowOf(laid.text.PositionAt(static_cast<int>(at - start)));
    const int first = laid.FromLayout(laid.layout.lineAt(row).textStart());
    return start + laid.text.ByteAt(std::clamp(first, 0, laid.text.Length()));
}

TextStore::Offset LogPane::RowEnd(Offset at) {
    const LineNumber line = text_.LineOf(at);
    const LineLayouts::Line& laid = Layout(line);
    const Offset start = text_.LineStart(line);
    const int row = laid.RowOf(laid.text.PositionAt(static_cast<int>(at - start)));
    const QTextLine textRow = laid.layout.lineAt(row);
    int end = laid.FromLayout(textRow.textStart() + textRow.textLength());
    end = std::clamp(end, 0, laid.text.Length());
    // A row that wraps at a space ends before it, so that the caret stays
    // on the row.
    if (row + 1 < laid.Rows() && end > 0 && laid.text.Text()[end - 1].isSpace())
        --end;
    return start + laid.text.ByteAt(end);
}

qreal LogPane::CaretX() {
    const LineNumber line = text_.LineOf(caret_);
    const LineLayouts::Line& laid = Layout(line);
    const int at =
        laid.ToLayout(laid.text.PositionAt(static_cast<int>(caret_ - text_.LineStart(line))));
    // If no row holds the position, the caret is taken to be at the left margin.
    const QTextLine row = laid.layout.lineForTextPosition(at);
    return row.isValid() ? row.cursorToX(at) : LineLayouts::kTextMargin;
}

TextStore::Offset LogPane::VerticalMove(int rows) {
    // The column is taken from the caret once and then kept through further vertical moves, so
    // that passing a short row does not pull the caret to the left for good. MoveCaret leaves
    // desiredX_ alone; the moves that end this reset it themselves.
    if (desiredX_ < 0)
        desiredX_ = CaretX();
    const RowPosition from = CaretRow();
    const RowPosition to = StepRows(from, rows);
    // With no row further that way, the caret keeps its place and does not jump to the start or
    // end of the row.
    if (to == from)
        return caret_;
    const LineLayouts::Line& laid = Layout(to.line);
    const int at = laid.FromLayout(laid.layout.lineAt(to.row).xToCursor(desiredX_));
    return text_.LineStart(to.line) + laid.text.ByteAt(std::clamp(at, 0, laid.text.Length()));
}

void LogPane::PageMove(bool down, bool keepAnchor) {
    // The caret is brought into view first, because its height on screen is read from its
    // rectangle below.
    EnsureCaretVisible();
    if (desiredX_ < 0)
        desiredX_ = CaretX();
    // The caret keeps its place on screen while the text moves by a page;
    // where the text cannot move, it goes to the first or the last row.
    const qreal caretY = OffsetRect(caret_).center().y();
    Offset target;
    // The view already shows the end, so it cannot scroll; the caret goes to the last row, in the
    // kept column.
    if (down && top_ == bottom_) {
        const RowPosition last = LastRow();
        const LineLayouts::Line& laid = Layout(last.line);
        const int at = laid.FromLayout(laid.layout.lineAt(last.row).xToCursor(desiredX_));
        target =
            text_.LineStart(last.line) + laid.text.ByteAt(std::clamp(at, 0, laid.text.Length()));
    } else if (!down && top_ == RowPosition{}) {
        const LineLayouts::Line& laid = Layout(0);
        const int at = laid.FromLayout(laid.layout.lineAt(0).xToCursor(desiredX_));
        target = laid.text.ByteAt(std::clamp(at, 0, laid.text.Length()));
    } else {
        if (down) {
            // The first row that was not wholly in view comes to the top.
            RowPosition at = top_;
            qreal y = TopMargin();
            for (;;) {
                const LineLayouts::Line& laid = Layout(at.line);
                // Adds up row heights until a row's bottom passes that of the viewport. If y
                // starts at 4 and the rows are 20 high in a view of 100, the bottoms are 24, 44,
                // 64, 84 and 104, so the fifth row becomes the new top.
                y += laid.RowBottom(at.row) - laid.RowTop(at.row);
                const RowPosition next = RowAfter(at);
                if (y > viewport()->height() || next == at)
                    break;
                at = next;
            }
            // A top row taller than the viewport would be chosen again and the page would never
            // move, so the view goes on by one row instead.
            SetTop(at == top_ ? RowAfter(at) : at);
        } else {
            // The row just above the old top becomes the last one in the new view, so no row is
            // skipped between pages.
            SetTop(FirstRowFitting(RowBefore(top_), viewport()->height()));
        }
        // Must follow SetTop: the same point on screen now lies over different text.
        target = OffsetAt(QPointF(desiredX_, caretY));
    }
    MoveCaret(target, keepAnchor);
}

namespace {

// Ctrl+Z undoes; Ctrl+Y and Ctrl+Shift+Z redo, whatever the desktop's own
// choice among them.
bool IsUndoKey(const QKeyEvent* event) {
    return event->matches(QKeySequence::Undo);
}

bool IsRedoKey(const QKeyEvent* event) {
    const QKeyCombination key = event->keyCombination();
    return event->matches(QKeySequence::Redo) || key == (Qt::CTRL | Qt::Key_Y) ||
           key == (Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
}

} // namespace

// Tells which keys the pane wants for itself even where a shortcut of the window uses them. Any
// key that HandleEditingKey or HandleMovementKey should win over such a shortcut has to be covered
// here too.
bool LogPane::OverridesShortcut(const QKeyEvent* event) {
    if (IsUndoKey(event) || IsRedoKey(event))
        return true;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier ||
        modifiers == Qt::KeypadModifier) {
        // Qt's codes for keys that type a character lie below Key_Escape, where the special keys
        // begin.
        if (event->key() < Qt::Key_Escape)
            return true;
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Delete:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Backspace:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Tab:
            return true;
        default:
            // Without Ctrl or Alt, other special keys, such as the function keys, are left to the
            // window and never reach the list below.
            return false;
        }
    }
    for (QKeySequence::StandardKey key :
         {QKeySequence::Copy, QKeySequence::Paste, QKeySequence::Cut, QKeySequence::SelectAll,
          QKeySequence::MoveToNextWord, QKeySequence::MoveToPreviousWord,
          QKeySequence::MoveToStartOfDocument, QKeySequence::MoveToEndOfDocument,
          QKeySequence::SelectNextWord, QKeySequence::SelectPreviousWord,
          QKeySequence::SelectStartOfDocument, QKeySequence::SelectEndOfDocument,
          QKeySequence::SelectStartOfLine, QKeySequence::SelectEndOfLine,
          QKeySequence::DeleteEndOfWord, QKeySequence::DeleteStartOfWord}) {
        if (event->matches(key))
            return true;
    }
    return false;
}

// Returns true for a key it knows, even when the key had nothing to do, such as an undo with no
// history, so that it is not then typed as text or passed on.
bool LogPane::HandleEditingKey(QKeyEvent* event) {
    if (IsUndoKey(event)) {
        Undo();
    } else if (IsRedoKey(event)) {
        Redo();
    } else if (event->matches(QKeySequence::SelectAll)) {
        SelectAll();
    } else if (event->matches(QKeySequence::Copy)) {
        Copy();
    } else if (event->matches(QKeySequence::Cut)) {
        Cut();
    } else if (event->matches(QKeySequence::Paste)) {
        Paste();
    } else if (event->key() == Qt::Key_Backspace &&
               !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))) {
        // With a selection, deleting from the caret to the anchor removes exactly what is
        // selected. Ctrl is kept out by the condition above, which leaves Ctrl+Backspace to the
        // deletion of a word below.
        DeleteTo(HasSelection() ? anchor_ : PreviousCodePoint(caret_));
    } else if (event->matches(QKeySequence::Delete)) {
        DeleteTo(HasSelection() ? anchor_ : NextCharacter(caret_));
    } else if (event->matches(QKeySequence::DeleteEndOfWord)) {
        DeleteTo(HasSelection() ? anchor_ : NextWord(caret_));
    } else if (event->matches(QKeySequence::DeleteStartOfWord)) {
        DeleteTo(HasSelection() ? anchor_ : PreviousWord(caret_));
    } else if (event->matches(QKeySequence::InsertParagraphSeparator) ||
               event->matches(QKeySequence::InsertLineSeparator)) {
        InsertText(QStringLiteral("\n"));
    } else {
        return false;
    }
    return true;
}

bool LogPane::HandleMovementKey(QKeyEvent* event) {
    enum class Move {
        NextCharacter,
        PreviousCharacter,
        NextWord,
        PreviousWord,
        NextRow,
        PreviousRow,
        RowStart,
        RowEnd,
        LineStart,
        LineEnd,
        TextStart,
        TextEnd,
        NextPage,
        PreviousPage,
    };
    struct Binding {
        QKeySequence::StandardKey move;
        QKeySequence::StandardKey select;
        Move what;
    };
    // Pairs each movement with the key that does the same while selecting. The first row that
    // matches wins, so the order matters if a platform gives one key two meanings.
    static constexpr Binding kBindings[] = {
        {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar, Move::NextCharacter},
        {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar,
         Move::PreviousCharacter},
        {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord, Move::NextWord},
        {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord, Move::PreviousWord},
        {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine, Move::NextRow},
        {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine, Move::PreviousRow},
        {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine, Move::RowStart},
        {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine, Move::RowEnd},
        {QKeySequence::MoveToStartOfBlock, QKeySequence::SelectStartOfBlock, Move::LineStart},
        {QKeySequence::MoveToEndOfBlock, QKeySequence::SelectEndOfBlock, Move::LineEnd},
        {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument, Move::TextStart},
        {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument, Move::TextEnd},
        {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage, Move::NextPage},
        {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage, Move::PreviousPage},
    };
    const Binding* binding = nullptr;
    bool select = false;
    for (const Binding& candidate : kBindings) {
        if (event->matches(candidate.move) || event->matches(candidate.select)) {
            binding = &candidate;
            // Decides whether the anchor stays: a selecting key keeps it, and a plain one brings
            // it along with the caret.
            select = event->matches(candidate.select);
            break;
        }
    }
    if (binding == nullptr)
        return false;

    const bool vertical = binding->what == Move::NextRow || binding->what == Move::PreviousRow ||
                          binding->what == Move::NextPage || binding->what == Move::PreviousPage;
    // Any sideways move gives up the kept column; moves by row or page need it and leave it.
    if (!vertical)
        desiredX_ = -1;
    Offset to = caret_;
    switch (binding->what) {
    case Move::NextCharacter:
    case Move::PreviousCharacter: {
        // Right and Left move as the text shows. Without Shift, a selection
        // collapses to its side.
        const bool right = binding->what == Move::NextCharacter;
        // In a right-to-left line the Left key leads forward in the text. With bytes 3 to 8
        // selected in a left-to-right line, Right puts the caret at 8, not one character beyond.
        const bool forward = right != CaretLineIsRightToLeft();
        if (HasSelection() && !select)
            to = forward ? std::max(caret_, anchor_) : std::min(caret_, anchor_);
        else
            to = VisualMove(caret_, right);
        break;
    }
    case Move::NextWord:
        to = NextWord(caret_);
        break;
    case Move::PreviousWord:
        to = PreviousWord(caret_);
        break;
    case Move::NextRow:
        to = VerticalMove(1);
        break;
    case Move::PreviousRow:
        to = VerticalMove(-1);
        break;
    case Move::RowStart:
        to = RowStart(caret_);
        break;
    case Move::RowEnd:
        to = RowEnd(caret_);
        break;
    case Move::LineStart:
        to = text_.LineStart(text_.LineOf(caret_));
        break;
    case Move::LineEnd:
        to = text_.LineEnd(text_.LineOf(caret_));
        break;
    case Move::TextStart:
        to = 0;
        break;
    case Move::TextEnd:
        to = text_.Size();
        break;
    case Move::NextPage:
    case Move::PreviousPage:
        // PageMove scrolls and moves the caret itself, so the common MoveCaret below must not run
        // with the old value of `to`.
        PageMove(binding->what == Move::NextPage, select);
        EnsureCaretVisible();
        return true;
    }
    MoveCaret(to, select);
    EnsureCaretVisible();
    return true;
}

void LogPane::keyPressEvent(QKeyEvent* event) {
    // Commands come before text, since a key such as Return can also carry text of its own.
    if (HandleEditingKey(event) || HandleMovementKey(event)) {
        event->accept();
        return;
    }
    const QString text = event->text();
    // A character beyond the 16-bit range comes as a surrogate pair.
    const char32_t first = text.isEmpty() ? 0 : QStringView(text).toUcs4().front();
    // Control characters, which Ctrl with a letter can produce, are not printable and so are not
    // typed; Tab is the one exception.
    if (!text.isEmpty() && (QChar::isPrint(first) || first == u'\t')) {
        InsertText(text, true);
        event->accept();
        return;
    }
    // An ignored key goes on to the parent widget.
    event->ignore();
}

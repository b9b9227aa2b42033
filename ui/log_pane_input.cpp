// The results pane's mouse, input method, clipboard and context menu.

#include "log_pane.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyleHints>
#include <QTextCharFormat>

#include <algorithm>
#include <cstdlib>

namespace {

// The shortcut shown beside a menu item, as Qt's own editors show it.
QString ShortcutSuffix(QKeySequence::StandardKey key) {
    // Either the application attribute or the platform's style hint can turn shortcuts off, and
    // the item then shows its text alone.
    if (QCoreApplication::testAttribute(Qt::AA_DontShowShortcutsInContextMenus) ||
        !QGuiApplication::styleHints()->showShortcutsInContextMenus())
        return {};
    // QMenu draws what follows a tab in its shortcut column. This is display only: the action gets
    // no key binding from it.
    return u'\t' + QKeySequence(key).toString(QKeySequence::NativeText);
}

// The largest selection, in bytes, that an input method is told about.
constexpr qint64 kLargestSelectionForInputMethod = 64 * 1024;

// A text of Qt's own editing menu, translated as Qt translates it.
QString EditorText(const char* text) {
    // The lookup matches on context and exact source text, ampersand included. A text that differs
    // from Qt's own comes back untranslated.
    return QCoreApplication::translate("QWidgetTextControl", text);
}

} // namespace

// With nothing selected the clipboard keeps what it held, instead of being emptied.
void LogPane::Copy() {
    if (HasSelection())
        QGuiApplication::clipboard()->setText(SelectedText());
}

// The copy has to come first, since the deletion takes away the text that SelectedText reads.
void LogPane::Cut() {
    if (!HasSelection())
        return;
    Copy();
    DeleteSelection();
}

void LogPane::Paste() {
    InsertFromMimeData(QGuiApplication::clipboard()->mimeData());
}

// Paste, the middle button and a drop all insert through here. Null data, or data without text,
// changes nothing.
void LogPane::InsertFromMimeData(const QMimeData* source) {
    if (source != nullptr && source->hasText())
        InsertText(source->text());
}

// Runs when a mouse selection ends and after a double click, so that a middle click can paste it.
// It leaves the ordinary clipboard alone, and does nothing on platforms without a selection
// clipboard.
void LogPane::CopyToSelectionClipboard() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (HasSelection() && clipboard->supportsSelection())
        clipboard->setText(SelectedText(), QClipboard::Selection);
}

// Which items are enabled is settled once, while the menu is built, so each request needs a new
// menu. The pane is its parent, but the caller must arrange for an earlier deletion or used menus
// pile up until the pane goes.
QMenu* LogPane::CreateContextMenu() {
    auto* menu = new QMenu(this);
    const bool selection = HasSelection();
    const auto add = [&](const char* text, const QString& shortcut, const char* name, bool enabled,
                         void (LogPane::*act)()) {
        QAction* action = menu->addAction(EditorText(text) + shortcut, this, act);
        action->setEnabled(enabled);
        action->setObjectName(QString::fromLatin1(name));
    };
    const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData();
    add("&Undo", ShortcutSuffix(QKeySequence::Undo), "edit-undo", CanUndo(), &LogPane::Undo);
    add("&Redo", ShortcutSuffix(QKeySequence::Redo), "edit-redo", CanRedo(), &LogPane::Redo);
    menu->addSeparator();
    add("Cu&t", ShortcutSuffix(QKeySequence::Cut), "edit-cut", selection, &LogPane::Cut);
    add("&Copy", ShortcutSuffix(QKeySequence::Copy), "edit-copy", selection, &LogPane::Copy);
    add("&Paste", ShortcutSuffix(QKeySequence::Paste), "edit-paste",
        clipboard != nullptr && clipboard->hasText(), &LogPane::Paste);
    add("Delete", QString(), "edit-delete", selection, &LogPane::DeleteSelection);
    menu->addSeparator();
    add("Select All", ShortcutSuffix(QKeySequence::SelectAll), "select-all", !text_.Empty(),
        &LogPane::SelectAll);
    return menu;
}

void LogPane::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = CreateContextMenu();
    // popup() returns at once, with the menu still open, so the menu has to delete itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Asked for from the keyboard, the menu opens at the caret.
    const QRect caret = CaretRect();
    // The caret's rectangle is null when the caret is scrolled out of view. The position that came
    // with the event is used then.
    if (event->reason() == QContextMenuEvent::Keyboard && !caret.isNull())
        menu->popup(viewport()->mapToGlobal(caret.bottomLeft()));
    else
        menu->popup(event->globalPos());
}

// A left press chooses the selection unit and the fixed end, then sets mouseSelecting_, without
// which the move and release handlers ignore their events.
void LogPane::mousePressEvent(QMouseEvent* event) {
    const QPointF point = event->position();
    if (event->button() == Qt::MiddleButton) {
        // The X11 way of pasting: the last selection, where clicked.
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (clipboard->supportsSelection()) {
            // The caret moves without extending, so the text goes in at the click and does not
            // replace an earlier selection.
            MoveCaret(OffsetAt(point), false);
            InsertFromMimeData(clipboard->mimeData(QClipboard::Selection));
        }
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    desiredX_ = -1;
    const Offset at = OffsetAt(point);
    // The timer runs only after a double click. A press counts as the third click if it comes
    // within the double-click interval and less than the drag distance from that point; otherwise
    // it starts a plain selection.
    if (tripleClickTimer_.isActive() &&
        (point - tripleClickPoint_).manhattanLength() < QApplication::startDragDistance()) {
        // A third click selects the whole line, its line break included.
        const LineNumber line = text_.LineOf(at);
        selectionUnit_ = SelectionUnit::Line;
        unitAnchorStart_ = text_.LineStart(line);
        unitAnchorEnd_ = std::min(text_.LineEnd(line) + 1, text_.Size());
        anchor_ = unitAnchorStart_;
        MoveCaret(unitAnchorEnd_, true);
    } else {
        selectionUnit_ = SelectionUnit::Character;
        // With Shift held the anchor stays, and the selection stretches from it to the click.
        MoveCaret(at, (event->modifiers() & Qt::ShiftModifier) != 0);
    }
    // Stopped after any left press, so a fourth quick click places the caret again instead of
    // selecting the line once more.
    tripleClickTimer_.stop();
    mouseSelecting_ = true;
    lastMousePoint_ = point;
    event->accept();
}

// Qt sends this in place of the second press, so it has to set up the same drag state that
// mousePressEvent does.
void LogPane::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const auto [from, to] = WordAt(OffsetAt(event->position()));
    selectionUnit_ = SelectionUnit::Word;
    // The word's bounds are remembered apart from anchor_, because a drag that goes on from here
    // may swap the anchor between them.
    unitAnchorStart_ = from;
    unitAnchorEnd_ = to;
    anchor_ = from;
    MoveCaret(to, true);
    mouseSelecting_ = true;
    tripleClickPoint_ = event->position();
    tripleClickTimer_.start(QApplication::doubleClickInterval(), this);
    CopyToSelectionClipboard();
    event->accept();
}

void LogPane::mouseMoveEvent(QMouseEvent* event) {
    // A move event carries no button of its own, so the held buttons are what is checked. Moves
    // that belong to no selection are passed on.
    if (!mouseSelecting_ || !(event->buttons() & Qt::LeftButton)) {
        event->ignore();
        return;
    }
    lastMousePoint_ = event->position();
    ExtendMouseSelection(lastMousePoint_);
    // Only leaving by the top or bottom scrolls. The 50 ms timer is started just once per exit:
    // restarting it at each move would put off its tick for as long as the mouse kept moving.
    const bool outside = lastMousePoint_.y() < 0 || lastMousePoint_.y() >= viewport()->height();
    if (!outside)
        autoScrollTimer_.stop();
    else if (!autoScrollTimer_.isActive())
        autoScrollTimer_.start(50, this);
    event->accept();
}

void LogPane::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !mouseSelecting_) {
        event->ignore();
        return;
    }
    mouseSelecting_ = false;
    autoScrollTimer_.stop();
    // Published once, at the end of the drag, which spares converting the selection to text at
    // every move.
    CopyToSelectionClipboard();
    event->accept();
}

// Finds the unit under the point and selects from the unit first clicked up to it. In character
// mode the anchor never changes and only the caret follows.
void LogPane::ExtendMouseSelection(QPointF point) {
    const Offset at = OffsetAt(point);
    Offset from = at;
    Offset to = at;
    switch (selectionUnit_) {
    case SelectionUnit::Character:
        MoveCaret(at, true);
        EnsureCaretVisible();
        return;
    case SelectionUnit::Word:
        std::tie(from, to) = WordAt(at);
        break;
    case SelectionUnit::Line: {
        const LineNumber line = text_.LineOf(at);
        from = text_.LineStart(line);
        to = std::min(text_.LineEnd(line) + 1, text_.Size());
        break;
    }
    }
    // Whole words or lines, from the first one chosen on.
    if (from < unitAnchorStart_) {
        // Dragging back past the first unit puts the anchor at its far end, so that it stays
        // selected. With the word 10 to 15 chosen, reaching the word 4 to 8 gives anchor 15 and
        // caret 4.
        anchor_ = unitAnchorEnd_;
        MoveCaret(from, true);
    } else {
        anchor_ = unitAnchorStart_;
        // Forward, the same word with 20 to 24 gives anchor 10 and caret 24. The maximum keeps the
        // first unit whole while the pointer is still on it.
        MoveCaret(std::max(to, unitAnchorEnd_), true);
    }
    EnsureCaretVisible();
}

void LogPane::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
    else
        event->ignore();
}

void LogPane::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
    else
        event->ignore();
}

void LogPane::dropEvent(QDropEvent* event) {
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    // Clears the selection and puts the caret at the drop point, where the insertion then takes
    // place.
    MoveCaret(OffsetAt(event->position()), false);
    InsertFromMimeData(event->mimeData());
    event->acceptProposedAction();
    setFocus(Qt::MouseFocusReason);
}

// The order matters: committed text goes into the log first, then the new composition is stored,
// and last the attributes are read, since they refer to that composition or to the text after the
// commit.
void LogPane::inputMethodEvent(QInputMethodEvent* event) {
    // Composing starts in place of the selection.
    if (HasSelection() && !event->preeditString().isEmpty() && event->commitString().isEmpty() &&
        event->replacementLength() == 0)
        DeleteSelection();
    // A replacement with an empty commit string also passes, as it still removes text.
    if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
        if (event->replacementLength() > 0) {
            // The part of the caret's line the input method replaces.
            const LineNumber line = text_.LineOf(caret_);
            const Offset start = text_.LineStart(line);
            const LineText& text = Layout(line).text;
            const int at = text.PositionAt(static_cast<int>(caret_ - start));
            // The start counts from the caret in characters and may be negative: with the caret at
            // 5, start -3 and length 3 give 2 to 5. Clamping to the line keeps the replacement
            // from reaching across a line break.
            const int from = std::clamp(at + event->replacementStart(), 0, text.Length());
            const int to = std::clamp(from + event->replacementLength(), from, text.Length());
            // Character positions are turned back into byte offsets, and the range becomes the
            // selection that the insertion replaces.
            anchor_ = start + text.ByteAt(from);
            caret_ = start + text.ByteAt(to);
        }
        InsertText(event->commitString(), true);
    }
    // The composition is kept beside the text and is not stored in it; SyncPreedit hands it to the
    // layouts for display.
    preedit_ = event->preeditString();
    // The caret stands at the end of the composition unless a Cursor attribute below says
    // otherwise.
    preeditCaret_ = static_cast<int>(preedit_.size());
    preeditFormats_.clear();
    for (const QInputMethodEvent::Attribute& attribute : event->attributes()) {
        if (attribute.type == QInputMethodEvent::Selection) {
            // The input method selects within the caret's line.
            const LineNumber line = text_.LineOf(caret_);
            const Offset start = text_.LineStart(line);
            const LineText text(text_.Line(line));
            const int from = std::clamp(attribute.start, 0, text.Length());
            // A negative length puts the caret before the anchor: start 6 and length -4 give
            // anchor 6 and caret 2. Each end is clamped by itself.
            const int to = std::clamp(attribute.start + attribute.length, 0, text.Length());
            anchor_ = start + text.ByteAt(from);
            caret_ = start + text.ByteAt(to);
            desiredX_ = -1;
        } else if (attribute.type == QInputMethodEvent::Cursor) {
            preeditCaret_ = std::clamp(attribute.start, 0, static_cast<int>(preedit_.size()));
        } else if (attribute.type == QInputMethodEvent::TextFormat) {
            const QTextCharFormat format =
                qvariant_cast<QTextFormat>(attribute.value).toCharFormat();
            if (format.isValid())
                preeditFormats_.append({attribute.start, attribute.length, format});
        }
    }
    CaretMoved();
    EnsureCaretVisible();
    event->accept();
}

// Gives the layouts the composition at the caret's place in its line, or line -1 when there is
// none.
void LogPane::SyncPreedit() {
    if (preedit_.isEmpty()) {
        layouts_.SetPreedit(-1, 0, QString(), {});
        return;
    }
    const LineNumber line = text_.LineOf(caret_);
    const LineText text(text_.Line(line));
    const int at = text.PositionAt(static_cast<int>(caret_ - text_.LineStart(line)));
    QList<QTextLayout::FormatRange> formats = preeditFormats_;
    // The stored ranges count from the start of the composition, the layout's from the start of
    // the line: at position 12, a range starting at 2 becomes 14. Shifting a copy keeps a second
    // call from adding the offset twice.
    for (QTextLayout::FormatRange& range : formats)
        range.start += at;
    layouts_.SetPreedit(line, at, preedit_, formats);
}

QVariant LogPane::inputMethodQuery(Qt::InputMethodQuery query) const {
    // The answers need the caret's line laid out, which only fills the
    // layout cache.
    auto* self = const_cast<LogPane*>(this);
    switch (query) {
    case Qt::ImEnabled:
        return isEnabled();
    case Qt::ImReadOnly:
        return false;
    case Qt::ImFont:
        return font();
    case Qt::ImCursorRectangle:
        // OffsetRect answers in viewport coordinates, while the input method expects those of the
        // pane itself.
        return self->OffsetRect(caret_).toAlignedRect().translated(viewport()->pos());
    case Qt::ImAnchorRectangle:
        return self->OffsetRect(anchor_).toAlignedRect().translated(viewport()->pos());
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition:
    case Qt::ImSurroundingText:
    case Qt::ImTextBeforeCursor:
    case Qt::ImTextAfterCursor: {
        // The surrounding text is the caret's line alone, so the positions given here count
        // characters from that line's start.
        const LineNumber line = text_.LineOf(caret_);
        const Offset start = text_.LineStart(line);
        const LineText& text = self->Layout(line).text;
        const int at = text.PositionAt(static_cast<int>(caret_ - start));
        if (query == Qt::ImCursorPosition)
            return at;
        if (query == Qt::ImAnchorPosition) {
            // The anchor may be on another line. For a line from 100 to 140, an anchor at 20 is
            // taken as 100 and reported as position 0.
            const Offset anchor = std::clamp(anchor_, start, text_.LineEnd(line));
            return text.PositionAt(static_cast<int>(anchor - start));
        }
        if (query == Qt::ImTextBeforeCursor)
            return text.Text().left(at);
        if (query == Qt::ImTextAfterCursor)
            return text.Text().mid(at);
        return text.Text();
    }
    case Qt::ImCurrentSelection:
        // Input methods ask at every move of the caret: a selection of the
        // whole log is not worth converting each time.
        return std::abs(caret_ - anchor_) <= kLargestSelectionForInputMethod ? SelectedText()
                                                                             : QString();
    // Unlike the cursor position above, this is a byte offset into the whole text.
    case Qt::ImAbsolutePosition:
        return static_cast<qlonglong>(caret_);
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

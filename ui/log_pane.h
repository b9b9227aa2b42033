#pragma once

#include "edit_history.h"
#include "line_layouts.h"
#include "run_host.h"
#include "text_store.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QString>
#include <QTimer>

#include <string>
#include <string_view>

class QMenu;
class QMimeData;

// The results pane: an editable plain-text view that is also the run log.
// The engine appends whole blocks at the very end, whatever the user's
// caret or selection; the user may type anywhere, and what is typed belongs
// to the log.
//
// The text is kept as UTF-8 with an index of its lines (TextStore), so that
// appending costs a copy of the bytes. Only the lines on screen are ever
// laid out, and converted for Qt only then. Appended text shows a few times
// a second: a walk that appends a line per entry pays for one scroll and
// one repaint per batch rather than per line.
//
// The view scrolls by rows: its top is a row of a logical line, and the
// scroll bar counts logical lines. Lines wrap at the pane's width.
//
// The user's edits, not a run's text, go into an undo history (EditHistory)
// that a run starting forgets. Screen readers read the pane through
// LogPaneAccessible.
class LogPane : public QAbstractScrollArea, public mirvex::RunLog {
    Q_OBJECT

public:
    using Offset = TextStore::Offset;
    using LineNumber = TextStore::LineNumber;

    explicit LogPane(QWidget* parent = nullptr);

    bool AtLineStart() const override;
    // A run's own text, added at the end: not a step the user can undo.
    void AppendText(const std::string& text) override;
    // Empties the pane as a run or an undo starts: the edits before it can
    // no longer be undone.
    void ClearLog() override;
    // Empties the pane at the user's word (清空记录): one step the user can
    // undo, until the next run starts.
    void ClearByUser();

    // The user's edits, undone and done again, newest first.
    void Undo();
    void Redo();
    bool CanUndo() const { return history_.CanUndo(); }
    bool CanRedo() const { return history_.CanRedo(); }
    // The memory the undo history takes up for its text.
    std::size_t HistoryBytes() const { return history_.HeldBytes(); }

    // Shows the appended text now, scrolled as it would be a moment later.
    void Flush();
    // The whole text of the log.
    QString Text() const;
    std::string Utf8Text() const { return text_.ToString(); }
    LineNumber LineCount() const { return text_.LineCount(); }
    // The memory the text and its index take up.
    std::size_t HeldBytes() const { return text_.HeldBytes(); }

    // Replaces the whole text, the caret at its start (the form sets the
    // pane's first text this way).
    void setPlainText(const QString& text);
    // Whether Tab moves the focus on rather than typing a tab.
    bool tabChangesFocus() const { return tabChangesFocus_; }
    void setTabChangesFocus(bool changes) { tabChangesFocus_ = changes; }

    // The caret and the selection, as byte offsets into Utf8Text().
    Offset CaretOffset() const { return caret_; }
    // Selects from `anchor` to `caret`, both at character boundaries.
    void Select(Offset anchor, Offset caret);
    bool HasSelection() const { return caret_ != anchor_; }
    QString SelectedText() const;
    void SelectAll();
    void Copy();
    void Cut();
    void Paste();
    void DeleteSelection();
    // The standard editing menu, in the language of Qt's translation; the
    // caller owns it.
    QMenu* CreateContextMenu();

    // Where the view stands: the first logical line shown, whether it shows
    // the end of the text, the caret's rectangle and a line's rectangle in
    // the viewport (empty when off screen).
    LineNumber FirstVisibleLine() const { return top_.line; }
    bool ShowsEnd() const { return top_ == bottom_; }
    QRect CaretRect();
    QRect LineRect(LineNumber line);

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    // A row of a logical line: where the view's top stands.
    struct RowPosition {
        LineNumber line = 0;
        int row = 0;
        auto operator<=>(const RowPosition&) const = default;
    };
    // How a drag with the mouse extends the selection.
    enum class SelectionUnit { Character, Word, Line };

    // Scrolling (log_pane_view.cpp).
    const LineLayouts::Line& Layout(LineNumber line);
    qreal TopMargin() const;
    RowPosition LastRow();
    RowPosition RowBefore(RowPosition position);
    RowPosition RowAfter(RowPosition position);
    RowPosition StepRows(RowPosition from, int rows);
    // The highest top for which the rows from it down to `last` fit in
    // `space` pixels.
    RowPosition FirstRowFitting(RowPosition last, qreal space);
    void UpdateScrollRange();
    void SyncScrollBar();
    void SetTop(RowPosition top);
    void ScrollRows(int rows);
    void UpdateLayoutWidth();
    // The caret's row and its rectangle in the viewport, when on screen.
    RowPosition CaretRow();
    QRectF OffsetRect(Offset offset);
    Offset OffsetAt(QPointF point);
    void EnsureCaretVisible();

    // Editing (log_pane_editing.cpp).
    TextStore::Pieces Replace(Offset at, Offset length, const TextStore::Pieces& text);
    // An edit of the user's: a step of the undo history.
    void Edit(Offset at, Offset length, TextStore::Pieces text, bool typing);
    // Puts `text` in place of the selection.
    void InsertText(const QString& text, bool typing = false);
    // Deletes from the caret to `other`.
    void DeleteTo(Offset other);
    void ApplyHistoryStep(EditHistory::Step& step);
    void ResetView();
    void MoveCaret(Offset to, bool keepAnchor);
    static bool OverridesShortcut(const QKeyEvent* event);
    bool HandleEditingKey(QKeyEvent* event);
    bool HandleMovementKey(QKeyEvent* event);
    Offset NextCharacter(Offset from);
    Offset PreviousCharacter(Offset from);
    Offset PreviousCodePoint(Offset from);
    // A character to the right or the left, as the text shows.
    Offset VisualMove(Offset from, bool right);
    bool CaretLineIsRightToLeft();
    Offset NextWord(Offset from);
    Offset PreviousWord(Offset from);
    std::pair<Offset, Offset> WordAt(Offset at);
    Offset RowStart(Offset at);
    Offset RowEnd(Offset at);
    Offset VerticalMove(int rows);
    void PageMove(bool down, bool keepAnchor);
    qreal CaretX();
    void CaretMoved();

    // What screen readers are told (log_pane_accessible.cpp): every change
    // of the text and of the caret, while one listens. A run's appended text
    // is told once it shows, as one insertion.
    friend class LogPaneAccessible;
    void NotifyTextChanged(Offset at, const TextStore::Pieces& removed,
                           const TextStore::Pieces& inserted);
    void NotifyAppended();
    void NotifyAllRemoved();
    void NotifyCaretMoved();

    // Mouse, clipboard and menu (log_pane_input.cpp).
    void ExtendMouseSelection(QPointF point);
    void InsertFromMimeData(const QMimeData* source);
    void CopyToSelectionClipboard();
    void ShowCaret(bool shown);
    void SyncPreedit();

    TextStore text_;
    EditHistory history_;
    LineLayouts layouts_;
    Offset caret_ = 0;
    Offset anchor_ = 0;
    qreal desiredX_ = -1; // kept through moves up and down
    RowPosition top_;
    RowPosition bottom_; // the top that shows the end of the text
    bool following_ = true;
    bool syncingScrollBar_ = false;
    bool updatingRange_ = false;
    bool rangeStale_ = false;
    bool tabChangesFocus_ = false;
    int wheelRemainder_ = 0;
    QTimer showTimer_;
    Offset appendedFrom_ = -1;             // where the text appended since it last showed starts
    EditHistory::Selection toldSelection_; // as screen readers last heard of it

    bool caretShown_ = false;
    QBasicTimer blinkTimer_;
    QString preedit_;
    int preeditCaret_ = 0;
    QList<QTextLayout::FormatRange> preeditFormats_;

    SelectionUnit selectionUnit_ = SelectionUnit::Character;
    Offset unitAnchorStart_ = 0;
    Offset unitAnchorEnd_ = 0;
    bool mouseSelecting_ = false;
    QPointF lastMousePoint_;
    QBasicTimer autoScrollTimer_;
    QBasicTimer tripleClickTimer_;
    QPointF tripleClickPoint_;
};

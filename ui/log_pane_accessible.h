#pragma once

#include <QAccessibleWidget>

class LogPane;

// The results pane as screen readers see it: a multi-line editable text,
// with its caret, its selection, its text by characters, words, rows and
// lines, and where each character stands on screen. Positions are those
// of Qt's accessibility, UTF-16 units from the start of the text.
class LogPaneAccessible : public QAccessibleWidget,
                          public QAccessibleTextInterface,
                          public QAccessibleEditableTextInterface {
public:
    explicit LogPaneAccessible(LogPane* pane);

    void* interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;

    // The pane's name and the like, as for any widget; its text below.
    using QAccessibleWidget::text;

    // QAccessibleTextInterface.
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                             int* startOffset, int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                            int* startOffset, int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

    // QAccessibleEditableTextInterface: changes the user may undo.
    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int startOffset, int endOffset, const QString& text) override;

    // Makes Qt ask this class for every pane's interface.
    static void Install();
    // Whether a screen reader listens: only then does the pane tell of its
    // changes, so that a run's text costs nothing more without one.
    static bool Listening();
    // Tells Qt's accessibility of a change, or the sink in its place: a
    // program that checks what a screen reader would hear takes the events
    // there, as though one listened. Gives back the sink it replaces.
    using EventSink = void (*)(QAccessibleEvent* event);
    static void Tell(QAccessibleEvent& event);
    static EventSink SetEventSink(EventSink sink);

private:
    LogPane* Pane() const;
    // The unit of text (a character, a word, a row...) that holds `offset`,
    // as [start, end).
    std::pair<int, int> UnitAt(int offset, QAccessible::TextBoundaryType boundaryType) const;
};

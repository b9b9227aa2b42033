#include "log_pane.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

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
}

bool LogPane::AtLineStart() const {
    // The last block is empty exactly when the text is empty or ends in a
    // line break (the length counts the block's own separator).
    return document()->lastBlock().length() <= 1;
}

void LogPane::AppendText(const std::string& text) {
    if (text.empty())
        return;
    QScrollBar* bar = verticalScrollBar();
    const bool following = bar->value() == bar->maximum();
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    end.insertText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    // A reader at the bottom keeps seeing the newest lines; one who has
    // scrolled up to read is left where they are.
    if (following)
        bar->setValue(bar->maximum());
}

void LogPane::ClearLog() {
    clear();
}

#pragma once

#include "run_host.h"
#include "run_log.h"

#include <QPlainTextEdit>
#include <QString>
#include <QTimer>

#include <string>

// The results pane: an editable plain-text view that is also the run log.
// The engine appends whole blocks at the very end, whatever the user's
// caret or selection; the user may type anywhere, and what is typed belongs
// to the log.
//
// Appended text is gathered and put into the document a few times a second,
// in one insertion each time, so a walk that appends a line per entry pays
// for one insertion, one scroll and one repaint per batch rather than per
// line; only the visible part of the text is ever laid out. Anything that
// reads or edits the text (the user's input, Text()) first puts the
// gathered text in place, so the order of the log is never changed.
class LogPane : public QPlainTextEdit, public mirvex::RunLog {
    Q_OBJECT

public:
    explicit LogPane(QWidget* parent = nullptr);

    bool AtLineStart() const override;
    void AppendText(const std::string& text) override;
    void ClearLog() override;

    // Puts the gathered text into the document now.
    void Flush();
    // The whole text of the log, gathered text included.
    QString Text();

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    std::string pending_; // UTF-8, not yet in the document
    QTimer flushTimer_;
};

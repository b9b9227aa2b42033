#pragma once

#include "run_host.h"
#include "run_log.h"

#include <QPlainTextEdit>

// The results pane: an editable plain-text view that is also the run log.
// The engine appends whole blocks at the very end, whatever the user's
// caret or selection; the user may type anywhere, and what is typed belongs
// to the log. Only the visible part of the text is laid out, so appending
// costs the same however long the log has grown.
class LogPane : public QPlainTextEdit, public mirvex::RunLog {
    Q_OBJECT

public:
    explicit LogPane(QWidget* parent = nullptr);

    bool AtLineStart() const override;
    void AppendText(const std::string& text) override;
    void ClearLog() override;
};

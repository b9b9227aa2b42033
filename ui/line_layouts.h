#pragma once

#include "line_text.h"
#include "text_store.h"

#include <QFont>
#include <QList>
#include <QTextLayout>
#include <QTextOption>

#include <map>
#include <memory>

// The layouts of the pane's lines that are on screen or near it, made when
// first needed and kept until the text, the font or the width changes.
// Each logical line wraps at the pane's width into rows; its rows sit one
// below the other from y = 0, its text kTextMargin in from the left.
class LineLayouts {
public:
    // The space around the text, as a plain-text editor leaves it.
    static constexpr qreal kTextMargin = 4;

    struct Line {
        explicit Line(std::string_view bytes) : text(bytes) {}

        LineText text;
        QTextLayout layout;
        qreal height = 0;
        // The input method's text being composed, shown inside this line.
        int preeditAt = -1;
        int preeditLength = 0;

        int Rows() const { return layout.lineCount(); }
        qreal RowTop(int row) const { return row < Rows() ? layout.lineAt(row).y() : height; }
        qreal RowBottom(int row) const { return row + 1 < Rows() ? RowTop(row + 1) : height; }
        // From a position in the line's text to one in the layout, which
        // holds the text being composed too, and back.
        int ToLayout(int position) const {
            return preeditAt >= 0 && position >= preeditAt ? position + preeditLength : position;
        }
        int FromLayout(int position) const;
        // The row that shows a position of the line's text.
        int RowOf(int position) const;
    };

    void SetFont(const QFont& font);
    // The width the rows wrap at: the pane's, less the margins.
    void SetWidth(qreal width);
    // The text being composed, shown at `position` of `line`; an empty
    // text shows none.
    void SetPreedit(TextStore::LineNumber line, int position, const QString& text,
                    const QList<QTextLayout::FormatRange>& formats);

    const Line& Get(const TextStore& text, TextStore::LineNumber line);

    void Clear() { lines_.clear(); }
    void Forget(TextStore::LineNumber line) { lines_.erase(line); }
    void ForgetFrom(TextStore::LineNumber line);
    // Keeps the layouts of lines [first, last] and drops the others once
    // there are many.
    void Trim(TextStore::LineNumber first, TextStore::LineNumber last);

private:
    std::map<TextStore::LineNumber, std::unique_ptr<Line>> lines_;
    QFont font_;
    qreal width_ = 0;
    TextStore::LineNumber preeditLine_ = -1;
    int preeditPosition_ = 0;
    QString preeditText_;
    QList<QTextLayout::FormatRange> preeditFormats_;
};

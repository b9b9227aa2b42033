#include "line_layouts.h"

#include <QTextLine>

#include <climits>
#include <cmath>

namespace {

// How many layouts may be kept beyond those asked to be kept.
constexpr std::size_t kKeptLayouts = 512;

} // namespace

int LineLayouts::Line::FromLayout(int position) const {
    if (preeditAt < 0 || position < preeditAt)
        return position;
    return position <= preeditAt + preeditLength ? preeditAt : position - preeditLength;
}

int LineLayouts::Line::RowOf(int position) const {
    const QTextLine row = layout.lineForTextPosition(ToLayout(position));
    return row.isValid() ? row.lineNumber() : Rows() - 1;
}

void LineLayouts::SetFont(const QFont& font) {
    if (font == font_ && font.resolveMask() == font_.resolveMask())
        return;
    font_ = font;
    lines_.clear();
}

void LineLayouts::SetWidth(qreal width) {
    if (width == width_)
        return;
    width_ = width;
    lines_.clear();
}

void LineLayouts::SetPreedit(TextStore::LineNumber line, int position, const QString& text,
                             const QList<QTextLayout::FormatRange>& formats) {
    if (text.isEmpty())
        line = -1;
    if (line == preeditLine_ && position == preeditPosition_ && text == preeditText_ &&
        formats == preeditFormats_)
        return;
    Forget(preeditLine_);
    Forget(line);
    preeditLine_ = line;
    preeditPosition_ = position;
    preeditText_ = text;
    preeditFormats_ = formats;
}

const LineLayouts::Line& LineLayouts::Get(const TextStore& text, TextStore::LineNumber line) {
    std::unique_ptr<Line>& slot = lines_[line];
    if (slot)
        return *slot;
    slot = std::make_unique<Line>(text.Line(line));
    Line& laid = *slot;
    QTextLayout& layout = laid.layout;
    layout.setText(laid.text.Text());
    layout.setFont(font_);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    // The caret moves and stands as the text shows, right-to-left runs
    // included.
    layout.setCursorMoveStyle(Qt::VisualMoveStyle);
    if (line == preeditLine_) {
        laid.preeditAt = preeditPosition_;
        laid.preeditLength = static_cast<int>(preeditText_.size());
        layout.setPreeditArea(preeditPosition_, preeditText_);
        layout.setFormats(preeditFormats_);
    }
    // Laid out as a plain-text editor lays out a paragraph: rows one below
    // the other, leading included. With no width yet, nothing wraps.
    const qreal rowWidth = width_ > 0 ? width_ : qreal(INT_MAX);
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine()) {
        row.setLeadingIncluded(true);
        row.setLineWidth(rowWidth);
        row.setPosition(QPointF(kTextMargin, height));
        height += row.height();
        if (row.leading() < 0)
            height += std::ceil(row.leading());
    }
    layout.endLayout();
    laid.height = height;
    return laid;
}

void LineLayouts::ForgetFrom(TextStore::LineNumber line) {
    // Called for every block a run appends: most often there is nothing
    // laid out that far down.
    if (lines_.empty() || lines_.rbegin()->first < line)
        return;
    lines_.erase(lines_.lower_bound(line), lines_.end());
}

void LineLayouts::Trim(TextStore::LineNumber first, TextStore::LineNumber last) {
    if (lines_.size() <= kKeptLayouts)
        return;
    lines_.erase(lines_.begin(), lines_.lower_bound(first));
    lines_.erase(lines_.upper_bound(last), lines_.end());
}

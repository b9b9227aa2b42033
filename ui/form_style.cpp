#include "form_style.h"

#include <QPainter>
#include <QStyleOptionGroupBox>

namespace {

// The caption starts this far from the group box's left edge.
constexpr int kCaptionLeft = 8;

// The caption's height: one line of the group box's font.
int CaptionHeight(const QStyleOption& option) {
    return option.fontMetrics.height();
}

// The frame's top line runs through the middle of the caption.
int FrameTop(const QStyleOption& option) {
    return qMax(0, CaptionHeight(option) / 2 - 1);
}

} // namespace

FormStyle::FormStyle(QStyle* base) : QProxyStyle(base) {}

int FormStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                           const QWidget* widget) const {
    switch (metric) {
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight:
        return 13;
    case PM_CheckBoxLabelSpacing:
    case PM_RadioButtonLabelSpacing:
        return 4;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

QRect FormStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                SubControl sub, const QWidget* widget) const {
    const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    if (control != CC_GroupBox || box == nullptr || (box->subControls & SC_GroupBoxCheckBox))
        return QProxyStyle::subControlRect(control, option, sub, widget);
    const QRect all = box->rect;
    const int height = CaptionHeight(*box);
    switch (sub) {
    case SC_GroupBoxLabel:
        if (box->text.isEmpty())
            return {};
        return {all.left() + kCaptionLeft, all.top(), box->fontMetrics.horizontalAdvance(box->text),
                height};
    case SC_GroupBoxFrame:
        return all.adjusted(0, FrameTop(*box), 0, 0);
    case SC_GroupBoxContents:
        // Inside the caption's line and the two-pixel etched frame.
        return all.adjusted(2, height + 2, -2, -2);
    default:
        return QProxyStyle::subControlRect(control, option, sub, widget);
    }
}

void FormStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                   QPainter* painter, const QWidget* widget) const {
    const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    if (control != CC_GroupBox || box == nullptr || (box->subControls & SC_GroupBoxCheckBox)) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    painter->save();
    // An etched line: a shadow rectangle with a light one one pixel below
    // and to the right of it.
    const QRect frame = subControlRect(CC_GroupBox, box, SC_GroupBoxFrame, widget);
    if (frame.width() > 2 && frame.height() > 2) {
        const QRect inner(frame.left(), frame.top(), frame.width() - 2, frame.height() - 2);
        painter->setBrush(Qt::NoBrush);
        painter->setPen(box->palette.color(QPalette::Light));
        painter->drawRect(inner.translated(1, 1));
        painter->setPen(box->palette.color(QPalette::Mid));
        painter->drawRect(inner);
    }
    // The caption on the background, which hides the frame behind it.
    const QRect label = subControlRect(CC_GroupBox, box, SC_GroupBoxLabel, widget);
    if (!label.isEmpty()) {
        painter->fillRect(label, box->palette.brush(QPalette::Window));
        drawItemText(painter, label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic,
                     box->palette, box->state & State_Enabled, box->text, QPalette::WindowText);
    }
    painter->restore();
}

#pragma once

#include <QProxyStyle>

// The look the forms were laid out for, over whatever style the desktop
// gives: a group box's caption sits at its top-left corner, 8 pixels in,
// on an etched frame whose top line runs through the middle of the caption,
// so the controls the form places just below the caption stay clear of the
// frame; check boxes and radio buttons have a 13-pixel mark with their text
// 4 pixels after it, so captions fit the widths the form gives them.
class FormStyle : public QProxyStyle {
    Q_OBJECT

public:
    // Takes ownership of `base`; with none, wraps the desktop's own style.
    explicit FormStyle(QStyle* base = nullptr);

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget = nullptr) const override;
};

/*
 * Sets the font and label sizes once, then carries the box's position from each hide to the next
 * show through placed_ and lastPosition_.
 */
#include "UAboutBox.h"

#include <QGuiApplication>
#include <QHideEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QShowEvent>

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
    setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // The labels are measured with this font, so it is set before adjustSize.
    QFont formFont = font();
    formFont.setPixelSize(12);
    setFont(formFont);
    // The labels take the size of their text, at the places the form gives.
    for (QLabel* label : {ProductName, Label1, Version, Copyright, Label2})
        label->adjustSize();
}

void TAboutBox::showEvent(QShowEvent* event) {
    // Spontaneous events come from the window system, such as a restore after minimising, and must
    // not move the box.
    if (!event->spontaneous()) {
        if (placed_) {
            move(lastPosition_);
        } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            move(screen->geometry().center() - QPoint(width() / 2, height() / 2));
        }
    }
    QDialog::showEvent(event);
}

void TAboutBox::hideEvent(QHideEvent* event) {
    if (!event->spontaneous()) {
        lastPosition_ = pos();
        placed_ = true;
    }
    QDialog::hideEvent(event);
}

void TAboutBox::keyPressEvent(QKeyEvent* event) {
    // QDialog's own handler would reject the dialog on a plain Escape; other keys, Enter included,
    // still reach it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

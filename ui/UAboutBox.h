#pragma once

#include "ui_UAboutBox.h"

#include <QDialog>
#include <QPoint>

class QHideEvent;
class QKeyEvent;
class QShowEvent;

// The About box: the program's icon, title, description, version and
// authorship lines. "确认" closes it with the result Accepted (OK), the close
// box with Rejected (Cancel); Escape does nothing, as the box has no cancel
// button. It opens centred on the screen the first time and where it was
// last left afterwards.
class TAboutBox : public QDialog, public Ui::TAboutBox {
    Q_OBJECT

public:
    explicit TAboutBox(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool placed_ = false;
    QPoint lastPosition_;
};

#pragma once

#include <QLayout>
#include <QList>
#include <QRect>
#include <QSize>

class QScrollArea;
class QWidget;

namespace Ui {
class TFrmMain;
}

// The main form's arrangement as the window changes size. The form places
// its controls in pixels for one client area (862 x 478); at that size every
// control stays exactly where the form put it. From there the extra width
// goes to the path boxes (two parts in five, their browse buttons moving
// with them) and to the results pane (the rest), and the extra height to the
// pane; the other settings keep their places. Below the form's width the
// pane alone narrows; below its height the settings column scrolls, showing
// a scroll bar beside it, so every setting can still be reached.
//
// It is the client area's layout: the window takes its size hint (the
// form's size) and its minimum size from it.
class MainFormLayout : public QLayout {
public:
    // The smallest client area: with the menu bar, a title bar, borders and
    // a task bar it fits a 1024 x 768 screen at scale factor 1.5 (683 x 512
    // logical pixels).
    static constexpr QSize MinimumClient{640, 400};

    // Takes over the form's client area; the settings group moves into a
    // scroll box of its own (ScrollBox1) at the group's place.
    explicit MainFormLayout(Ui::TFrmMain& form);
    ~MainFormLayout() override;

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override;
    void setGeometry(const QRect& rect) override;
    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;

private:
    // A control and the geometry the form gives it.
    struct Placed {
        QWidget* widget;
        QRect form;
    };
    Placed Record(QWidget* widget);
    // Scrolls the settings column so that `setting`, one of its controls,
    // shows whole.
    void ScrollIntoView(const QWidget& setting);
    // The form's geometry moved and grown by the amounts given.
    static void Put(const Placed& placed, int dx, int dy, int dw, int dh);

    Ui::TFrmMain& form_;
    QScrollArea* scroll_;
    QList<QLayoutItem*> items_;
    QSize formClient_;
    Placed pages_, statusBar_, settings_, pane_, memo_;
    Placed path1_, path2_, browse1_, browse2_;
};

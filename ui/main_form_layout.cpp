#include "main_form_layout.h"

#include "ui_UMain.h"

#include <QApplication>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidgetItem>

#include <algorithm>

namespace {

// The settings column scrolls only with its scroll bar, the mouse wheel and
// the focus: the keys a control leaves alone (the arrows in a path box, Page
// Down on a button) go on to the window as they did before the column could
// scroll, instead of scrolling it.
class PassKeysOn : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        // Handled here without being accepted: it goes on to the parent.
        event->ignore();
        return true;
    }
};

} // namespace

MainFormLayout::MainFormLayout(Ui::TFrmMain& form)
    : QLayout(form.ClientArea), form_(form), scroll_(new QScrollArea(form.TabFiles)) {
    setContentsMargins(0, 0, 0, 0);
    pages_ = Record(form.PageControl1);
    statusBar_ = Record(form.StatusBar1);
    settings_ = Record(form.GroupBox1);
    pane_ = Record(form.GroupBox2);
    memo_ = Record(form.Memo);
    path1_ = Record(form.EditDir1);
    path2_ = Record(form.EditDir2);
    browse1_ = Record(form.BtnDir1);
    browse2_ = Record(form.BtnDir2);
    formClient_ = pages_.form.united(statusBar_.form).size();
    addWidget(form.PageControl1);
    addWidget(form.StatusBar1);

    // The scroll box takes the group's place and looks like nothing of its
    // own: no frame, no background, no stop in the Tab order.
    scroll_->setObjectName(QStringLiteral("ScrollBox1"));
    scroll_->setGeometry(settings_.form);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(false);
    scroll_->setWidget(form.GroupBox1);
    scroll_->viewport()->setAutoFillBackground(false);
    form.GroupBox1->setAutoFillBackground(false);
    scroll_->installEventFilter(new PassKeysOn(scroll_));

    // A setting that takes the focus (by Tab, the arrow keys or a click)
    // scrolls into view.
    QObject::connect(qApp, &QApplication::focusChanged, scroll_, [this](QWidget*, QWidget* now) {
        if (now != nullptr && scroll_->widget()->isAncestorOf(now))
            ScrollIntoView(*now);
    });
}

void MainFormLayout::ScrollIntoView(const QWidget& setting) {
    // Two rows around the setting show too: the label or the group caption
    // above it says what it is.
    constexpr int kRoom = 32;
    const QRect place(setting.mapTo(scroll_->widget(), QPoint(0, 0)), setting.size());
    QScrollBar* bar = scroll_->verticalScrollBar();
    const int height = scroll_->viewport()->height();
    if (place.top() - kRoom < bar->value())
        bar->setValue(place.top() - kRoom);
    else if (place.bottom() + kRoom >= bar->value() + height)
        bar->setValue(place.bottom() + kRoom - height + 1);
}

MainFormLayout::~MainFormLayout() {
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

MainFormLayout::Placed MainFormLayout::Record(QWidget* widget) {
    return {widget, widget->geometry()};
}

void MainFormLayout::Put(const Placed& placed, int dx, int dy, int dw, int dh) {
    placed.widget->setGeometry(placed.form.adjusted(dx, dy, dx + dw, dy + dh));
}

QSize MainFormLayout::sizeHint() const {
    return formClient_;
}

QSize MainFormLayout::minimumSize() const {
    return MinimumClient;
}

Qt::Orientations MainFormLayout::expandingDirections() const {
    return Qt::Horizontal | Qt::Vertical;
}

void MainFormLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const int dw = rect.width() - formClient_.width();
    const int dh = rect.height() - formClient_.height();
    Put(pages_, 0, 0, dw, dh);
    Put(statusBar_, 0, dh, dw, 0);

    // Two parts in five of the extra width lengthen the path boxes; the
    // pane has the rest, and alone gives up width below the form's.
    const int paths = dw > 0 ? dw * 2 / 5 : 0;
    // Shorter than the form, the column scrolls: its scroll bar stands
    // between the group and the pane, which narrows to make room for it.
    const bool scrolls = dh < 0;
    scroll_->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    const int bar = scrolls ? scroll_->verticalScrollBar()->sizeHint().width() : 0;
    scroll_->setGeometry(settings_.form.adjusted(0, 0, paths + bar, dh));
    form_.GroupBox1->resize(settings_.form.width() + paths,
                            settings_.form.height() + std::max(dh, 0));
    Put(path1_, 0, 0, paths, 0);
    Put(path2_, 0, 0, paths, 0);
    Put(browse1_, paths, 0, 0, 0);
    Put(browse2_, paths, 0, 0, 0);

    const int paneWidth = dw - paths - bar;
    Put(pane_, paths + bar, 0, paneWidth, dh);
    Put(memo_, 0, 0, paneWidth, dh);
}

void MainFormLayout::addItem(QLayoutItem* item) {
    items_.append(item);
}

QLayoutItem* MainFormLayout::itemAt(int index) const {
    return items_.value(index);
}

QLayoutItem* MainFormLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size())
        return nullptr;
    return items_.takeAt(index);
}

int MainFormLayout::count() const {
    return static_cast<int>(items_.size());
}

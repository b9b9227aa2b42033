// The main window: a fresh start, the host interface, runs through the
// window, Stop, errors, closing and the results pane's placement rule.

#include "UAboutBox.h"
#include "log_pane.h"
#include "run_log.h"
#include "ui_test_support.h"

#include <QAccessible>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QMap>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QWindow>

#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

using namespace uitest;

namespace {

QString Text(QWidget* widget) {
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return button->text();
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text();
    if (auto* group = qobject_cast<QGroupBox*>(widget))
        return group->title();
    return QStringLiteral("<no text>");
}

// A radio group's setting as the index of the item that stands for it: the
// items come in the order of the settings' values.
template <typename Setting> int ItemIndex(std::optional<Setting> setting) {
    return setting ? static_cast<int>(*setting) : -1;
}

// An object that throws when it receives a user event.
class Thrower : public QObject {
public:
    std::string message;
    bool standardKind = true;

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::User) {
            if (standardKind)
                throw std::runtime_error(message);
            throw 42;
        }
        return QObject::event(event);
    }
};

// A window whose engine meets an error at the second pair it compares:
// a folder walk reads automatic sync once as it starts (whether it looks
// for stale temporary files on side 2), then at every pair.
class FailingWindow : public ProbeWindow {
public:
    int reads = 0;
    bool AutoSync() override {
        if (++reads == 3)
            throw std::runtime_error("Invalid argument to date encode");
        return TFrmMain::AutoSync();
    }
};

// A widget's place in its window's coordinates.
QRect InWindow(const QWidget* widget) {
    return {widget->mapTo(widget->window(), QPoint(0, 0)), widget->size()};
}

// Every named control of the window's client area, by name, with its
// place in the window.
QMap<QByteArray, QRect> PlacesInWindow(const TFrmMain& window) {
    QMap<QByteArray, QRect> places;
    for (const QWidget* widget : window.centralWidget()->findChildren<QWidget*>()) {
        if (!widget->objectName().isEmpty() && !widget->objectName().startsWith(u"qt_"))
            places.insert(widget->objectName().toUtf8(), InWindow(widget));
    }
    return places;
}

// Resizes a shown window so that its client area is `client`.
bool ResizeClient(TFrmMain& window, const QSize& client) {
    window.resize(client + QSize(0, window.menuBar()->height()));
    return QTest::qWaitFor([&] { return window.centralWidget()->size() == client; });
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir temp_;
    QString Path(const QString& relative) const { return temp_.path() + u'/' + relative; }
    void Reset(const QString& relative) const { QDir(Path(relative)).removeRecursively(); }
    void SetPaths(TFrmMain& window, const QString& side1, const QString& side2) const {
        window.EditDir1->setText(Path(side1) + u'/');
        window.EditDir2->setText(Path(side2) + u'/');
    }
    // Three files on side 1, none on side 2.
    void MakeThreeFiles(const QString& side1, const QString& side2) const {
        Reset(side1);
        Reset(side2);
        WriteFile(Path(side1 + QStringLiteral("/a.txt")), 1);
        WriteFile(Path(side1 + QStringLiteral("/b.txt")), 2);
        WriteFile(Path(side1 + QStringLiteral("/c.txt")), 3);
        QDir().mkpath(Path(side2));
    }

    // For a run queued behind a stopped one: three files in PREFIX1 against
    // an empty PREFIX2, and one file in PREFIX3 against an empty PREFIX4.
    void MakeQueuedRunTrees(const QString& prefix) const {
        MakeThreeFiles(prefix + u'1', prefix + u'2');
        Reset(prefix + u'3');
        Reset(prefix + u'4');
        WriteFile(Path(prefix + QStringLiteral("3/x.txt")), 2);
        QDir().mkpath(Path(prefix + u'4'));
    }

private slots:
    void init() { ShownBoxes().clear(); }
    void cleanup() {
        // No error may have reached the error box unless a test expected it.
        const QString shown = ShownBoxes().empty() ? QString() : ShownBoxes().front().text;
        QVERIFY2(ShownBoxes().empty(), qPrintable(shown));
    }

    // A screen reader tells every control apart by its name: the radio
    // groups by their titles, the browse buttons by the path each fills,
    // the path boxes by their labels; the captions stay as they are.
    void accessibleNames() {
        TFrmMain window;
        window.show();
        auto name = [](QWidget* widget) {
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
            return accessible != nullptr ? accessible->text(QAccessible::Name) : QString();
        };
        QCOMPARE(name(window.GrpMethod), QStringLiteral("比较方法"));
        QCOMPARE(name(window.RdGrpAMethod), QStringLiteral("同步文件的方法"));
        QCOMPARE(name(window.RdFileCount), QStringLiteral("操作选项"));
        QCOMPARE(name(window.BtnDir1), QStringLiteral("打开文件夹（路径1）"));
        QCOMPARE(name(window.BtnDir2), QStringLiteral("打开文件夹（路径2）"));
        QCOMPARE(window.BtnDir1->text(), QStringLiteral("打开文件夹"));
        QCOMPARE(name(window.EditDir1), QStringLiteral("待分析的文件及文件夹1"));
        QCOMPARE(name(window.EditDir2), QStringLiteral("待分析的文件及文件夹2"));
    }

    void freshStartTexts_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        const char* rows[][2] = {
            {"EditDir1Label", "待分析的文件及文件夹1"},
            {"EditDir2Label", "待分析的文件及文件夹2"},
            {"BtnDir1", "打开文件夹"},
            {"BtnDir2", "打开文件夹"},
            {"GroupBox1", "文件夹分析及动作设置"},
            {"GroupBox2", "文件夹分析及动作结果记录"},
            {"GrpMethod", "比较方法"},
            {"GrpMethodItem0", "按文件日期比较"},
            {"GrpMethodItem1", "按文件大小比较"},
            {"ChkBoxSubs", "分析时包含子目录"},
            {"ChkBoxAutoA", "自动同步不同的文件"},
            {"ChkBoxAutoCreate", "自动创建文件夹2中不存在的目录"},
            {"ChkBoxAuto2", "双向同步（自动更新所有的文件）"},
            {"RdGrpAMethod", "同步文件的方法"},
            {"RdGrpAMethodItem0", "用较旧或者较少字节的文件替代其它文件"},
            {"RdGrpAMethodItem1", "用较新或者较多字节的文件替代其它文件"},
            {"RdGrpAMethodItem2", "只用路径1中较新或较多字节的文件更新路径2"},
            {"RdFileCount", "操作选项"},
            {"RdFileCountItem0", "比较并操作当前文件"},
            {"RdFileCountItem1", "比较并操作当前文件夹"},
            {"BtnClear", "清空记录"},
            {"BtnRun", "执行操作"},
            {"BtnStop", "停止操作"},
            {"BtnSave", "保存记录"},
            {"StatusPanel1", "就绪"},
            {"StatusPanel2", "空闲"},
            {"StatusPanel3", "版权所有 (C) Mirvex 开发者"},
        };
        for (const auto& row : rows)
            QTest::newRow(row[0]) << QString::fromUtf8(row[0]) << QString::fromUtf8(row[1]);
    }

    void freshStartTexts() {
        QFETCH(QString, name);
        QFETCH(QString, text);
        TFrmMain window;
        auto* widget = window.findChild<QWidget*>(name);
        QVERIFY(widget != nullptr);
        QCOMPARE(Text(widget), text);
    }

    void freshStartGeometry_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        const struct {
            const char* name;
            QRect geometry;
        } rows[] = {
            {"PageControl1", {0, 0, 862, 459}},
            {"StatusBar1", {0, 459, 862, 19}},
            {"GroupBox1", {0, 0, 289, 433}},
            {"GroupBox2", {296, 0, 553, 433}},
            {"Memo", {2, 14, 549, 417}},
            {"EditDir1", {8, 32, 177, 20}},
            // A label is as high as its text's ink: the Song-style fallback
            // font inks one row below its 12-pixel line.
            {"EditDir1Label", {8, 17, 126, 13}},
            {"BtnDir1", {192, 24, 89, 25}},
            {"EditDir2", {8, 72, 177, 20}},
            {"EditDir2Label", {8, 57, 126, 13}},
            {"BtnDir2", {192, 64, 89, 25}},
            {"GrpMethod", {8, 96, 273, 65}},
            {"ChkBoxSubs", {8, 168, 161, 17}},
            {"ChkBoxAutoA", {8, 184, 137, 17}},
            {"ChkBoxAutoCreate", {8, 200, 193, 17}},
            {"BtnClear", {206, 208, 75, 25}},
            {"ChkBoxAuto2", {8, 216, 193, 17}},
            {"RdGrpAMethod", {8, 240, 273, 89}},
            // Inside the group, one row below the item before it.
            {"RdGrpAMethodItem2", {8, 61, 263, 24}},
            {"RdFileCount", {8, 336, 185, 81}},
            {"BtnRun", {206, 336, 75, 25}},
            {"BtnStop", {206, 368, 75, 25}},
            {"BtnSave", {206, 400, 75, 25}},
        };
        for (const auto& row : rows)
            QTest::newRow(row.name) << QString::fromUtf8(row.name) << row.geometry;
    }

    void freshStartGeometry() {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        TFrmMain window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* widget = window.findChild<QWidget*>(name);
        QVERIFY(widget != nullptr);
        QCOMPARE(widget->geometry(), geometry);
    }

    void freshStartWindow() {
        TFrmMain window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QCOMPARE(window.objectName(), QStringLiteral("FrmMain"));
        QCOMPARE(window.windowTitle(), QStringLiteral("文件和文件夹同步工具"));
        // Qt would append an application display name to every caption.
        QCOMPARE(window.windowHandle()->title(), QStringLiteral("文件和文件夹同步工具"));
        QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());

        // It opens at the form's size, a client area of 862 x 478 right below
        // the menu bar, and can be resized and maximised from there, down to
        // 640 x 400.
        const int menuHeight = window.menuBar()->height();
        QVERIFY(menuHeight > 0);
        QCOMPARE(window.centralWidget()->geometry(), QRect(0, menuHeight, 862, 478));
        QCOMPARE(window.size(), QSize(862, menuHeight + 478));
        QCOMPARE(window.minimumSize(), QSize(640, menuHeight + 400));
        QCOMPARE(window.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        const Qt::WindowFlags flags = window.windowFlags();
        QVERIFY(flags & Qt::WindowMaximizeButtonHint);
        QVERIFY(flags & Qt::WindowMinimizeButtonHint);
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(flags & Qt::WindowSystemMenuHint);

        QCOMPARE(window.font().family(), QStringLiteral("宋体"));
        QCOMPARE(window.font().pixelSize(), 12);
        QCOMPARE(window.Memo->font().family(), QStringLiteral("宋体"));
        QCOMPARE(window.Memo->font().pixelSize(), 12);

        // The defaults: set for a two-way folder run by size, newer wins.
        QVERIFY(window.EditDir1->text().isEmpty());
        QVERIFY(window.EditDir2->text().isEmpty());
        QCOMPARE(window.RunScope(), std::optional(mirvex::RunScope::Folders));
        QCOMPARE(window.ComparisonMethod(), std::optional(mirvex::ComparisonMethod::BySize));
        QCOMPARE(window.SyncMethod(), std::optional(mirvex::SyncMethod::NewerOrLargerWins));
        QVERIFY(window.TwoWay() && window.IncludeSubfolders() && window.AutoCreateFolders() &&
                window.AutoSync());
        QVERIFY(!window.StopRequested());
        for (QWidget* widget : window.TabFiles->findChildren<QWidget*>()) {
            if (!widget->objectName().startsWith(QStringLiteral("qt_")))
                QVERIFY2(widget->isEnabled(), qPrintable(widget->objectName()));
        }

        // The pane: "就绪" and an empty line, vertical bar only; Tab moves on.
        QCOMPARE(PaneText(window), QStringLiteral("就绪\n"));
        QVERIFY(window.Memo->AtLineStart());
        QCOMPARE(window.Memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(window.Memo->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
        QVERIFY(window.Memo->tabChangesFocus());

        QCOMPARE(window.PageControl1->count(), 1);
        QCOMPARE(window.PageControl1->currentWidget(), window.TabFiles);
        QCOMPARE(window.PageControl1->tabText(0), QStringLiteral("文件及文件夹同步"));

        QCOMPARE(window.StatusPanel1->width(), 50);
        QCOMPARE(window.StatusPanel2->width(), 260);
        QCOMPARE(window.StatusPanel3->geometry().right(), window.StatusBar1->width() - 1);

        // Each picture button has its picture.
        for (QPushButton* button : {window.BtnDir1, window.BtnDir2, window.BtnRun, window.BtnStop,
                                    window.BtnSave, window.BtnClear})
            QVERIFY2(!button->icon().isNull(), qPrintable(button->objectName()));
        QVERIFY(!QApplication::windowIcon().isNull());

        // The pane is editable, and wraps a line too long for its width.
        QTest::keyClick(window.Memo, Qt::Key_End, Qt::ControlModifier);
        const QString longLine = QStringLiteral("wrapped ").repeated(60);
        QTest::keyClicks(window.Memo, longLine);
        QCOMPARE(PaneText(window), QStringLiteral("就绪\n") + longLine);
        QVERIFY(window.Memo->LineRect(1).height() >=
                3 * QFontMetrics(window.Memo->font()).lineSpacing());
    }

    // The window resized: the path boxes and the pane share the extra
    // width, the pane takes the extra height, and the other settings stay
    // where the form puts them. Shorter than the form, the settings column
    // scrolls, its scroll bar between it and the pane.
    void resizing_data() {
        QTest::addColumn<QSize>("client");
        QTest::newRow("the form's size") << QSize(862, 478);
        QTest::newRow("wider") << QSize(1262, 478);
        QTest::newRow("taller") << QSize(862, 700);
        QTest::newRow("larger") << QSize(1400, 900);
        QTest::newRow("narrower") << QSize(700, 478);
        QTest::newRow("shorter") << QSize(862, 450);
        QTest::newRow("narrower and taller") << QSize(700, 600);
        QTest::newRow("the smallest") << QSize(640, 400);
    }

    void resizing() {
        QFETCH(QSize, client);
        TFrmMain form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.centralWidget()->size(), QSize(862, 478));
        const QMap<QByteArray, QRect> before = PlacesInWindow(form);

        TFrmMain window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(ResizeClient(window, client));
        const QMap<QByteArray, QRect> after = PlacesInWindow(window);
        const int wider = client.width() - 862;
        const int taller = client.height() - 478;

        // The settings that neither stretch nor move keep their place and
        // size (the column scrolled to its top).
        const QStringList stretching{QStringLiteral("EditDir1"), QStringLiteral("EditDir2"),
                                     QStringLiteral("BtnDir1"), QStringLiteral("BtnDir2")};
        for (const QWidget* widget : window.GroupBox1->findChildren<QWidget*>()) {
            const QString name = widget->objectName();
            if (name.isEmpty() || name.startsWith(u"qt_") || stretching.contains(name))
                continue;
            QVERIFY2(after.value(name.toUtf8()) == before.value(name.toUtf8()), qPrintable(name));
        }

        // The path boxes lengthen, never below the form's width, and their
        // browse buttons move along, as far from them as before.
        const int paths = after.value("EditDir1").width() - before.value("EditDir1").width();
        if (wider > 0)
            QVERIFY(paths > 0);
        else
            QCOMPARE(paths, 0);
        for (const char* box : {"EditDir1", "EditDir2"})
            QCOMPARE(after.value(box), before.value(box).adjusted(0, 0, paths, 0));
        for (const char* button : {"BtnDir1", "BtnDir2"})
            QCOMPARE(after.value(button), before.value(button).translated(paths, 0));
        // The group keeps its margin right of the browse buttons.
        QCOMPARE(window.GroupBox1->width() - window.BtnDir1->geometry().right(),
                 form.GroupBox1->width() - form.BtnDir1->geometry().right());

        // The column scrolls only when the window is shorter than the form.
        auto* scroll = window.findChild<QScrollArea*>(QStringLiteral("ScrollBox1"));
        QVERIFY(scroll != nullptr);
        QScrollBar* columnBar = scroll->verticalScrollBar();
        QCOMPARE(columnBar->isVisible(), taller < 0);
        const int bar = taller < 0 ? columnBar->width() : 0;
        if (taller < 0) {
            QCOMPARE(columnBar->maximum(), -taller);
            QVERIFY(!InWindow(columnBar).intersects(after.value("GroupBox2")));
            QCOMPARE(InWindow(columnBar).left(), after.value("GroupBox1").right() + 1);
        } else {
            // The group's frame reaches down as far as the pane's.
            QCOMPARE(after.value("GroupBox1").bottom(), after.value("GroupBox2").bottom());
        }

        // The pane has the rest of the width, at least as much as the path
        // boxes, and all the extra height; it keeps its margins, the
        // results inside it theirs.
        const QRect pane = after.value("GroupBox2");
        const QRect formPane = before.value("GroupBox2");
        QCOMPARE(pane.left(), formPane.left() + paths + bar);
        QCOMPARE(pane.top(), formPane.top());
        QCOMPARE(pane.width() + paths + bar, formPane.width() + wider);
        QCOMPARE(pane.height(), formPane.height() + taller);
        if (wider > 0)
            QVERIFY(pane.width() - formPane.width() >= paths);
        QCOMPARE(window.Memo->geometry(),
                 form.Memo->geometry().adjusted(0, 0, pane.width() - formPane.width(),
                                                pane.height() - formPane.height()));

        // The status bar spans the bottom, its first two panels unchanged.
        QCOMPARE(window.StatusBar1->geometry(), QRect(0, client.height() - 19, client.width(), 19));
        QCOMPARE(window.StatusPanel1->width(), 50);
        QCOMPARE(window.StatusPanel2->width(), 260);
        QCOMPARE(window.StatusPanel3->geometry().right(), window.StatusBar1->width() - 1);
        for (const char* name : {"PageControl1", "GroupBox2", "Memo", "StatusBar1"})
            QVERIFY2(window.rect().contains(after.value(name)), name);
    }

    // At the smallest size every setting can still be reached: the focus
    // brings each into view, going down the Tab order and back up again;
    // the results' scroll bar lies inside the window.
    void smallestSizeReachesEverySetting() {
        TFrmMain window;
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.resize(window.minimumSize());
        QTRY_COMPARE(window.centralWidget()->size(), QSize(640, 400));
        auto* scroll = window.findChild<QScrollArea*>(QStringLiteral("ScrollBox1"));
        QVERIFY(scroll != nullptr);
        QVERIFY(scroll->verticalScrollBar()->maximum() > 0);

        QStringList reached;
        auto checkFocus = [&] {
            QWidget* focus = QApplication::focusWidget();
            if (!window.GroupBox1->isAncestorOf(focus))
                return true;
            reached << focus->objectName();
            const QRect place(focus->mapTo(scroll->viewport(), QPoint(0, 0)), focus->size());
            return scroll->viewport()->rect().contains(place);
        };
        window.EditDir1->setFocus();
        while (QApplication::focusWidget() != window.Memo) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY2(checkFocus(), qPrintable(QApplication::focusWidget()->objectName()));
        }
        QVERIFY(reached.contains(QStringLiteral("ChkBoxAuto2")));
        QVERIFY(scroll->verticalScrollBar()->value() > 0);
        while (QApplication::focusWidget() != window.EditDir1) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
            QVERIFY2(checkFocus(), qPrintable(QApplication::focusWidget()->objectName()));
        }
        QCOMPARE(scroll->verticalScrollBar()->value(), 0);
        // Keys a control leaves alone do not scroll the column.
        for (Qt::Key key : {Qt::Key_Down, Qt::Key_PageDown, Qt::Key_End})
            QTest::keyClick(window.EditDir1, key);
        QTest::keyClick(window.ChkBoxSubs, Qt::Key_PageDown);
        QCOMPARE(scroll->verticalScrollBar()->value(), 0);

        QStringList lines;
        for (int i = 0; i < 200; ++i)
            lines << QStringLiteral("第%1行").arg(i);
        window.Memo->setPlainText(lines.join(u'\n'));
        QTRY_VERIFY(window.Memo->verticalScrollBar()->isVisible());
        QVERIFY(window.rect().contains(InWindow(window.Memo->verticalScrollBar())));
    }

    // Enter and keypad Enter press the command button that has the focus,
    // as Space does; in a path box Enter starts nothing.
    void enterPressesFocusedButton_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("clicks");
        for (const char* name :
             {"BtnRun", "BtnStop", "BtnClear", "BtnSave", "BtnDir1", "BtnDir2", "EditDir1"}) {
            const bool button = QByteArray(name).startsWith("Btn");
            QTest::addRow("%s, Enter", name) << name << int(Qt::Key_Return) << button;
            QTest::addRow("%s, keypad Enter", name) << name << int(Qt::Key_Enter) << button;
        }
    }

    void enterPressesFocusedButton() {
        QFETCH(QString, name);
        QFETCH(int, key);
        QFETCH(bool, clicks);
        ProbeWindow window;
        window.ExecFileDialog = [](QFileDialog&) { return int(QDialog::Rejected); };
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto* widget = window.findChild<QWidget*>(name);
        QVERIFY(widget != nullptr);
        widget->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), widget);
        std::vector<std::pair<QPushButton*, std::unique_ptr<QSignalSpy>>> spies;
        for (QPushButton* button : window.findChildren<QPushButton*>())
            spies.emplace_back(button, std::make_unique<QSignalSpy>(button, &QPushButton::clicked));

        const Qt::KeyboardModifiers modifiers =
            key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
        QTest::keyClick(widget, Qt::Key(key), modifiers);
        for (const auto& [button, spy] : spies) {
            const int expected = button == widget && clicks ? 1 : 0;
            QVERIFY2(spy->count() == expected, qPrintable(button->objectName()));
        }
        // Run, with no paths, is refused with a word in the error box; a
        // path box starts no run at all.
        QCOMPARE(window.runsStarted, name == QStringLiteral("BtnRun") ? 1 : 0);
        ShownBoxes().clear();
    }

    void freshStartMenu() {
        TFrmMain window;
        QCOMPARE(window.menuBar(), window.MainMnu);
        auto texts = [](const QList<QAction*>& actions) {
            QStringList list;
            for (const QAction* action : actions)
                list << (action->isSeparator() ? QStringLiteral("-") : action->text());
            return list;
        };
        QCOMPARE(texts(window.MainMnu->actions()),
                 (QStringList{QStringLiteral("文件(&Files)"), QStringLiteral("帮助(&Help)")}));
        // No single key after Alt+F undoes a run: the preview comes first.
        QCOMPARE(texts(window.MnuFiles->actions()),
                 (QStringList{QStringLiteral("预览(&P)"), QStringLiteral("-"),
                              QStringLiteral("撤销上次同步(&U)"),
                              QStringLiteral("替换的文件移到回收站(&T)"), QStringLiteral("-"),
                              QStringLiteral("退出本软件(&Exit)")}));
        QCOMPARE(window.MnuFiles->actions().at(0), window.MnuPreview);
        QCOMPARE(texts(window.Help1->actions()),
                 (QStringList{QStringLiteral("帮助主题(&Content)"),
                              QStringLiteral("访问本软件网站(&Web)"), QStringLiteral("-"),
                              QStringLiteral("关于本软件(&About)")}));
        QCOMPARE(window.Help1->actions().at(2), window.N1);
        // F1 alone opens help, as everywhere on the desktop.
        QCOMPARE(window.MnuContent->shortcut(), QKeySequence(QKeySequence::HelpContents));
        for (QAction* action :
             {window.MnuFiles->menuAction(), window.MnuPreview, window.MnuUndo, window.MnuExit,
              window.Help1->menuAction(), window.MnuContent, window.MnuWeb, window.MnuAbout}) {
            if (action != window.MnuContent)
                QVERIFY(action->shortcut().isEmpty());
            QVERIFY(!action->isCheckable());
        }
    }

    // Keeping replaced files: ticked at start, read when a copy replaces a
    // file, and not kept between two starts.
    void keepReplacedFilesItem() {
        {
            TFrmMain window;
            QVERIFY(window.MnuKeepReplaced->isCheckable());
            QVERIFY(window.MnuKeepReplaced->isChecked());
            QVERIFY(window.MnuKeepReplaced->shortcut().isEmpty());
            QVERIFY(window.KeepReplacedFiles());
            window.MnuKeepReplaced->trigger();
            QVERIFY(!window.KeepReplacedFiles());
            window.MnuKeepReplaced->trigger();
            QVERIFY(window.KeepReplacedFiles());
            window.MnuKeepReplaced->trigger();
        }
        TFrmMain fresh;
        QVERIFY(fresh.KeepReplacedFiles());
    }

    void freshStartDialogs() {
        TFrmMain window;
        QCOMPARE(window.OpenDlg->nameFilters(), QStringList{QStringLiteral("所有文件(*.*)")});
        QCOMPARE(window.SaveDlg->nameFilters(), (QStringList{QStringLiteral("文本文件 (*.txt)"),
                                                             QStringLiteral("RTF 文档 (*.rtf)")}));
        QCOMPARE(window.SaveDlg->selectedNameFilter(), QStringLiteral("文本文件 (*.txt)"));
        QCOMPARE(window.SaveDlg->defaultSuffix(), QStringLiteral("txt"));
        QVERIFY(window.OpenDlg->defaultSuffix().isEmpty());
        QVERIFY(window.SaveDlg->testOption(QFileDialog::DontConfirmOverwrite));
        for (QFileDialog* dialog : {window.OpenDlg, window.FolderDlg, window.SaveDlg})
            QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
        QCOMPARE(window.OpenDlg->fileMode(), QFileDialog::AnyFile);
        QCOMPARE(window.FolderDlg->fileMode(), QFileDialog::Directory);
        QVERIFY(window.FolderDlg->testOption(QFileDialog::ShowDirsOnly));
        QCOMPARE(window.SaveDlg->fileMode(), QFileDialog::AnyFile);
        QCOMPARE(window.OpenDlg->acceptMode(), QFileDialog::AcceptOpen);
        QCOMPARE(window.FolderDlg->acceptMode(), QFileDialog::AcceptOpen);
        QCOMPARE(window.SaveDlg->acceptMode(), QFileDialog::AcceptSave);
    }

    // "所有文件(*.*)" lists names without a dot too.
    void allFilesFilterListsNamesWithoutDot() {
        Reset(QStringLiteral("filter"));
        WriteFile(Path(QStringLiteral("filter/log.txt")), 1);
        WriteFile(Path(QStringLiteral("filter/README")), 1);
        TFrmMain window;
        QFileDialog* dialog = window.OpenDlg;
        auto* model = dialog->findChild<QFileSystemModel*>();
        QVERIFY(model != nullptr);
        dialog->setDirectory(Path(QStringLiteral("filter")));
        auto shown = [&] {
            const QModelIndex folder = model->index(Path(QStringLiteral("filter")));
            // A model asked before its first listing ended may wait to be
            // asked again for the rest.
            if (model->canFetchMore(folder))
                model->fetchMore(folder);
            QStringList names;
            for (int row = 0; row < model->rowCount(folder); ++row)
                names << model->index(row, 0, folder).data().toString();
            names.sort();
            return names;
        };
        // The model lists the folder in a thread of its own: allow for a busy
        // machine.
        QTRY_COMPARE_WITH_TIMEOUT(
            shown(), (QStringList{QStringLiteral("README"), QStringLiteral("log.txt")}), 30000);
    }

    void tabOrder() {
        TFrmMain window;
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.EditDir1->setFocus();
        QStringList order{QApplication::focusWidget()->objectName()};
        for (int i = 0; i < 15; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* focus = QApplication::focusWidget();
            // A radio group takes the focus as one control.
            order << (qobject_cast<QRadioButton*>(focus) ? focus->parentWidget()->objectName()
                                                         : focus->objectName());
        }
        QCOMPARE(order, (QStringList{QStringLiteral("EditDir1"), QStringLiteral("BtnDir1"),
                                     QStringLiteral("EditDir2"), QStringLiteral("BtnDir2"),
                                     QStringLiteral("GrpMethod"), QStringLiteral("ChkBoxSubs"),
                                     QStringLiteral("ChkBoxAutoA"), QStringLiteral("RdGrpAMethod"),
                                     QStringLiteral("BtnRun"), QStringLiteral("BtnSave"),
                                     QStringLiteral("RdFileCount"), QStringLiteral("BtnStop"),
                                     QStringLiteral("BtnClear"), QStringLiteral("ChkBoxAutoCreate"),
                                     QStringLiteral("ChkBoxAuto2"), QStringLiteral("Memo")}));
    }

    // Each setting comes from its own control, read when asked: a change
    // between two reads shows in the second.
    void hostReadsTheControls_data() {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("control");
        for (const char* row :
             {"RunScope:RdFileCountItem0", "ComparisonMethod:GrpMethodItem0",
              "SyncMethod:RdGrpAMethodItem0", "TwoWay:ChkBoxAuto2", "IncludeSubfolders:ChkBoxSubs",
              "AutoCreateFolders:ChkBoxAutoCreate", "AutoSync:ChkBoxAutoA"}) {
            const QStringList parts = QString::fromUtf8(row).split(u':');
            QTest::newRow(row) << parts[0] << parts[1];
        }
    }

    void hostReadsTheControls() {
        QFETCH(QString, setting);
        QFETCH(QString, control);
        TFrmMain window;
        const auto read = [&]() -> QVariantList {
            return {ItemIndex(window.RunScope()),
                    ItemIndex(window.ComparisonMethod()),
                    ItemIndex(window.SyncMethod()),
                    window.TwoWay(),
                    window.IncludeSubfolders(),
                    window.AutoCreateFolders(),
                    window.AutoSync()};
        };
        const QStringList names{
            QStringLiteral("RunScope"),          QStringLiteral("ComparisonMethod"),
            QStringLiteral("SyncMethod"),        QStringLiteral("TwoWay"),
            QStringLiteral("IncludeSubfolders"), QStringLiteral("AutoCreateFolders"),
            QStringLiteral("AutoSync")};
        const QVariantList before = read();
        // Click the control as a person would: the item 0 of a radio group,
        // or the check box (which unticks it).
        auto* button = window.findChild<QAbstractButton*>(control);
        QVERIFY(button != nullptr);
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, button->height() / 2));
        const QVariantList after = read();
        for (qsizetype i = 0; i < names.size(); ++i) {
            const bool changed = names[i] == setting;
            if (changed) {
                QCOMPARE(after[i].toInt(), 0);
                QCOMPARE(before[i].toInt(), 1);
            } else {
                QCOMPARE(after[i], before[i]);
            }
        }
        // The paths are the boxes' texts exactly, blanks included.
        window.EditDir1->setText(QStringLiteral(" /数据/a b "));
        QCOMPARE(window.Path1(), std::string(" /数据/a b "));
        window.EditDir2->setText(QStringLiteral("x"));
        QCOMPARE(window.Path2(), std::string("x"));
    }

    // A radio group with no item selected gives no setting, and the others
    // keep theirs.
    void aGroupWithNoItemSelectedGivesNoSetting() {
        TFrmMain window;
        for (QGroupBox* group : {window.RdFileCount, window.GrpMethod, window.RdGrpAMethod}) {
            for (QRadioButton* item : group->findChildren<QRadioButton*>()) {
                item->setAutoExclusive(false);
                item->setChecked(false);
            }
            QCOMPARE(window.RunScope().has_value(), group != window.RdFileCount);
            QCOMPARE(window.ComparisonMethod().has_value(), group != window.GrpMethod);
            QCOMPARE(window.SyncMethod().has_value(), group != window.RdGrpAMethod);
            group->findChild<QRadioButton*>()->setChecked(true);
        }
    }

    // A file-pair run through the Run button: one comparison even with
    // two-way on, and the pane holds exactly the start line, the report, an
    // empty line and the closing line.
    void fileRun() {
        Reset(QStringLiteral("pair"));
        const QString file1 = Path(QStringLiteral("pair/1/x.txt"));
        const QString file2 = Path(QStringLiteral("pair/2/x.txt"));
        WriteFile(file1, 3);
        WriteFile(file2, 5);
        ProbeWindow window;
        window.show();
        window.RdFileCountItem0->setChecked(true);
        window.EditDir1->setText(file1);
        window.EditDir2->setText(file2);
        QTest::mouseClick(window.BtnRun, Qt::LeftButton);
        QCOMPARE(PaneText(window),
                 StartLine() + SizeReport(file1, file2, 3, 5, true) + ClosingLine());
        QCOMPARE(QFileInfo(file1).size(), 5);
        QCOMPARE(window.yields, 0);
        QVERIFY(window.BtnRun->isEnabled());
    }

    // A folder run through the window leaves the same log, and the same
    // trees, as the command line over the same folders; a folder typed
    // without its '/' means that folder in both.
    void folderRunMatchesCommandLine() {
        const auto build = [this] {
            Reset(QStringLiteral("left"));
            Reset(QStringLiteral("right"));
            WriteFile(Path(QStringLiteral("left/a.txt")), 3);
            WriteFile(Path(QStringLiteral("left/b.txt")), 10);
            WriteFile(Path(QStringLiteral("left/sub/c.txt")), 4);
            WriteFile(Path(QStringLiteral("left/sub/deeper/d.txt")), 1);
            QDir().mkpath(Path(QStringLiteral("left/empty")));
            WriteFile(Path(QStringLiteral("right/a.txt")), 3);
            WriteFile(Path(QStringLiteral("right/b.txt")), 2);
            WriteFile(Path(QStringLiteral("right/only2.txt")), 5);
            WriteFile(Path(QStringLiteral("right/sub/c.txt")), 7);
        };
        build();
        ProbeWindow window;
        window.show();
        window.EditDir1->setText(Path(QStringLiteral("left")));
        window.EditDir2->setText(Path(QStringLiteral("right/")));
        QTest::mouseClick(window.BtnRun, Qt::LeftButton);
        const QString paneText = PaneText(window);
        const QStringList windowTrees =
            TreeListing(Path(QStringLiteral("left"))) + TreeListing(Path(QStringLiteral("right")));
        QVERIFY(window.yields > 10);

        build();
        QProcess cli;
        cli.start(QStringLiteral(MIRVEX_CLI_PATH),
                  {Path(QStringLiteral("left/")), Path(QStringLiteral("right"))});
        QVERIFY(cli.waitForFinished(30000));
        QCOMPARE(cli.exitCode(), 0);
        QCOMPARE(paneText, QString::fromUtf8(cli.readAllStandardOutput()));
        QCOMPARE(windowTrees, TreeListing(Path(QStringLiteral("left"))) +
                                  TreeListing(Path(QStringLiteral("right"))));
        QVERIFY(paneText.endsWith(ClosingLine()));
    }

    // 撤销上次同步 reverses the run just made, once the user agrees, between
    // its own start and closing lines; neither it nor 预览 is offered while
    // a run goes on, nor Run during the undo.
    void undoMenuUndoesTheLastRun() {
        MakeThreeFiles(QStringLiteral("u1"), QStringLiteral("u2"));
        ProbeWindow window;
        window.show();
        SetPaths(window, QStringLiteral("u1"), QStringLiteral("u2"));
        bool undoOfferedDuringRun = false;
        window.onYield = [&](int) {
            undoOfferedDuringRun |= window.MnuUndo->isEnabled() || window.MnuPreview->isEnabled();
        };
        QTest::mouseClick(window.BtnRun, Qt::LeftButton);
        QCOMPARE(TreeListing(Path(QStringLiteral("u2"))).size(), 3);
        QVERIFY(!undoOfferedDuringRun);
        QVERIFY(window.MnuUndo->isEnabled());
        QVERIFY(window.MnuPreview->isEnabled());

        bool runOfferedDuringUndo = false;
        QStringList statesDuringUndo;
        window.onYield = [&](int) {
            runOfferedDuringUndo |= window.BtnRun->isEnabled() || window.MnuPreview->isEnabled();
            statesDuringUndo << window.StatusPanel1->text();
        };
        int asked = 0;
        window.ConfirmUndo = [&](const QString&) { return ++asked == 1; };
        window.MnuUndo->trigger();
        QCOMPARE(asked, 1);
        const QString side2 = QFileInfo(Path(QStringLiteral("u2"))).canonicalFilePath() + u'/';
        const QString text = PaneText(window);
        QVERIFY2(
            text.startsWith(QStringLiteral("开始撤销上次同步......\n撤销这次同步，它开始于：")),
            qPrintable(text));
        QVERIFY2(text.endsWith(QStringLiteral("\n已把同步新建的文件移到回收站：") + side2 +
                               QStringLiteral("c.txt\n已把同步新建的文件移到回收站：") + side2 +
                               QStringLiteral("b.txt\n已把同步新建的文件移到回收站：") + side2 +
                               QStringLiteral("a.txt\n撤销上次同步结束！\n")),
                 qPrintable(text));
        QVERIFY(TreeListing(Path(QStringLiteral("u2"))).isEmpty());
        QVERIFY(!runOfferedDuringUndo);
        QVERIFY(window.BtnRun->isEnabled());
        QVERIFY(window.MnuUndo->isEnabled());
        // The status bar tells of the undo as of a run.
        QVERIFY(!statesDuringUndo.isEmpty());
        QCOMPARE(statesDuringUndo.count(QStringLiteral("运行中")), statesDuringUndo.size());
        QCOMPARE(window.StatusPanel1->text(), QStringLiteral("就绪"));
    }

    // Stop clicked during the first pass is handled at that yield: the walk
    // ends after the entry in hand, no second pass begins, and the log says
    // that Stop ended the run just before the closing line.
    void stopAtYield() {
        MakeThreeFiles(QStringLiteral("s1"), QStringLiteral("s2"));
        ProbeWindow window;
        window.show();
        SetPaths(window, QStringLiteral("s1"), QStringLiteral("s2"));
        bool runEnabledAfterStop = false;
        window.onYield = [&](int yield) {
            if (yield != 3) // after a.txt
                return;
            PostClick(window.BtnStop);
            // Handled at the same yield, right after the click.
            QMetaObject::invokeMethod(
                &window, [&] { runEnabledAfterStop = window.BtnRun->isEnabled(); },
                Qt::QueuedConnection);
        };
        QTest::mouseClick(window.BtnRun, Qt::LeftButton);
        const QString s1 = Path(QStringLiteral("s1/"));
        const QString s2 = Path(QStringLiteral("s2/"));
        QCOMPARE(PaneText(window),
                 StartLine() + HeaderBlock(s1, s2) + EntryLine(QStringLiteral(".")) +
                     EntryLine(QStringLiteral("..")) + EntryLine(QStringLiteral("a.txt")) +
                     SizeReport(s1 + QStringLiteral("a.txt"), s2 + QStringLiteral("a.txt"), 1, -1,
                                true) +
                     StoppedLine() + ClosingLine());
        QCOMPARE(window.yields, 3);
        QCOMPARE(TreeListing(s2), QStringList{QStringLiteral("a.txt:1")});
        QVERIFY(runEnabledAfterStop);
        QVERIFY(window.StopRequested());
        QVERIFY(window.BtnRun->isEnabled());
    }

    // A walk handles pending input at a yield only once an interval has
    // passed since it last did: a click that waits is handled at the first
    // yield after that, and the walk ends after the entry in hand.
    void inputWaitingIsHandledOnceTheIntervalHasPassed() {
        MakeThreeFiles(QStringLiteral("p1"), QStringLiteral("p2"));
        // The window's interval between two handlings of pending input.
        constexpr qint64 kInputIntervalMs = 10;
        struct PacedWindow : TFrmMain {
            std::function<void(int)> beforeYield;
            int yields = 0;
            // Since the window last handled pending input: started just after
            // it did, so never ahead of the window's own clock.
            QElapsedTimer sinceHandled;
            int markersHandled = 0;
            void Yield() override {
                beforeYield(++yields);
                // A marker that only a handling of pending input delivers.
                QMetaObject::invokeMethod(
                    this, [this] { ++markersHandled; }, Qt::QueuedConnection);
                const int before = markersHandled;
                TFrmMain::Yield();
                if (markersHandled != before)
                    sinceHandled.start();
            }
        } window;
        window.show();
        SetPaths(window, QStringLiteral("p1"), QStringLiteral("p2"));
        window.beforeYield = [&](int yield) {
            if (yield != 3) // after a.txt
                return;
            PostClick(window.BtnStop);
            // Until the interval has passed since the window last handled
            // input, without handling any here.
            while (!window.sinceHandled.isValid() ||
                   !window.sinceHandled.hasExpired(kInputIntervalMs)) {
            }
        };
        QTest::mouseClick(window.BtnRun, Qt::LeftButton);
        QCOMPARE(window.yields, 3);
        QVERIFY(PaneText(window).endsWith(StoppedLine() + ClosingLine()));
        QCOMPARE(TreeListing(Path(QStringLiteral("p2/"))), QStringList{QStringLiteral("a.txt:1")});
    }

    // Options changed at a yield take effect at their next read: AutoSync at
    // the next pair, TwoWay when the first pass ends.
    void optionChangedAtYield() {
        MakeThreeFiles(QStringLiteral("o1"), QStringLiteral("o2"));
        ProbeWindow window;
        window.show();
        SetPaths(window, QStringLiteral("o1"), QStringLiteral("o2"));
        window.onYield = [&](int yield) {
            if (yield == 3) { // after a.txt, which was copied
                PostClick(window.ChkBoxAutoA);
                PostClick(window.ChkBoxAuto2);
            }
        };
        QTest::mouseClick(window.BtnRun, Qt::LeftButton);
        QVERIFY(!window.AutoSync());
        QCOMPARE(TreeListing(Path(QStringLiteral("o2"))), QStringList{QStringLiteral("a.txt:1")});
        const QString text = PaneText(window);
        QCOMPARE(text.count(QStringLiteral("文件同步完成！")), 1);
        QCOMPARE(text.count(QStringLiteral("注意：")), 1); // no second pass
        QVERIFY(text.endsWith(SizeReport(Path(QStringLiteral("o1/c.txt")),
                                         Path(QStringLiteral("o2/c.txt")), 3, -1, false) +
                              ClosingLine()));
    }

    // A folder run whose path names nothing (a typing mistake, not ending in
    // '/') is refused before anything is done: the error box says why,
    // naming each such path, and the pane, both sides and the status bar
    // stay exactly as they were.
    void mistypedFolderPathIsRefused_data() {
        QTest::addColumn<QString>("path1");
        QTest::addColumn<QString>("path2");
        QTest::addColumn<QStringList>("refused"); // "1" and/or "2"
        QTest::newRow("path 1") << "typo/家/文挡"
                                << "typo/备份/" << QStringList{QStringLiteral("1")};
        QTest::newRow("path 2") << "typo/家/文档/"
                                << "typo/备分" << QStringList{QStringLiteral("2")};
        QTest::newRow("both") << "typo/家/文挡"
                              << "typo/备分"
                              << QStringList{QStringLiteral("1"), QStringLiteral("2")};
    }

    void mistypedFolderPathIsRefused() {
        QFETCH(QString, path1);
        QFETCH(QString, path2);
        QFETCH(QStringList, refused);
        Reset(QStringLiteral("typo"));
        WriteFile(Path(QStringLiteral("typo/家/文档/a.txt")), 3);
        WriteFile(Path(QStringLiteral("typo/备份/b.txt")), 5);
        const QStringList treeBefore = TreeListing(Path(QStringLiteral("typo")));
        ProbeWindow window;
        window.show();
        window.EditDir1->setText(Path(path1));
        window.EditDir2->setText(Path(path2));
        QTest::keyClick(window.Memo, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(window.Memo, QStringLiteral("notes"));
        const QString paneBefore = PaneText(window);
        QSignalSpy countsShown(&StatusOf(window), &RunStatus::CountsShown);

        QTest::mouseClick(window.BtnRun, Qt::LeftButton);

        QString text;
        for (const QString& side : refused)
            text += QStringLiteral("路径%1既不是已有的文件夹，也不是已有的文件：%2\n")
                        .arg(side, Path(side == u'1' ? path1 : path2));
        text += QStringLiteral("未做任何操作。要使用一个新文件夹，请在路径末尾加上“/”。");
        QCOMPARE(ShownBoxes().size(), size_t(1));
        QCOMPARE(ShownBoxes()[0].caption, QStringLiteral("文件和文件夹同步工具Mirvex"));
        QCOMPARE(ShownBoxes()[0].text, text);
        ShownBoxes().clear();
        QCOMPARE(PaneText(window), paneBefore);
        QCOMPARE(TreeListing(Path(QStringLiteral("typo"))), treeBefore);
        QCOMPARE(window.yields, 0);
        QCOMPARE(window.StatusPanel1->text(), QStringLiteral("就绪"));
        QCOMPARE(window.StatusPanel2->text(), QStringLiteral("空闲"));
        QCOMPARE(countsShown.count(), 0);
        QVERIFY(window.BtnRun->isEnabled());
        QVERIFY(window.MnuUndo->isEnabled());
    }

    // A path that names what holds no files is refused the same way, with
    // words that say what it is: a link that leads nowhere (a stick that is
    // not mounted) is never taken for the folder it stands in, nor a device.
    void pathThatHoldsNoFilesIsRefused() {
        Reset(QStringLiteral("nofiles"));
        WriteFile(Path(QStringLiteral("nofiles/家/taxes.pdf")), 3);
        QDir().mkpath(Path(QStringLiteral("nofiles/备份")));
        const QString link = Path(QStringLiteral("nofiles/家/stick"));
        QVERIFY(QFile::link(QStringLiteral("/media/not-mounted-stick-of-mirvex"), link));
        const QStringList treeBefore = TreeListing(Path(QStringLiteral("nofiles")));
        ProbeWindow window;
        window.show();
        window.EditDir1->setText(link);
        window.EditDir2->setText(QStringLiteral("/dev/null"));
        const QString paneBefore = PaneText(window);

        QTest::mouseClick(window.BtnRun, Qt::LeftButton);

        QCOMPARE(ShownBoxes().size(), size_t(1));
        QCOMPARE(ShownBoxes()[0].text,
                 QStringLiteral("路径1是一个指向不存在位置的链接，不是文件夹或文件：%1\n"
                                "路径2是一个设备，不是文件夹或文件：/dev/null\n"
                                "未做任何操作。要使用一个新文件夹，请在路径末尾加上“/”。")
                     .arg(link));
        ShownBoxes().clear();
        QCOMPARE(PaneText(window), paneBefore);
        QCOMPARE(TreeListing(Path(QStringLiteral("nofiles"))), treeBefore);
        QCOMPARE(window.yields, 0);
        QVERIFY(window.BtnRun->isEnabled());
    }

    // The third sync item is a backup that goes one way: in both passes of a
    // two-way run only path 1's newer files are copied into path 2; a file
    // newer on path 2's side is said not to be synced and stays as it is on
    // path 1's side, where nothing is copied or created.
    void oneWayBackupThroughTheWindow() {
        Reset(QStringLiteral("one1"));
        Reset(QStringLiteral("one2"));
        const QString s1 = Path(QStringLiteral("one1/"));
        const QString s2 = Path(QStringLiteral("one2/"));
        const QDateTime earlier = QDateTime::currentDateTime().addDays(-2);
        const QDateTime later = earlier.addSecs(3600);
        const auto write = [](const QString& path, int size, const QDateTime& modified) {
            WriteFile(path, size);
            QFile file(path);
            return file.open(QIODevice::ReadWrite) &&
                   file.setFileTime(modified, QFileDevice::FileModificationTime);
        };
        QVERIFY(write(s1 + QStringLiteral("only1.txt"), 1, earlier));
        QVERIFY(write(s1 + QStringLiteral("newer1.txt"), 2, later));
        QVERIFY(write(s2 + QStringLiteral("newer1.txt"), 3, earlier));
        QVERIFY(write(s1 + QStringLiteral("newer2.txt"), 4, earlier));
        QVERIFY(write(s2 + QStringLiteral("newer2.txt"), 5, later));
        QVERIFY(write(s2 + QStringLiteral("only2.txt"), 6, earlier));
        QVERIFY(write(s2 + QStringLiteral("sub2/x.txt"), 7, earlier));
        const QStringList side1Before = TreeListing(s1);

        ProbeWindow window;
        window.show();
        SetPaths(window, QStringLiteral("one1"), QStringLiteral("one2"));
        QTest::mouseClick(window.GrpMethodItem0, Qt::LeftButton, {},
                          QPoint(5, window.GrpMethodItem0->height() / 2));
        QTest::mouseClick(window.RdGrpAMethodItem2, Qt::LeftButton, {},
                          QPoint(5, window.RdGrpAMethodItem2->height() / 2));
        QCOMPARE(window.SyncMethod(), std::optional(mirvex::SyncMethod::OnlyIntoPath2));
        QVERIFY(window.TwoWay() && window.AutoCreateFolders());
        QTest::mouseClick(window.BtnRun, Qt::LeftButton);

        QCOMPARE(TreeListing(s1), side1Before);
        QCOMPARE(TreeListing(s2),
                 (QStringList{QStringLiteral("newer1.txt:2"), QStringLiteral("newer2.txt:5"),
                              QStringLiteral("only1.txt:1"), QStringLiteral("only2.txt:6"),
                              QStringLiteral("sub2/x.txt:7"), QStringLiteral("sub2:-")}));
        const QString text = PaneText(window);
        QVERIFY(text.contains(HeaderBlock(s2, s1))); // the second pass ran
        QVERIFY(text.endsWith(ClosingLine()));
        QVERIFY2(text.split(u'\n').contains(
                     QStringLiteral("文件未同步：路径2中的文件较新，只用路径1中的文件更新路径2")),
                 qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("文件同步失败！")));
    }

    // An error ends the run: the standard error box shows it by the full-stop
    // rule, the pane keeps what was written, and Run is enabled again.
    void errorEndsRun() {
        MakeThreeFiles(QStringLiteral("e1"), QStringLiteral("e2"));
        FailingWindow window;
        window.show();
        SetPaths(window, QStringLiteral("e1"), QStringLiteral("e2"));
        QTest::mouseClick(window.BtnRun, Qt::LeftButton);
        QCOMPARE(ShownBoxes().size(), size_t(1));
        QCOMPARE(ShownBoxes()[0].caption, QStringLiteral("文件和文件夹同步工具Mirvex"));
        QCOMPARE(ShownBoxes()[0].text, QStringLiteral("Invalid argument to date encode."));
        ShownBoxes().clear();
        QVERIFY(window.BtnRun->isEnabled());
        QVERIFY(PaneText(window).endsWith(EntryLine(QStringLiteral("b.txt"))));
        QVERIFY(!PaneText(window).contains(ClosingLine()));

        // The next run starts afresh.
        QTest::mouseClick(window.BtnRun, Qt::LeftButton);
        QVERIFY(ShownBoxes().empty());
        QVERIFY(PaneText(window).startsWith(
            StartLine() + HeaderBlock(Path(QStringLiteral("e1/")), Path(QStringLiteral("e2/")))));
        QVERIFY(PaneText(window).endsWith(ClosingLine()));
    }

    // The standard error box's text: the message, and a full stop unless it
    // ends in a character at or below ".". The rule's own cases are the
    // engine's; these show that the box follows it, Chinese text included,
    // and what an error of an unknown kind shows.
    void errorBoxFullStopRule_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("standardKind");
        QTest::addColumn<QString>("text");
        const auto row = [](const char* name, const char* message, const char* text,
                            bool standard = true) {
            QTest::newRow(name) << QString::fromUtf8(message) << standard
                                << QString::fromUtf8(text);
        };
        row("letter", "Cannot create file /tmp/x", "Cannot create file /tmp/x.");
        row("full stop", "Failed.", "Failed.");
        row("Chinese", "无法读取", "无法读取.");
        row("empty message", "", "");
        row("unknown kind of error", "", "", false);
    }

    void errorBoxFullStopRule() {
        QFETCH(QString, message);
        QFETCH(bool, standardKind);
        QFETCH(QString, text);
        Thrower thrower;
        thrower.message = message.toStdString();
        thrower.standardKind = standardKind;
        QEvent event(QEvent::User);
        QCoreApplication::sendEvent(&thrower, &event);
        QCOMPARE(ShownBoxes().size(), size_t(1));
        QCOMPARE(ShownBoxes()[0].caption, QStringLiteral("文件和文件夹同步工具Mirvex"));
        QCOMPARE(ShownBoxes()[0].text, text);
        ShownBoxes().clear();
        // The application carries on with the next event.
        bool handled = false;
        QTimer::singleShot(0, &thrower, [&handled] { handled = true; });
        QTRY_VERIFY(handled);
        QVERIFY(ShownBoxes().empty());
    }

    // Exit or the close box during a walk: the status bar says at once that
    // the program is ending, the walk stops as on Stop (no second pass), the
    // window stays open until the run returns, and the program ends then.
    void closeDuringRun_data() {
        QTest::addColumn<bool>("byMenu");
        QTest::newRow("Exit") << true;
        QTest::newRow("close box") << false;
    }

    void closeDuringRun() {
        QFETCH(bool, byMenu);
        MakeThreeFiles(QStringLiteral("c1"), QStringLiteral("c2"));
        ProbeWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        SetPaths(window, QStringLiteral("c1"), QStringLiteral("c2"));
        bool openAfterClose = false;
        bool runEnabledAfterClose = true;
        QString statusAfterClose;
        window.onYield = [&](int yield) {
            if (yield != 3) // after a.txt
                return;
            if (byMenu)
                QMetaObject::invokeMethod(window.MnuExit, &QAction::trigger, Qt::QueuedConnection);
            else
                QMetaObject::invokeMethod(
                    &window, [&window] { window.windowHandle()->close(); }, Qt::QueuedConnection);
            // Handled at the same yield, right after the close.
            QMetaObject::invokeMethod(
                &window,
                [&] {
                    openAfterClose = window.isVisible();
                    runEnabledAfterClose = window.BtnRun->isEnabled();
                    if (window.StatusMessage->isVisible() && !window.StatusPanel1->isVisible())
                        statusAfterClose = window.StatusMessage->text();
                },
                Qt::QueuedConnection);
        };
        QTimer::singleShot(0, window.BtnRun,
                           [&] { QTest::mouseClick(window.BtnRun, Qt::LeftButton); });
        QTimer watchdog;
        watchdog.setSingleShot(true);
        connect(&watchdog, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
        watchdog.start(20000);
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(openAfterClose);
        QVERIFY(!runEnabledAfterClose);
        QCOMPARE(statusAfterClose, QStringLiteral("正在停止……"));
        QVERIFY(!window.isVisible());
        QCOMPARE(window.yields, 3);
        const QString c1 = Path(QStringLiteral("c1/"));
        const QString c2 = Path(QStringLiteral("c2/"));
        QCOMPARE(PaneText(window),
                 StartLine() + HeaderBlock(c1, c2) + EntryLine(QStringLiteral(".")) +
                     EntryLine(QStringLiteral("..")) + EntryLine(QStringLiteral("a.txt")) +
                     SizeReport(c1 + QStringLiteral("a.txt"), c2 + QStringLiteral("a.txt"), 1, -1,
                                true) +
                     StoppedLine() + ClosingLine());
        QCOMPARE(TreeListing(c2), QStringList{QStringLiteral("a.txt:1")});
    }

    // Run clicked at a yield after Stop, while the stopped walk unwinds:
    // the new run starts once the old one has returned, never inside it, so
    // the old walk copies nothing more. Stop clicked again drops it.
    void runClickDuringStoppedRun_data() {
        QTest::addColumn<bool>("stopAgain");
        QTest::newRow("new run follows") << false;
        QTest::newRow("second Stop cancels it") << true;
    }

    void runClickDuringStoppedRun() {
        QFETCH(bool, stopAgain);
        MakeQueuedRunTrees(QStringLiteral("n"));
        ProbeWindow window;
        window.show();
        SetPaths(window, QStringLiteral("n1"), QStringLiteral("n2"));
        bool done = false;
        window.onYield = [&](int yield) {
            if (yield == 3 && !done) { // after a.txt of the first run
                done = true;
                PostClick(window.BtnStop);
                QMetaObject::invokeMethod(
                    &window, [&] { SetPaths(window, QStringLiteral("n3"), QStringLiteral("n4")); },
                    Qt::QueuedConnection);
                PostClick(window.BtnRun);
                if (stopAgain)
                    QMetaObject::invokeMethod(window.BtnStop, &QAbstractButton::click,
                                              Qt::QueuedConnection);
            }
        };
        QTest::mouseClick(window.BtnRun, Qt::LeftButton);

        // The old walk went no further than a.txt.
        QCOMPARE(TreeListing(Path(QStringLiteral("n2"))), QStringList{QStringLiteral("a.txt:1")});
        QVERIFY(window.BtnRun->isEnabled());
        // The status bar tells how the last run that began ended.
        QCOMPARE(window.StatusPanel1->text(),
                 stopAgain ? QStringLiteral("已停止") : QStringLiteral("就绪"));
        if (stopAgain) {
            QCOMPARE(window.runsStarted, 1);
            QCOMPARE(TreeListing(Path(QStringLiteral("n4"))), QStringList{});
            QVERIFY(PaneText(window).contains(Path(QStringLiteral("n1/a.txt"))));
            return;
        }
        QCOMPARE(window.runsStarted, 2);
        const QString n3 = Path(QStringLiteral("n3/"));
        const QString n4 = Path(QStringLiteral("n4/"));
        QCOMPARE(PaneText(window),
                 StartLine() + HeaderBlock(n3, n4) + EntryLine(QStringLiteral(".")) +
                     EntryLine(QStringLiteral("..")) + EntryLine(QStringLiteral("x.txt")) +
                     SizeReport(n3 + QStringLiteral("x.txt"), n4 + QStringLiteral("x.txt"), 2, -1,
                                true) +
                     HeaderBlock(n4, n3) + EntryLine(QStringLiteral(".")) +
                     EntryLine(QStringLiteral("..")) + EntryLine(QStringLiteral("x.txt")) +
                     SizeReport(n4 + QStringLiteral("x.txt"), n3 + QStringLiteral("x.txt"), 2, 2,
                                false) +
                     ClosingLine());
    }

    // Exit while a run is queued behind a stopped walk, or Run clicked after
    // Exit while the stopped walk unwinds: no new run starts, and the
    // program ends once the walk has returned.
    void closeWithAQueuedRun_data() {
        QTest::addColumn<bool>("runFirst");
        QTest::newRow("Run, then Exit") << true;
        QTest::newRow("Exit, then Run") << false;
    }

    void closeWithAQueuedRun() {
        QFETCH(bool, runFirst);
        MakeQueuedRunTrees(QStringLiteral("q"));
        ProbeWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        SetPaths(window, QStringLiteral("q1"), QStringLiteral("q2"));
        window.onYield = [&](int yield) {
            if (yield != 3) // after a.txt
                return;
            PostClick(window.BtnStop);
            QMetaObject::invokeMethod(
                &window, [&] { SetPaths(window, QStringLiteral("q3"), QStringLiteral("q4")); },
                Qt::QueuedConnection);
            if (runFirst)
                PostClick(window.BtnRun);
            QMetaObject::invokeMethod(window.MnuExit, &QAction::trigger, Qt::QueuedConnection);
            if (!runFirst)
                PostClick(window.BtnRun);
        };
        QTimer::singleShot(0, window.BtnRun,
                           [&] { QTest::mouseClick(window.BtnRun, Qt::LeftButton); });
        QTimer watchdog;
        watchdog.setSingleShot(true);
        connect(&watchdog, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
        watchdog.start(20000);
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(!window.isVisible());
        QCOMPARE(window.runsStarted, 1);
        QCOMPARE(TreeListing(Path(QStringLiteral("q2"))), QStringList{QStringLiteral("a.txt:1")});
        QCOMPARE(TreeListing(Path(QStringLiteral("q4"))), QStringList{});
    }

    // A reader who has scrolled up to read stays where they are while a run
    // appends; one at the bottom keeps seeing the newest lines.
    void scrolledUpStaysPutWhileARunAppends_data() {
        QTest::addColumn<bool>("scrolledUp");
        QTest::newRow("scrolled up") << true;
        QTest::newRow("at the bottom") << false;
    }

    void scrolledUpStaysPutWhileARunAppends() {
        QFETCH(bool, scrolledUp);
        Reset(QStringLiteral("r1"));
        Reset(QStringLiteral("r2"));
        for (int i = 0; i < 60; ++i)
            WriteFile(Path(QStringLiteral("r1/f%1").arg(i, 2, 10, QChar(u'0'))), 1);
        QDir().mkpath(Path(QStringLiteral("r2")));
        ProbeWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        SetPaths(window, QStringLiteral("r1"), QStringLiteral("r2"));
        window.ChkBoxAuto2->setChecked(false);
        window.copiesPerFlush = 1; // every pair shows as soon as it is compared
        QScrollBar* bar = window.Memo->verticalScrollBar();
        // The first line shown.
        const auto topShown = [&window] {
            return static_cast<long long>(window.Memo->FirstVisibleLine());
        };
        long long shownThen = -1;
        int maximumThen = -1;
        window.onYield = [&](int yield) {
            if (yield == 32) { // half-way through
                window.Memo->Flush();
                maximumThen = bar->maximum();
                bar->setValue(scrolledUp ? maximumThen / 2 : maximumThen);
            }
            // The lines in view are laid out, and the line at the top known,
            // once the pane has handled the scroll.
            if (yield == 33)
                shownThen = topShown();
        };
        QTest::mouseClick(window.BtnRun, Qt::LeftButton);
        window.Memo->Flush();
        QVERIFY(maximumThen > 0);
        QVERIFY(bar->maximum() > maximumThen); // the run went on appending
        if (scrolledUp) {
            QCOMPARE(topShown(), shownThen);
        } else {
            QCOMPARE(bar->value(), bar->maximum());
            QVERIFY(topShown() > shownThen);
        }
        QVERIFY(PaneText(window).endsWith(ClosingLine()));
    }

    // The placement rule: a block goes at the very end of the pane, whatever
    // the caret; after text typed at the end without a line break it starts
    // a new line and leaves none behind.
    void placementRule_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("after");
        QTest::newRow("empty pane")
            << QString() << QString() << QStringLiteral("块1\n块2\n第二行\n\n");
        QTest::newRow("fresh pane") << QStringLiteral("就绪\n") << QString()
                                    << QStringLiteral("就绪\n块1\n块2\n第二行\n\n");
        QTest::newRow("typed at the end") << QStringLiteral("就绪\n") << QStringLiteral("abc")
                                          << QStringLiteral("就绪\nabc\n块1\n块2\n第二行\n");
        QTest::newRow("typed line break") << QStringLiteral("就绪\n") << QStringLiteral("abc\n")
                                          << QStringLiteral("就绪\nabc\n块1\n块2\n第二行\n\n");
    }

    void placementRule() {
        QFETCH(QString, before);
        QFETCH(QString, typed);
        QFETCH(QString, after);
        TFrmMain window;
        window.show();
        window.Memo->setPlainText(before);
        QTest::keyClick(window.Memo, Qt::Key_End, Qt::ControlModifier);
        for (QChar c : typed) {
            if (c == u'\n')
                QTest::keyClick(window.Memo, Qt::Key_Return);
            else
                QTest::keyClicks(window.Memo, QString(c));
        }
        // The caret goes back to the top: the engine still appends at the end.
        QTest::keyClick(window.Memo, Qt::Key_Home, Qt::ControlModifier);
        mirvex::AppendBlock(window.Log(), "块1");
        mirvex::AppendBlock(window.Log(), "块2\n第二行\n");
        QCOMPARE(PaneText(window), after);
    }

    // Text typed while appended blocks are still waiting to show lands
    // after them, as it would if each block had shown at once.
    void typingAfterPendingBlocks() {
        TFrmMain window;
        window.show();
        window.Memo->ClearLog();
        mirvex::AppendBlock(window.Log(), "块1");
        QTest::keyClick(window.Memo, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(window.Memo, QStringLiteral("ab"));
        mirvex::AppendBlock(window.Log(), "块2");
        QCOMPARE(PaneText(window), QStringLiteral("块1\nab\n块2"));
    }

    // A long log shows and reads back line for line, and the placement rule
    // still sees where its text ends, also after the pane has taken the
    // lines in and the user has typed behind them.
    void longLogReadsBackLineForLine() {
        TFrmMain window;
        window.show();
        window.Memo->ClearLog();
        QString expected;
        for (int i = 0; i < 40; ++i) {
            const std::string line = "行" + std::to_string(i);
            mirvex::AppendBlock(window.Log(), line);
            expected += QString::fromStdString(line) + u'\n';
        }
        QCOMPARE(PaneText(window), expected);
        QVERIFY(window.Memo->AtLineStart());
        mirvex::AppendBlock(window.Log(), "块\n");
        expected += QStringLiteral("块\n\n");
        QCOMPARE(PaneText(window), expected);

        QTest::keyClick(window.Memo, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(window.Memo, QStringLiteral("ab"));
        QVERIFY(!window.Memo->AtLineStart());
        mirvex::AppendBlock(window.Log(), "尾");
        QCOMPARE(PaneText(window), expected + QStringLiteral("ab\n尾"));
    }

    void clearAndAbout() {
        TFrmMain window;
        window.show();
        QTest::mouseClick(window.BtnClear, Qt::LeftButton);
        QCOMPARE(PaneText(window), QString());
        QVERIFY(window.Memo->AtLineStart());

        TAboutBox about;
        window.SetAboutBox(&about);
        bool shownModally = false;
        QTimer::singleShot(0, &about, [&] {
            shownModally = about.isVisible() && QApplication::activeModalWidget() == &about;
            QTest::mouseClick(about.OKButton, Qt::LeftButton);
        });
        window.MnuAbout->trigger();
        QVERIFY(shownModally);
        QVERIFY(!about.isVisible());
    }
};

int main(int argc, char** argv) {
    UseTemporaryHome();
    MirvexApplication application(argc, argv);
    application.SetTitle(ApplicationTitle());
    RecordErrorBoxes(application);
    MainWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "main_window_test.moc"

// The window on a Chinese desktop: where the focus starts and where Tab
// takes it in the radio groups, Qt's own texts in Chinese, the Song-style
// font, captions that are neither clipped nor crossed by a frame, and where
// the help command looks for help.

#include "UMain.h"
#include "ui_test_support.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <utility>

using namespace uitest;

namespace {

// The text a control shows as its caption.
QString CaptionOf(QWidget* control) {
    // An empty result means the control shows no caption. captionsNotClipped_data and
    // guideCoversControlsAndOptions use that to pass over such controls. QAbstractButton takes in
    // push buttons, radio buttons and check boxes alike.
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        return button->text();
    if (auto* label = qobject_cast<QLabel*>(control))
        return label->text();
    if (auto* group = qobject_cast<QGroupBox*>(control))
        return group->title();
    return {};
}

// Where the style draws a control's caption, and how it aligns it there.
std::pair<QRect, int> CaptionPlace(QWidget* control) {
    // The rectangle is in the control's own coordinates. The control must be a button, a label or
    // a group box: the last branch uses its cast without a test, so callers first make sure that
    // CaptionOf gives a text.
    QStyle* style = control->style();
    const int leftMiddle = Qt::AlignLeft | Qt::AlignVCenter;
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        QStyleOptionButton option;
        // initFrom copies the widget's size, state and font metrics into the option. The style
        // works out the rectangles from these, so the call has to come before any query.
        option.initFrom(button);
        option.text = button->text();
        // Radio buttons and check boxes must be told apart before the push button arithmetic
        // below, which would centre their captions instead of placing them beside the indicator.
        if (qobject_cast<QRadioButton*>(button))
            return {style->subElementRect(QStyle::SE_RadioButtonContents, &option, button),
                    leftMiddle};
        if (qobject_cast<QCheckBox*>(button))
            return {style->subElementRect(QStyle::SE_CheckBoxContents, &option, button),
                    leftMiddle};
        // A push button centres its picture and caption together.
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        const QRect contents =
            style->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        // The picture's width plus a gap of 4 pixels. With contents 100 wide from 0, a 16 pixel
        // picture and a 40 pixel caption, the room is 20, `left` is (100 - 20 - 40) / 2 = 20, and
        // the caption runs from 40 to 79.
        const int pictureRoom = option.iconSize.width() + 4;
        const int textWidth = button->fontMetrics().horizontalAdvance(option.text);
        const int left = contents.left() + (contents.width() - pictureRoom - textWidth) / 2;
        return {QRect(left + pictureRoom, contents.top(), textWidth, contents.height()),
                leftMiddle};
    }
    if (auto* label = qobject_cast<QLabel*>(control)) {
        // contentsRect already leaves out the label's frame; the margin then comes off all four
        // sides, as QLabel does before it places its text.
        QRect room = label->contentsRect().adjusted(label->margin(), label->margin(),
                                                    -label->margin(), -label->margin());
        int indent = label->indent();
        // A negative indent is QLabel's sign for "not set". It then uses half the width of an x
        // for a framed label and nothing for one without a frame, so the same rule is applied
        // here.
        if (indent < 0)
            indent = label->frameWidth() > 0 ? label->fontMetrics().horizontalAdvance(u'x') / 2 : 0;
        room.setLeft(room.left() + indent);
        return {room, static_cast<int>(label->alignment())};
    }
    auto* group = qobject_cast<QGroupBox*>(control);
    QStyleOptionGroupBox option;
    option.initFrom(group);
    option.text = group->title();
    // Both parts are named because the frame and the title are laid out in relation to each other.
    // groupFramesClearOfContents fills its option in the same way.
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    return {style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group),
            leftMiddle};
}

// The pixels `text` inks when drawn in `place` with `flags`, as the styles
// draw captions, wherever they fall (also outside `place`).
QRect InkBounds(const QString& text, const QFont& font, const QRect& place, int flags) {
    // Text is drawn shifted by this margin, and the shift is taken off again when a pixel is
    // recorded. That leaves room for ink at negative coordinates: a pixel found at (197, 203) is
    // reported as (-3, 3), left of the control's edge.
    const int margin = 200;
    QImage image(place.right() + 2 * margin, place.bottom() + 2 * margin,
                 QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels. Only after this fill does a non-zero alpha mean that
    // the text inked the pixel.
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixels are read, so the drawing is complete
        // by then.
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        // With TextShowMnemonic an & is not drawn itself but underlines the letter after it, so
        // the underline counts as ink and the & takes no width.
        painter.drawText(place.translated(margin, margin), flags | Qt::TextShowMnemonic, text);
    }
    // A null rectangle leaves the other one unchanged when united with it, so the first inked
    // pixel sets the bounds and later ones widen them. With no ink at all the result stays empty.
    QRect ink;
    for (int y = 0; y < image.height(); ++y) {
        // The cast holds because the image's format stores one 32-bit QRgb per pixel; another
        // format would need another way of reading.
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Any alpha above zero counts, so the faint pixels of smoothed glyph edges belong to
            // the ink too.
            if (qAlpha(line[x]) != 0)
                ink |= QRect(x - margin, y - margin, 1, 1);
        }
    }
    return ink;
}

} // namespace

// Qt Test calls the private slots by name: a slot ending in _data supplies the rows for the slot
// it is named after, and init and cleanup run around each row. The tests build a window of their
// own, so settings made in one do not reach the next.
class DesktopTest : public QObject {
    Q_OBJECT

private slots:
    // The list of boxes is shared by all tests, and a _data slot that builds a window runs before
    // init, so it is emptied here for each row.
    void init() { ShownBoxes().clear(); }
    // A box still on the list at the end fails the row, even when the test's own checks passed.
    void cleanup() { QVERIFY(ShownBoxes().empty()); }

    // Text typed right after start-up goes into the first path box.
    void focusAtStart() {
        TFrmMain window;
        window.show();
        window.activateWindow();
        // Without an active window focusWidget() would be null, so the focus can be compared and
        // typed into only after this wait.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCOMPARE(QApplication::focusWidget(), window.EditDir1);
        // The keys go to whatever has the focus rather than straight to EditDir1, as a user's
        // typing would.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("/data/"));
        QCOMPARE(window.EditDir1->text(), QStringLiteral("/data/"));
    }

    // Tab and Shift+Tab into a radio group land on its checked item, so
    // Space there leaves the setting as it is.
    void tabIntoRadioGroup_data() {
        QTest::addColumn<QString>("group");
        QTest::addColumn<int>("checked");
        QTest::addColumn<QString>("from");
        QTest::addColumn<bool>("backwards");
        // Tab starts from `before`, Shift+Tab from `after`. Each item of a group is tried as the
        // checked one in both directions, which gives 4, 6 and 4 rows. "RdFileCount item 1
        // Shift+Tab", for example, starts at BtnStop.
        const struct {
            const char* group;
            int items;
            const char* before;
            const char* after;
        } groups[] = {{"GrpMethod", 2, "BtnDir2", "ChkBoxSubs"},
                      {"RdGrpAMethod", 3, "ChkBoxAutoA", "BtnRun"},
                      {"RdFileCount", 2, "BtnSave", "BtnStop"}};
        for (const auto& g : groups) {
            for (int checked = 0; checked < g.items; ++checked) {
                for (bool backwards : {false, true}) {
                    const QByteArray name = QByteArray(g.group) + " item " +
                                            QByteArray::number(checked) +
                                            (backwards ? " Shift+Tab" : " Tab");
                    QTest::newRow(name.constData())
                        << QString::fromUtf8(g.group) << checked
                        << QString::fromUtf8(backwards ? g.after : g.before) << backwards;
                }
            }
        }
    }

    void tabIntoRadioGroup() {
        QFETCH(QString, group);
        QFETCH(int, checked);
        QFETCH(QString, from);
        QFETCH(bool, backwards);
        TFrmMain window;
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The radio buttons are found by object name, made of the group's name, "Item" and an
        // index from 0, such as RdGrpAMethodItem2. Renaming them in the form breaks this lookup.
        auto* item = window.findChild<QRadioButton*>(group + QStringLiteral("Item") +
                                                     QString::number(checked));
        QVERIFY(item != nullptr);
        item->setChecked(true);
        auto* start = window.findChild<QWidget*>(from);
        QVERIFY(start != nullptr);
        start->setFocus(Qt::OtherFocusReason);
        // A hidden or disabled control would not take the focus, and the Tab key below would then
        // prove nothing.
        QCOMPARE(QApplication::focusWidget(), start);

        // Qt reports Shift+Tab as a key of its own, Key_Backtab, with the Shift modifier still
        // set.
        QTest::keyClick(start, backwards ? Qt::Key_Backtab : Qt::Key_Tab,
                        backwards ? Qt::ShiftModifier : Qt::NoModifier);
        QCOMPARE(QApplication::focusWidget(), item);
        QTest::keyClick(item, Qt::Key_Space);
        QVERIFY(item->isChecked());

        // The arrow keys still move to the next item (the one before, from
        // any but the first) and check it.
        auto* other = window.findChild<QRadioButton*>(
            group + QStringLiteral("Item") + QString::number(checked == 0 ? 1 : checked - 1));
        // Item 0 goes down to item 1, item 2 goes up to item 1. The move never runs past either
        // end, so the test does not depend on whether the arrows wrap around.
        QTest::keyClick(item, checked == 0 ? Qt::Key_Down : Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), other);
        QVERIFY(other->isChecked());
    }

    // Qt's own texts are Chinese whatever the system's language (the tests
    // run with none set): a standard button, the file dialogs, and the
    // results pane's context menu.
    void qtTextsInChinese() {
        TFrmMain window;
        // Neither this box nor the button box below is shown, so nothing waits for a click; their
        // standard buttons have their texts as soon as they are created.
        QMessageBox box(QMessageBox::Warning, QStringLiteral("系统提示"), QStringLiteral("x"),
                        QMessageBox::Ok);
        QCOMPARE(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
        QDialogButtonBox buttons(QDialogButtonBox::Cancel);
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));

        QCOMPARE(window.OpenDlg->windowTitle(), QStringLiteral("打开"));
        QCOMPARE(window.FolderDlg->windowTitle(), QStringLiteral("查找目录"));
        QCOMPARE(window.SaveDlg->windowTitle(), QStringLiteral("另存为"));
        // lookInLabel is the name used inside Qt's own file dialog. It is found only when the
        // dialog is built from Qt's widgets and not handed to the desktop's native one.
        auto* lookIn = window.OpenDlg->findChild<QLabel*>(QStringLiteral("lookInLabel"));
        QVERIFY(lookIn != nullptr);
        QCOMPARE(lookIn->text(), QStringLiteral("查找范围："));

        // The caller owns the menu. Being declared after the window, it is also deleted before it.
        std::unique_ptr<QMenu> menu(window.Memo->CreateContextMenu());
        QStringList texts;
        for (const QAction* action : menu->actions()) {
            // An action's text may carry its shortcut after a tab, so "复制(&C)" followed by a tab
            // and "Ctrl+C" is cut to "复制(&C)". Separators are left out, and the comparison below
            // then checks the order and the number of entries as well.
            if (!action->isSeparator())
                texts << action->text().section(u'\t', 0, 0);
        }
        // Undo's word is Qt's own (撤消), as in the path boxes' menus.
        QCOMPARE(texts, (QStringList{QStringLiteral("撤消(&U)"), QStringLiteral("重做(&R)"),
                                     QStringLiteral("剪切(&T)"), QStringLiteral("复制(&C)"),
                                     QStringLiteral("粘贴(&P)"), QStringLiteral("删除"),
                                     QStringLiteral("全选")}));
    }

    // Without 宋体, the forms get the Song-style font closest to it.
    void songStyleFont() {
        const QStringList families = QFontDatabase::families();
        // QSKIP leaves the test at once and marks it skipped, not failed, since the outcome
        // depends on which fonts the machine has.
        if (families.contains(QStringLiteral("SimSun")) ||
            families.contains(QStringLiteral("NSimSun")))
            QSKIP("宋体 itself is installed");
        if (!families.contains(QStringLiteral("AR PL UMing CN")))
            QSKIP("fonts-arphic-uming is not installed");
        TFrmMain window;
        // QFontInfo names the font that is really used, while QFont::family() would only repeat
        // the name that was asked for.
        QCOMPARE(QFontInfo(window.font()).family(), QStringLiteral("AR PL UMing CN"));
        QCOMPARE(QFontInfo(window.Memo->font()).family(), QStringLiteral("AR PL UMing CN"));
    }

    // Every caption's ink lies inside its own control, and clear of the
    // controls beside it, at the geometry the form gives.
    void captionsNotClipped_data() {
        QTest::addColumn<QString>("name");
        TFrmMain window;
        // The search goes through nested controls too. The rows carry names and not pointers
        // because this window is gone when the test runs, so each captioned control needs an
        // object name of its own.
        const QList<QWidget*> controls = window.centralWidget()->findChildren<QWidget*>();
        for (QWidget* control : controls) {
            if (!CaptionOf(control).isEmpty())
                QTest::newRow(control->objectName().toUtf8().constData()) << control->objectName();
        }
    }

    void captionsNotClipped() {
        QFETCH(QString, name);
        TFrmMain window;
        window.show();
        // Being exposed is enough here; no keys are sent, so the window need not be active.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* control = window.findChild<QWidget*>(name);
        QVERIFY(control != nullptr);
        const auto [place, flags] = CaptionPlace(control);
        const QRect ink = InkBounds(CaptionOf(control), control->font(), place, flags);
        // Checked apart from the position, so that a missing caption is not reported as a
        // misplaced one.
        QVERIFY2(!ink.isEmpty(), "the caption draws nothing");
        // rect() starts at (0, 0), the same origin InkBounds reports in, so the two compare
        // directly.
        const QRect own = control->rect();
        QVERIFY2(own.contains(ink), qPrintable(QStringLiteral("ink %1,%2 %3x%4 outside %5x%6")
                                                   .arg(ink.x())
                                                   .arg(ink.y())
                                                   .arg(ink.width())
                                                   .arg(ink.height())
                                                   .arg(own.width())
                                                   .arg(own.height())));
        // No other control covers it (inside a group box, its own children).
        QWidget* parent = control->parentWidget();
        // Siblings' geometry is given in the parent's coordinates, so the ink is moved there: with
        // the control at (100, 40), ink starting at (3, 2) becomes (103, 42).
        const QRect inParent = ink.translated(control->pos());
        for (QWidget* other : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (other == control || !other->isVisible())
                continue;
            QVERIFY2(!other->geometry().intersects(inParent), qPrintable(other->objectName()));
        }
        if (auto* group = qobject_cast<QGroupBox*>(control)) {
            // Children's geometry is relative to the group box already, so the ink is used here
            // without shifting it.
            for (QWidget* child : group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                QVERIFY2(!child->geometry().intersects(ink), qPrintable(child->objectName()));
        }
    }

    // A group box's frame runs above and around everything it holds, so no
    // frame line crosses a control or its caption.
    void groupFramesClearOfContents_data() {
        QTest::addColumn<QString>("name");
        for (const char* name :
             {"GroupBox1", "GroupBox2", "GrpMethod", "RdGrpAMethod", "RdFileCount"})
            QTest::newRow(name) << QString::fromUtf8(name);
    }

    void groupFramesClearOfContents() {
        QFETCH(QString, name);
        TFrmMain window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* group = window.findChild<QGroupBox*>(name);
        QVERIFY(group != nullptr);
        QStyleOptionGroupBox option;
        option.initFrom(group);
        option.text = group->title();
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        // In the group box's coordinates, like its children's geometry. For a frame at (0, 7) of
        // 100 by 60, the free area below starts at (2, 9) and measures 96 by 56.
        const QRect frame = group->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                           QStyle::SC_GroupBoxFrame, group);
        // The etched frame is two lines thick; inside it lies the free area.
        const QRect inside = frame.adjusted(2, 2, -2, -2);
        // The caption sits on the top line, where the form puts it.
        const QRect label = group->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                           QStyle::SC_GroupBoxLabel, group);
        QCOMPARE(label.topLeft(), QPoint(8, 0));
        // The frame's top line has to pass through the caption's height: a caption from 0 to 15
        // fits a frame whose top is 7, but not one whose top is 0 or 15.
        QVERIFY(label.top() < frame.top() && label.bottom() > frame.top());
        const QList<QWidget*> children = group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        // Without children the loop below would pass having checked nothing.
        QVERIFY(!children.isEmpty());
        for (QWidget* child : children)
            QVERIFY2(inside.contains(child->geometry()), qPrintable(child->objectName()));
    }

    // 帮助主题 opens the help file beside the program when there is one,
    // otherwise the user guide installed with the program (beside it first,
    // then in the data folders), and warns only when there is neither.
    void helpFallbackOrder_data() {
        QTest::addColumn<QString>("present"); // of: chm, chm-folder, beside, data
        QTest::addColumn<QString>("opened");  // what opens, or "" for the warning
        // Everything is there at once, so only the order of preference decides. Each later row
        // takes away the places that would win before the expected one.
        QTest::newRow("help file first") << "chm beside data"
                                         << "chm";
        QTest::newRow("guide beside the program") << "beside data"
                                                  << "beside";
        // A folder bearing the help file's name shows that the name merely existing is not enough;
        // the search must go on to the guide.
        QTest::newRow("a folder is no help file") << "chm-folder beside"
                                                  << "beside";
        QTest::newRow("guide in the data folders") << "data"
                                                   << "data";
        QTest::newRow("neither") << ""
                                 << "";
        QTest::newRow("folder and no guide") << "chm-folder"
                                             << "";
    }

    void helpFallbackOrder() {
        QFETCH(QString, present);
        QFETCH(QString, opened);
        QTemporaryDir root;
        const QDir prefix(root.path());
        // Only the path matters: nothing is created under this name, and the window is told of it
        // through ExecutablePath.
        const QString program = prefix.filePath(QStringLiteral("bin/mirvex"));
        // Skipping empty parts turns the "neither" row's empty text into an empty list instead of
        // one empty word, which names no place.
        const QStringList has = present.split(u' ', Qt::SkipEmptyParts);
        // The keys are the words of the "present" and "opened" columns. XDG_DATA_DIRS is taken
        // whole as one folder, so the test run must set it to a single path and not a list.
        const QMap<QString, QString> places{
            {QStringLiteral("chm"), prefix.filePath(QStringLiteral("bin/mirvex.chm"))},
            {QStringLiteral("beside"),
             prefix.filePath(QStringLiteral("share/mirvex/help/index.html"))},
            {QStringLiteral("data"), QDir(qEnvironmentVariable("XDG_DATA_DIRS"))
                                         .filePath(QStringLiteral("mirvex/help/index.html"))}};
        QDir().mkpath(prefix.filePath(QStringLiteral("bin")));
        for (const QString& what : has) {
            if (what == QStringLiteral("chm-folder"))
                QDir().mkpath(places[QStringLiteral("chm")]);
            else
                WriteFile(places[what], 10);
        }
        // This guide lies outside the temporary folder, which cleans up after itself. The guard
        // also runs when a failed check returns early; a guide left behind would be found by the
        // later rows that expect a warning.
        const auto removeDataGuide =
            qScopeGuard([&] { QFile::remove(places[QStringLiteral("data")]); });

        TFrmMain window;
        QList<QUrl> shown;
        QStringList warnings;
        window.OpenWithShell = [&](const QUrl& target) {
            shown << target;
            return true;
        };
        window.WarningBox = [&](const QString& text, const QString&) { warnings << text; };
        window.ExecutablePath = [&] { return program; };
        window.MnuContent->trigger();
        if (opened.isEmpty()) {
            QVERIFY(shown.isEmpty());
            // There must be exactly one warning, and it names the help file beside the program,
            // not the guides that were also looked for.
            QCOMPARE(warnings, QStringList{QStringLiteral("没找到以下文件：") +
                                           places[QStringLiteral("chm")]});
        } else {
            // Comparing the whole list also rules out a second target being opened after the
            // first.
            QCOMPARE(shown, QList<QUrl>{QUrl::fromLocalFile(places[opened])});
            QVERIFY(warnings.isEmpty());
        }
    }

    // What `cmake --install` puts in place is what the installed program
    // finds.
    void installedGuideIsFound() {
        QTemporaryDir prefix;
        QProcess install;
        // Only the user-guide component is installed, so the prefix gets no program from this
        // step. The bin/mirvex path given to the window below just tells it where to search from.
        install.start(QStringLiteral(MIRVEX_CMAKE_COMMAND),
                      {QStringLiteral("--install"), QStringLiteral(MIRVEX_BUILD_DIR),
                       QStringLiteral("--prefix"), prefix.path(), QStringLiteral("--component"),
                       QStringLiteral("user-guide")});
        // False when cmake cannot be started or takes longer than 60 seconds; the exit code means
        // something only after this.
        QVERIFY(install.waitForFinished(60000));
        QVERIFY2(install.exitCode() == 0, install.readAllStandardError().constData());
        const QString guide = prefix.filePath(QStringLiteral("share/mirvex/help/index.html"));
        QVERIFY(QFileInfo(guide).isFile());
        QVERIFY(
            QFileInfo(prefix.filePath(QStringLiteral("share/mirvex/help/window.png"))).isFile());

        TFrmMain window;
        QList<QUrl> shown;
        window.OpenWithShell = [&](const QUrl& target) {
            shown << target;
            return true;
        };
        // QFAIL marks the test as failed but returns only from this lambda, so the test goes on to
        // the comparison at its end.
        window.WarningBox = [&](const QString& text, const QString&) { QFAIL(qPrintable(text)); };
        window.ExecutablePath = [&] { return prefix.filePath(QStringLiteral("bin/mirvex")); };
        window.MnuContent->trigger();
        QCOMPARE(shown, QList<QUrl>{QUrl::fromLocalFile(guide)});
    }

    // The guide speaks of every control of the window by its caption and of
    // every option the command line offers.
    void guideCoversControlsAndOptions() {
        QFile file(QStringLiteral(MIRVEX_GUIDE_SOURCE));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString guide = QString::fromUtf8(file.readAll());
        TFrmMain window;
        // The menu actions are not among the central widget's children, which is why they are
        // listed by hand further down.
        for (QWidget* control : window.centralWidget()->findChildren<QWidget*>()) {
            const QString caption = CaptionOf(control);
            // Controls whose names start with Status are exempt, as are those without a caption.
            if (caption.isEmpty() || control->objectName().startsWith(QStringLiteral("Status")))
                continue;
            QVERIFY2(guide.contains(caption), qPrintable(caption));
        }
        for (QAction* item : {window.MnuPreview, window.MnuUndo, window.MnuKeepReplaced,
                              window.MnuExit, window.MnuContent, window.MnuWeb, window.MnuAbout}) {
            // Cuts off the mnemonic in brackets, so a text like "退出(&X)" is looked up as "退出".
            const QString caption = item->text().section(u'(', 0, 0);
            QVERIFY2(guide.contains(caption), qPrintable(caption));
        }

        QProcess cli;
        cli.start(QStringLiteral(MIRVEX_CLI_PATH), {QStringLiteral("--help")});
        QVERIFY(cli.waitForFinished(30000));
        const QString help = QString::fromUtf8(cli.readAllStandardOutput());
        // Two dashes, a small letter, then small letters and dashes: "--some-name=VALUE" yields
        // "--some-name". One-dash options and plain rules of dashes are not matched.
        static const QRegularExpression option(QStringLiteral("--[a-z][a-z-]*"));
        QStringList options;
        for (const QRegularExpressionMatch& match : option.globalMatch(help))
            options << match.captured();
        // Guards against help that is empty or printed elsewhere, with which the loop would check
        // nothing. An option mentioned twice counts twice.
        QVERIFY(options.size() >= 5);
        for (const QString& name : options)
            QVERIFY2(guide.contains(name), qPrintable(name));
    }
};

int main(int argc, char** argv) {
    // The order matters: the temporary home comes before the application and its windows, so that
    // they start out with it, and the recording of boxes is set up before the first test runs.
    UseTemporaryHome();
    MirvexApplication application(argc, argv);
    application.SetTitle(ApplicationTitle());
    RecordErrorBoxes(application);
    DesktopTest test;
    // qExec returns the number of failed tests, so the program ends with 0 only when none failed.
    return QTest::qExec(&test, argc, argv);
}

#include "desktop_test.moc"

// The results pane on its own: following the end while a run appends,
// staying put when scrolled up, reaching the end of wrapped lines, editing
// by keys, mouse and input method, the clipboard and the selection.

#include "log_pane.h"
#include "log_pane_accessible.h"
#include "run_log.h"
#include "ui_test_support.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTest>

#include <cmath>
#include <memory>
#include <string>

using namespace Qt::StringLiterals;

namespace {

// A pane of 300 x 200 in a window of its own, beside a line edit that can
// take the focus from it, in the window's font.
struct PaneWindow {
    QWidget window;
    LogPane* pane = new LogPane(&window);
    QLineEdit* other = new QLineEdit(&window);

    PaneWindow() {
        QFont font(QStringLiteral("宋体"));
        font.setPixelSize(12);
        pane->setFont(font);
        pane->setGeometry(0, 0, 300, 200);
        other->setGeometry(0, 210, 300, 20);
        window.resize(300, 240);
        window.show();
    }

    QWidget* Viewport() const { return pane->viewport(); }
    int ViewportHeight() const { return pane->viewport()->height(); }
    // The whole of a line, or its end at least, is on screen.
    bool EndShown(LogPane::LineNumber line) const {
        const QRect rect = pane->LineRect(line);
        return !rect.isEmpty() && rect.bottom() < ViewportHeight();
    }
};

void Wheel(QWidget* viewport, int notches) {
    const QPointF at(50, 50);
    QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &event);
}

void Mouse(QWidget* viewport, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
}

// What an input method asks a widget.
QVariant Query(QWidget* widget, Qt::InputMethodQuery query) {
    return widget->inputMethodQuery(query);
}

QString Repeated(const QString& text, int times) {
    return text.repeated(times);
}

// One thing the user does: a key (with its modifiers) or, with none, text
// typed key by key.
struct Action {
    int key = 0;
    QString typed;
};
using Actions = QList<Action>;

Action Key(int key) {
    return {key, {}};
}

Action Type(const QString& text) {
    return {0, text};
}

void Perform(QWidget* pane, const Actions& actions) {
    for (const Action& action : actions) {
        if (action.key == 0) {
            // A key for each character; QTest types ASCII only.
            for (qsizetype at = 0; at < action.typed.size(); ++at) {
                const QChar character = action.typed[at];
                if (character.unicode() < 0x80) {
                    QTest::keyClick(pane, character.toLatin1());
                    continue;
                }
                const qsizetype length = character.isHighSurrogate() ? 2 : 1;
                QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier,
                                action.typed.mid(at, length));
                QApplication::sendEvent(pane, &press);
                at += length - 1;
            }
        } else {
            const QKeyCombination combination = QKeyCombination::fromCombined(action.key);
            QTest::keyClick(pane, combination.key(), combination.keyboardModifiers());
        }
    }
}

// Lines enough to fill several of the store's chunks.
QString ManyLines(int count) {
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("找到文件名:/some/folder/file_%1.txt\n").arg(i);
    return text;
}

// What screen readers were told while a test listened.
struct HeardEvent {
    QAccessible::Event type;
    int position = -1;
    QString text;
};
QList<HeardEvent> heard;

void Hear(QAccessibleEvent* event) {
    HeardEvent entry{event->type(), -1, {}};
    switch (event->type()) {
    case QAccessible::TextInserted: {
        auto* inserted = static_cast<QAccessibleTextInsertEvent*>(event);
        entry.position = inserted->changePosition();
        entry.text = inserted->textInserted();
        break;
    }
    case QAccessible::TextRemoved: {
        auto* removed = static_cast<QAccessibleTextRemoveEvent*>(event);
        entry.position = removed->changePosition();
        entry.text = removed->textRemoved();
        break;
    }
    case QAccessible::TextUpdated: {
        auto* updated = static_cast<QAccessibleTextUpdateEvent*>(event);
        entry.position = updated->changePosition();
        entry.text = updated->textRemoved() + u'>' + updated->textInserted();
        break;
    }
    case QAccessible::TextCaretMoved:
        entry.position = static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition();
        break;
    default:
        return;
    }
    heard.append(entry);
}

// Listens to what the pane tells screen readers, as if one were running
// (the offscreen platform has no accessibility of its own).
struct ScreenReader {
    LogPaneAccessible::EventSink previous;
    ScreenReader() {
        heard.clear();
        previous = LogPaneAccessible::SetEventSink(Hear);
    }
    ~ScreenReader() { LogPaneAccessible::SetEventSink(previous); }
    QList<HeardEvent> Of(QAccessible::Event type) const {
        QList<HeardEvent> found;
        for (const HeardEvent& entry : heard) {
            if (entry.type == type)
                found.append(entry);
        }
        return found;
    }
};

} // namespace

Q_DECLARE_METATYPE(Actions)

class LogPaneTest : public QObject {
    Q_OBJECT

private slots:
    // A reader at the end keeps seeing the newest lines; one who scrolled
    // up stays where they are until they go back to the end.
    void followsTheEndUnlessScrolledUp() {
        PaneWindow view;
        for (int i = 0; i < 300; ++i)
            mirvex::AppendBlock(*view.pane, "第" + std::to_string(i) + "行");
        // Shown a moment later, without being asked. The scroll bar shows
        // once Qt has handled its range's change, before the next repaint.
        QScrollBar* bar = view.pane->verticalScrollBar();
        QTRY_VERIFY(bar->isVisible() && view.pane->ShowsEnd() &&
                    view.EndShown(view.pane->LineCount() - 1));
        QCOMPARE(bar->value(), bar->maximum());

        Wheel(view.Viewport(), 1);
        const LogPane::LineNumber first = view.pane->FirstVisibleLine();
        QVERIFY(!view.pane->ShowsEnd());
        QCOMPARE(bar->value(), static_cast<int>(first));
        for (int i = 0; i < 100; ++i)
            mirvex::AppendBlock(*view.pane, "更多" + std::to_string(i));
        view.pane->Flush();
        QCOMPARE(view.pane->FirstVisibleLine(), first);
        QVERIFY(!view.pane->ShowsEnd());

        bar->setValue(bar->maximum());
        QVERIFY(view.pane->ShowsEnd());
        mirvex::AppendBlock(*view.pane, "最后");
        view.pane->Flush();
        QVERIFY(view.pane->ShowsEnd());
        QVERIFY(view.EndShown(view.pane->LineCount() - 1));
        QCOMPARE(view.pane->Text().section(u'\n', -2, -2), QStringLiteral("最后"));
    }

    // Lines that wrap, and a last line taller than the view: the scroll
    // bar, the wheel, PageDown and Ctrl+End all reach the end of the text.
    void wrappedLinesReachTheEnd() {
        PaneWindow view;
        const QString wrapped = Repeated(QStringLiteral("wrapped words "), 8);
        for (int i = 0; i < 50; ++i)
            mirvex::AppendBlock(*view.pane, wrapped.toStdString());
        view.pane->AppendText(Repeated(QStringLiteral("tall last line "), 80).toStdString());
        view.pane->Flush();
        const LogPane::LineNumber last = view.pane->LineCount() - 1;
        QVERIFY(view.pane->LineRect(last).height() > view.ViewportHeight());
        QVERIFY(view.pane->ShowsEnd());
        QVERIFY(view.EndShown(last));

        QScrollBar* bar = view.pane->verticalScrollBar();
        bar->setValue(0);
        QCOMPARE(view.pane->FirstVisibleLine(), LogPane::LineNumber{0});
        QVERIFY(!view.EndShown(last));
        bar->setValue(bar->maximum());
        QVERIFY(view.EndShown(last));

        bar->setValue(0);
        for (int notches = 0; notches < 500 && !view.pane->ShowsEnd(); ++notches)
            Wheel(view.Viewport(), -1);
        QVERIFY(view.EndShown(last));
        Wheel(view.Viewport(), 1);
        QVERIFY(!view.EndShown(last));

        // PageDown from the top to the end, and PageUp back.
        QTest::keyClick(view.pane, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(view.pane->FirstVisibleLine(), LogPane::LineNumber{0});
        for (int pages = 0; pages < 200 && !view.pane->ShowsEnd(); ++pages)
            QTest::keyClick(view.pane, Qt::Key_PageDown);
        QVERIFY(view.EndShown(last));
        QCOMPARE(view.pane->LineCount() - 1, last);
        // Once the end shows, PageDown takes the caret to the last row.
        QTest::keyClick(view.pane, Qt::Key_PageDown);
        const QRect lastRow = view.pane->CaretRect();
        QVERIFY(view.pane->ShowsEnd());
        QVERIFY(lastRow.bottom() <= view.pane->LineRect(last).bottom());
        QVERIFY(lastRow.bottom() > view.pane->LineRect(last).bottom() - lastRow.height());
        for (int pages = 0; pages < 200 && view.pane->CaretOffset() != 0; ++pages)
            QTest::keyClick(view.pane, Qt::Key_PageUp);
        QCOMPARE(view.pane->FirstVisibleLine(), LogPane::LineNumber{0});

        QTest::keyClick(view.pane, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(static_cast<std::size_t>(view.pane->CaretOffset()), view.pane->Utf8Text().size());
        const QRect caret = view.pane->CaretRect();
        QVERIFY(caret.top() >= 0 && caret.bottom() < view.ViewportHeight());
    }

    // The engine appends at the very end, whatever the caret and the
    // selection; both stay on the text they were on.
    void typingThenAppending() {
        PaneWindow view;
        view.pane->setPlainText(QStringLiteral("一\n二\n三\n"));
        view.pane->Select(4, 4); // before 二
        QTest::keyClicks(view.pane, QStringLiteral("ab"));
        QTest::keyClick(view.pane, Qt::Key_Left, Qt::ShiftModifier);
        QCOMPARE(view.pane->SelectedText(), QStringLiteral("b"));
        QVERIFY(view.pane->AtLineStart());
        mirvex::AppendBlock(*view.pane, "块");
        QCOMPARE(view.pane->Text(), QStringLiteral("一\nab二\n三\n块\n"));
        QCOMPARE(view.pane->SelectedText(), QStringLiteral("b"));
        QTest::keyClicks(view.pane, QStringLiteral("X"));
        QCOMPARE(view.pane->Text(), QStringLiteral("一\naX二\n三\n块\n"));

        // Typed at the end, the next block starts on a line of its own.
        QTest::keyClick(view.pane, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(view.pane, QStringLiteral("cd"));
        QVERIFY(!view.pane->AtLineStart());
        mirvex::AppendBlock(*view.pane, "尾");
        QCOMPARE(view.pane->Text(), QStringLiteral("一\naX二\n三\n块\ncd\n尾"));
    }

    // Editing keys: the text and the caret after them.
    void editingKeys_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret"); // byte offset
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("caretAfter");
        const int shift = Qt::ShiftModifier;
        const int control = Qt::ControlModifier;
        QTest::newRow("Backspace joins lines")
            << "ab\ncd" << 3 << QList<int>{Qt::Key_Backspace} << ""
            << "abcd" << 2;
        QTest::newRow("Delete joins lines") << "ab\ncd" << 2 << QList<int>{Qt::Key_Delete} << ""
                                            << "abcd" << 2;
        QTest::newRow("Enter splits a line") << "abcd" << 2 << QList<int>{Qt::Key_Return} << ""
                                             << "ab\ncd" << 3;
        QTest::newRow("Backspace takes a Chinese character")
            << "中文" << 6 << QList<int>{Qt::Key_Backspace} << ""
            << "中" << 3;
        QTest::newRow("Delete takes a Chinese character")
            << "中文" << 0 << QList<int>{Qt::Key_Delete} << ""
            << "文" << 0;
        QTest::newRow("Shift+Right selects, Delete deletes")
            << "abcdef" << 1
            << QList<int>{shift | Qt::Key_Right, shift | Qt::Key_Right, Qt::Key_Delete} << ""
            << "adef" << 1;
        QTest::newRow("typing replaces the selection")
            << "abc\ndef" << 1 << QList<int>{shift | Qt::Key_Down} << "X"
            << "aXef" << 2;
        QTest::newRow("Home, then typing") << "abc\ndef" << 6 << QList<int>{Qt::Key_Home} << "X"
                                           << "abc\nXdef" << 5;
        QTest::newRow("End, then typing") << "abc\ndef" << 4 << QList<int>{Qt::Key_End} << "X"
                                          << "abc\ndefX" << 8;
        QTest::newRow("Ctrl+End, then typing")
            << "abc\ndef" << 0 << QList<int>{control | Qt::Key_End} << "Z"
            << "abc\ndefZ" << 8;
        QTest::newRow("Ctrl+Home, then typing")
            << "abc\ndef" << 7 << QList<int>{control | Qt::Key_Home} << "Z"
            << "Zabc\ndef" << 1;
        QTest::newRow("Up and Up keep the column")
            << "abcd\nab\nabcd" << 12 << QList<int>{Qt::Key_Up, Qt::Key_Up} << "X"
            << "abcdX\nab\nabcd" << 5;
        QTest::newRow("Down from a short line")
            << "ab\nabcdef" << 2 << QList<int>{Qt::Key_Down} << "X"
            << "ab\nabXcdef" << 6;
        QTest::newRow("Left and Right across a line break")
            << "ab\ncd" << 2 << QList<int>{Qt::Key_Right, Qt::Key_Right, Qt::Key_Left} << "X"
            << "ab\nXcd" << 4;
        QTest::newRow("Ctrl+A, then typing")
            << "abc\ndef" << 2 << QList<int>{control | Qt::Key_A} << "new"
            << "new" << 3;
        QTest::newRow("Ctrl+X, then Ctrl+V at the end")
            << "abcdef" << 0
            << QList<int>{shift | Qt::Key_Right, shift | Qt::Key_Right, control | Qt::Key_X,
                          Qt::Key_End, control | Qt::Key_V}
            << ""
            << "cdefab" << 6;
        QTest::newRow("Ctrl+C, then Ctrl+V over a line break")
            << "ab\ncd" << 0
            << QList<int>{shift | Qt::Key_Down, control | Qt::Key_C, control | Qt::Key_End,
                          control | Qt::Key_V}
            << ""
            << "ab\ncdab\n"
            << 8;
        QTest::newRow("Tab types a tab") << "abc" << 1 << QList<int>{Qt::Key_Tab} << ""
                                         << "a\tbc" << 2;
        QTest::newRow("Ctrl+Right to the next word")
            << "one two three" << 0 << QList<int>{control | Qt::Key_Right, control | Qt::Key_Right}
            << "X"
            << "one two Xthree" << 9;
        QTest::newRow("Ctrl+Backspace deletes a word back")
            << "one two" << 7 << QList<int>{control | Qt::Key_Backspace} << ""
            << "one " << 4;
        QTest::newRow("Backspace at the start does nothing")
            << "ab" << 0 << QList<int>{Qt::Key_Backspace} << ""
            << "ab" << 0;
    }

    void editingKeys() {
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(QList<int>, keys);
        QFETCH(QString, typed);
        QFETCH(QString, after);
        QFETCH(int, caretAfter);
        PaneWindow view;
        view.pane->setPlainText(text);
        view.pane->Select(caret, caret);
        for (int key : keys) {
            const QKeyCombination combination = QKeyCombination::fromCombined(key);
            QTest::keyClick(view.pane, combination.key(), combination.keyboardModifiers());
        }
        QTest::keyClicks(view.pane, typed);
        QCOMPARE(view.pane->Text(), after);
        QCOMPARE(view.pane->CaretOffset(), LogPane::Offset{caretAfter});
    }

    // Ctrl+Z takes the user's edits back one step at a time, newest first,
    // with the selection as it was; Ctrl+Y does them again.
    void undoAndRedo_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("caret");
        QTest::addColumn<Actions>("actions");
        QTest::addColumn<QString>("after");
        // The text after each Ctrl+Z, down to the first text.
        QTest::addColumn<QStringList>("undone");
        // The selection once all is undone.
        QTest::addColumn<QString>("selectedAtFirst");
        const int shift = Qt::ShiftModifier;
        const int control = Qt::ControlModifier;
        QTest::newRow("typed characters are one step")
            << "ab" << 2 << 2 << Actions{Type(u"xyz"_s)} << "abxyz" << QStringList{u"ab"_s} << "";
        QTest::newRow("typing after moving is a step of its own")
            << "ab" << 2 << 2 << Actions{Type(u"x"_s), Key(Qt::Key_Home), Type(u"y"_s)} << "yabx"
            << QStringList{u"abx"_s, u"ab"_s} << "";
        QTest::newRow("Backspace and Delete, a step each")
            << "abcd" << 2 << 2 << Actions{Key(Qt::Key_Backspace), Key(Qt::Key_Delete)} << "ad"
            << QStringList{u"acd"_s, u"abcd"_s} << "";
        QTest::newRow("Enter") << "abcd" << 2 << 2 << Actions{Key(Qt::Key_Return), Type(u"x"_s)}
                               << "ab\nxcd" << QStringList{u"ab\ncd"_s, u"abcd"_s} << "";
        QTest::newRow("cut, then paste elsewhere")
            << "one two" << 0 << 4
            << Actions{Key(control | Qt::Key_X), Key(Qt::Key_End), Key(control | Qt::Key_V)}
            << "twoone " << QStringList{u"two"_s, u"one two"_s} << "one ";
        QTest::newRow("typing over a selection")
            << "abc\ndef" << 1 << 6 << Actions{Type(u"XY"_s)} << "aXYf"
            << QStringList{u"abc\ndef"_s} << "bc\nde";
        QTest::newRow("Delete of a selection")
            << "abc\ndef" << 6 << 1 << Actions{Key(Qt::Key_Delete)} << "af"
            << QStringList{u"abc\ndef"_s} << "bc\nde";
        QTest::newRow("Ctrl+Backspace")
            << "one two" << 7 << 7 << Actions{Key(control | Qt::Key_Backspace)} << "one "
            << QStringList{u"one two"_s} << "";
        QTest::newRow("Chinese, emoji and marks typed")
            << "文" << 3 << 3 << Actions{Type(u"中😀e\u0301"_s)} << QStringLiteral("文中😀e\u0301")
            << QStringList{u"文"_s} << "";
        QTest::newRow("Ctrl+A, then typing over 3,000 lines")
            << ManyLines(3000) << 0 << 0 << Actions{Key(control | Qt::Key_A), Type(u"x"_s)} << "x"
            << QStringList{ManyLines(3000)} << ManyLines(3000);
        const QString lines = ManyLines(3000);
        const qsizetype first = ManyLines(1).size();
        const qsizetype most = ManyLines(2500).size();
        QTest::newRow("a selection across chunks deleted")
            << lines << static_cast<int>(ManyLines(1).toUtf8().size())
            << static_cast<int>(ManyLines(2500).toUtf8().size())
            << Actions{Key(Qt::Key_Backspace), Key(shift | Qt::Key_Right), Type(u"z"_s)}
            << lines.left(first) + u"z"_s + lines.mid(most + 1)
            << QStringList{lines.left(first) + lines.mid(most), lines}
            << lines.mid(first, most - first);
    }

    void undoAndRedo() {
        QFETCH(QString, text);
        QFETCH(int, anchor);
        QFETCH(int, caret);
        QFETCH(Actions, actions);
        QFETCH(QString, after);
        QFETCH(QStringList, undone);
        QFETCH(QString, selectedAtFirst);
        PaneWindow view;
        view.pane->setPlainText(text);
        view.pane->Select(anchor, caret);
        QVERIFY(!view.pane->CanUndo());
        Perform(view.pane, actions);
        QCOMPARE(view.pane->Text(), after);
        for (const QString& expected : undone) {
            QVERIFY(view.pane->CanUndo());
            QTest::keyClick(view.pane, Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(view.pane->Text(), expected);
        }
        QCOMPARE(view.pane->SelectedText(), selectedAtFirst);
        QVERIFY(!view.pane->CanUndo());
        QTest::keyClick(view.pane, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(view.pane->Text(), text);

        // Done again, by Ctrl+Y and by Ctrl+Shift+Z in turn.
        for (qsizetype i = undone.size() - 2; i >= -1; --i) {
            QVERIFY(view.pane->CanRedo());
            QTest::keyClick(view.pane, i % 2 == 0 ? Qt::Key_Y : Qt::Key_Z,
                            i % 2 == 0 ? Qt::ControlModifier
                                       : Qt::ControlModifier | Qt::ShiftModifier);
            QCOMPARE(view.pane->Text(), i >= 0 ? undone[i] : after);
        }
        QVERIFY(!view.pane->CanRedo());

        // An edit after an undo leaves nothing to redo.
        QTest::keyClick(view.pane, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClicks(view.pane, QStringLiteral("n"));
        QVERIFY(!view.pane->CanRedo());
        QTest::keyClick(view.pane, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(view.pane->Text(), undone.size() > 1 ? undone[0] : text);
    }

    // 清空记录 is a step the user can undo; a run's appended text is not;
    // a run starting forgets what could be undone.
    void clearingAndRunsInTheHistory() {
        PaneWindow view;
        mirvex::AppendBlock(*view.pane, "开始同步");
        mirvex::AppendBlock(*view.pane, "第一行");
        view.pane->Flush();
        QVERIFY(!view.pane->CanUndo());
        QTest::keyClick(view.pane, Qt::Key_End, Qt::ControlModifier);
        Perform(view.pane, {Type(u"注"_s)});
        const QString typed = view.pane->Text();
        // More of the run, while the user's text waits to be undone.
        mirvex::AppendBlock(*view.pane, "第二行");
        const QString appended = view.pane->Text();

        view.pane->ClearByUser();
        QCOMPARE(view.pane->Text(), QString());
        QVERIFY(view.pane->CanUndo());
        QTest::keyClick(view.pane, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(view.pane->Text(), appended);
        QTest::keyClick(view.pane, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(view.pane->Text(), QStringLiteral("开始同步\n第一行\n\n第二行"));
        QVERIFY(!view.pane->CanUndo());
        QTest::keyClick(view.pane, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(view.pane->Text(), appended);
        QVERIFY(typed.size() < appended.size());

        // An empty pane cleared again is no step.
        view.pane->ClearByUser();
        view.pane->ClearByUser();
        QTest::keyClick(view.pane, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(view.pane->Text(), appended);

        // A run starts: nothing before it can be undone or redone.
        view.pane->ClearByUser();
        view.pane->ClearLog();
        mirvex::AppendBlock(*view.pane, "开始同步");
        QVERIFY(!view.pane->CanUndo());
        QVERIFY(!view.pane->CanRedo());
        QTest::keyClick(view.pane, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(view.pane->Text(), QStringLiteral("开始同步\n"));
    }

    // Replacing or clearing a 100,000-line log keeps its text once, in the
    // history, however often it is undone and done again.
    void historyHoldsTheReplacedTextOnce() {
        PaneWindow view;
        std::string line = "找到文件名:/some/folder/file_000000.txt";
        for (int i = 0; i < 100000; ++i)
            mirvex::AppendBlock(*view.pane, line);
        view.pane->Flush();
        const std::string whole = view.pane->Utf8Text();
        const auto size = whole.size();
        const auto heldOnce = [&] {
            const std::size_t held = view.pane->HistoryBytes() + view.pane->HeldBytes();
            return held < size + size / 4 + 100000 * 4 * 2;
        };
        QTest::keyClick(view.pane, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(view.pane, QStringLiteral("x"));
        QVERIFY(view.pane->HistoryBytes() >= size);
        QVERIFY2(heldOnce(), qPrintable(QString::number(view.pane->HistoryBytes())));
        for (int round = 0; round < 3; ++round) {
            QTest::keyClick(view.pane, Qt::Key_Z, Qt::ControlModifier);
            QVERIFY(view.pane->Utf8Text() == whole);
            QVERIFY(heldOnce());
            QTest::keyClick(view.pane, Qt::Key_Y, Qt::ControlModifier);
            QCOMPARE(view.pane->Text(), QStringLiteral("x"));
            QVERIFY(heldOnce());
        }
        QTest::keyClick(view.pane, Qt::Key_Z, Qt::ControlModifier);
        view.pane->ClearByUser();
        QVERIFY(heldOnce());
        QTest::keyClick(view.pane, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(view.pane->Utf8Text() == whole);
        view.pane->ClearLog();
        QCOMPARE(view.pane->HistoryBytes(), std::size_t{0});
    }

    // A selection over several lines, by keys and by mouse, copies as the
    // text it covers, line breaks included.
    void selectionAcrossLines() {
        PaneWindow view;
        view.pane->setPlainText(QStringLiteral("第一行\n第二行\n第三行"));
        QTest::keyClick(view.pane, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(view.pane, Qt::Key_Right);
        QTest::keyClick(view.pane, Qt::Key_Right);
        QTest::keyClick(view.pane, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(view.pane, Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(view.pane->SelectedText(), QStringLiteral("行\n第二行\n第三"));
        QTest::keyClick(view.pane, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("行\n第二行\n第三"));

        // Pressed before the first line's text, dragged past the second's end.
        const QPoint start(1, view.pane->LineRect(0).center().y());
        const QPoint end(view.Viewport()->width() - 2, view.pane->LineRect(1).center().y());
        Mouse(view.Viewport(), QEvent::MouseButtonPress, start, Qt::LeftButton);
        Mouse(view.Viewport(), QEvent::MouseMove, (start + end) / 2, Qt::LeftButton);
        Mouse(view.Viewport(), QEvent::MouseMove, end, Qt::LeftButton);
        Mouse(view.Viewport(), QEvent::MouseButtonRelease, end, Qt::NoButton);
        QCOMPARE(view.pane->SelectedText(), QStringLiteral("第一行\n第二行"));

        // A double click selects the word under the mouse.
        view.pane->setPlainText(QStringLiteral("one two three"));
        const QRect line = view.pane->LineRect(0);
        const int twoX =
            4 + QFontMetrics(view.pane->font()).horizontalAdvance(QStringLiteral("one t"));
        QTest::mouseDClick(view.Viewport(), Qt::LeftButton, {}, QPoint(twoX, line.center().y()));
        QCOMPARE(view.pane->SelectedText(), QStringLiteral("two"));
    }

    // Right and Left move the caret as the text shows, one character as
    // the reader sees it at a time: across right-to-left names in a Chinese
    // line, in a right-to-left line, over emoji and marks.
    void visualMovement_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("steps"); // from one edge of the line to the other
        QTest::newRow("a Hebrew name in a Chinese line") << u"文件 שלום.txt 完成"_s << 14;
        QTest::newRow("an Arabic name in a Chinese line") << u"找到 مرحبا_1.jpg 了"_s << 16;
        QTest::newRow("an Arabic line with Chinese") << u"ملف مرحبا 文件 ٣"_s << 13;
        QTest::newRow("a Hebrew line with a number") << u"קובץ 12 שלום"_s << 12;
        QTest::newRow("emoji") << u"a😀b👍🏽c🇨🇳"_s << 6;
        QTest::newRow("combining marks") << u"e\u0301a\u0308 ת\u05b4"_s << 4;
    }

    void visualMovement() {
        QFETCH(QString, text);
        QFETCH(int, steps);
        PaneWindow view;
        // The middle line of three alike.
        view.pane->setPlainText(text + u'\n' + text + u'\n' + text);
        const auto lineLength = static_cast<LogPane::Offset>(text.toUtf8().size());
        const LogPane::Offset lineStart = lineLength + 1;
        const LogPane::Offset lineEnd = lineStart + lineLength;
        // From its left edge: its start, or for a right-to-left line, its end.
        const bool rightToLeft = text.isRightToLeft();
        const LogPane::Offset leftEdge = rightToLeft ? lineEnd : lineStart;
        view.pane->Select(leftEdge, leftEdge);
        QList<int> xs{view.pane->CaretRect().x()};
        QList<LogPane::Offset> visited{view.pane->CaretOffset()};
        for (int step = 0; step < steps; ++step) {
            QTest::keyClick(view.pane, Qt::Key_Right);
            xs.append(view.pane->CaretRect().x());
            visited.append(view.pane->CaretOffset());
        }
        QString trace;
        for (qsizetype i = 0; i < xs.size(); ++i)
            trace += u"%1@%2 "_s.arg(visited[i]).arg(xs[i]);
        // Each step goes right, to a place not visited before.
        for (qsizetype i = 1; i < xs.size(); ++i)
            QVERIFY2(xs[i] > xs[i - 1], qPrintable(trace));
        QCOMPARE(QSet<LogPane::Offset>(visited.begin(), visited.end()).size(), visited.size());
        // The last was the line's right edge: one more goes on to the line
        // after it, or for a right-to-left line, back to the one before.
        QTest::keyClick(view.pane, Qt::Key_Right);
        QCOMPARE(view.pane->CaretOffset(), rightToLeft ? lineStart - 1 : lineEnd + 1);
        // And back from the right edge, through the same places.
        view.pane->Select(visited.back(), visited.back());
        for (qsizetype step = steps - 1; step >= 0; --step) {
            QTest::keyClick(view.pane, Qt::Key_Left);
            QCOMPARE(view.pane->CaretOffset(), visited[step]);
        }
        // A selection made with Shift collapses to the side Left or Right
        // points to.
        QTest::keyClick(view.pane, Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(view.pane, Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(view.pane, Qt::Key_Left);
        QCOMPARE(view.pane->CaretOffset(), visited[0]);
    }

    // Text composed by an input method shows at the caret and is typed
    // when committed.
    void inputMethod() {
        PaneWindow view;
        view.pane->setPlainText(QStringLiteral("ab"));
        view.pane->Select(1, 1);
        const QRect before =
            Query(view.pane, Qt::ImCursorRectangle).toRect().translated(-view.Viewport()->pos());
        QList<QInputMethodEvent::Attribute> attributes{
            {QInputMethodEvent::Cursor, 5, 1, QVariant()}};
        QInputMethodEvent composing(QStringLiteral("zhong"), attributes);
        QApplication::sendEvent(view.pane, &composing);
        QCOMPARE(view.pane->Text(), QStringLiteral("ab"));
        const QRect composed =
            Query(view.pane, Qt::ImCursorRectangle).toRect().translated(-view.Viewport()->pos());
        QVERIFY(composed.left() > before.left());
        QCOMPARE(Query(view.pane, Qt::ImSurroundingText).toString(), QStringLiteral("ab"));
        QCOMPARE(Query(view.pane, Qt::ImCursorPosition).toInt(), 1);

        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("中文"));
        QApplication::sendEvent(view.pane, &commit);
        QCOMPARE(view.pane->Text(), QStringLiteral("a中文b"));
        QCOMPARE(view.pane->CaretOffset(), LogPane::Offset{7});
        QCOMPARE(Query(view.pane, Qt::ImCursorPosition).toInt(), 3);
    }

    // What an input method sends: composing starts in place of the
    // selection, a commit replaces it, and the method's own selection
    // (within the caret's line) is applied.
    void inputMethodEdits_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("anchor"); // byte offsets
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("preedit");
        QTest::addColumn<QString>("commit");
        QTest::addColumn<int>("selectionStart"); // -1: no selection attribute
        QTest::addColumn<int>("selectionLength");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("selected");
        QTest::newRow("composing over a selection")
            << u"abc"_s << 1 << 2 << u"zh"_s << QString() << -1 << 0 << u"ac"_s << QString();
        QTest::newRow("composing over a selection across lines")
            << u"第一行\n第二行"_s << 3 << 13 << u"zh"_s << QString() << -1 << 0 << u"第二行"_s
            << QString();
        QTest::newRow("committed over a selection")
            << u"abc"_s << 2 << 1 << QString() << u"中"_s << -1 << 0 << u"a中c"_s << QString();
        QTest::newRow("the method selects")
            << u"第一行\nhello"_s << 15 << 15 << QString() << QString() << 1 << 3
            << u"第一行\nhello"_s << u"ell"_s;
        QTest::newRow("the method selects in Arabic")
            << u"ملف\nمرحبا"_s << 17 << 17 << QString() << QString() << 0 << 2 << u"ملف\nمرحبا"_s
            << u"مر"_s;
        QTest::newRow("the method selects an emoji among Chinese")
            << u"文😀件"_s << 0 << 0 << QString() << QString() << 1 << 2 << u"文😀件"_s << u"😀"_s;
        QTest::newRow("the method selects what was just committed")
            << u"ab"_s << 2 << 2 << QString() << u"中文"_s << 2 << 2 << u"ab中文"_s << u"中文"_s;
    }

    void inputMethodEdits() {
        QFETCH(QString, text);
        QFETCH(int, anchor);
        QFETCH(int, caret);
        QFETCH(QString, preedit);
        QFETCH(QString, commit);
        QFETCH(int, selectionStart);
        QFETCH(int, selectionLength);
        QFETCH(QString, after);
        QFETCH(QString, selected);
        PaneWindow view;
        view.pane->setPlainText(text);
        view.pane->Select(anchor, caret);
        QList<QInputMethodEvent::Attribute> attributes;
        if (selectionStart >= 0)
            attributes.append({QInputMethodEvent::Selection, selectionStart, selectionLength, {}});
        QInputMethodEvent event(preedit, attributes);
        event.setCommitString(commit);
        QApplication::sendEvent(view.pane, &event);
        QCOMPARE(view.pane->Text(), after);
        QCOMPARE(view.pane->SelectedText(), selected);
        // Whatever it changed is undone in one step or two.
        QTest::keyClick(view.pane, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(view.pane, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(view.pane->Text(), text);
    }

    // The selection shows while the pane has the focus, and only then.
    void selectionShowsWithFocus() {
        PaneWindow view;
        view.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&view.window));
        view.pane->setPlainText(QStringLiteral("selected text\nmore"));
        view.pane->SelectAll();
        const QColor highlight = view.pane->palette().color(QPalette::Active, QPalette::Highlight);
        const auto highlighted = [&] {
            const QImage image = view.Viewport()->grab().toImage();
            int count = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x)
                    count += image.pixelColor(x, y) == highlight;
            }
            return count;
        };
        view.pane->setFocus();
        QTRY_VERIFY(view.pane->hasFocus());
        QVERIFY(highlighted() > 100);
        view.other->setFocus();
        QTRY_VERIFY(!view.pane->hasFocus());
        QCOMPARE(highlighted(), 0);
    }

    // Selected text keeps every pixel of its glyphs, in the selected text's
    // colour: underscores and descenders too, at any device pixel ratio.
    void selectionKeepsEveryGlyph_data() {
        QTest::addColumn<QString>("family");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<QString>("text");
        // The window's 宋体 as Linux has it (its underscore reaches below
        // the font's descent), and a font whose glyphs stay within it.
        for (const QString& family : {u"AR PL UMing CN"_s, u"DejaVu Sans"_s}) {
            for (const qreal ratio : {1.0, 1.5, 2.0}) {
                for (const QString& text : {u"会议记录_14.jpg"_s, u"gjpqy_(|)"_s}) {
                    QTest::addRow("%s in %s at %.1f", qPrintable(text), qPrintable(family), ratio)
                        << family << ratio << text;
                }
            }
        }
    }

    void selectionKeepsEveryGlyph() {
        QFETCH(QString, family);
        QFETCH(qreal, ratio);
        QFETCH(QString, text);
        PaneWindow view;
        QFont font(family);
        font.setPixelSize(12);
        if (QFontInfo(font).family() != family)
            QSKIP("The font is not installed");
        view.pane->setFont(font);
        view.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&view.window));
        view.pane->setFocus();
        QTRY_VERIFY(view.pane->hasFocus());
        // Three lines alike, so that selected lines lie above and below.
        // Colours apart from one another, the selected text's from the paper's too.
        const QColor base(255, 255, 255);
        const QColor ink(0, 0, 0);
        const QColor highlight(40, 80, 200);
        const QColor highlighted(255, 230, 0);
        QPalette colours = view.pane->palette();
        colours.setColor(QPalette::Base, base);
        colours.setColor(QPalette::Text, ink);
        colours.setColor(QPalette::Highlight, highlight);
        colours.setColor(QPalette::HighlightedText, highlighted);
        view.pane->setPalette(colours);
        const auto render = [&] {
            QImage image((QSizeF(view.Viewport()->size()) * ratio).toSize(),
                         QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            view.Viewport()->render(&image);
            return image;
        };
        const auto distance = [](QColor a, QColor b) {
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                   std::abs(a.blue() - b.blue());
        };

        // Selected lines one under another; a selected line over one that
        // is not (an empty line, so that every glyph there is the first's).
        for (const bool under : {true, false}) {
            view.pane->setPlainText(under ? text + u'\n' + text + u'\n' + text
                                          : text + u"\n\n"_s + text);
            const auto selectedEnd = static_cast<LogPane::Offset>(
                under ? view.pane->Utf8Text().size() : text.toUtf8().size());
            const int checkedBottom = static_cast<int>(
                (under ? view.ViewportHeight() : view.pane->LineRect(2).top()) * ratio);
            // The caret stays at the start, left of where the glyphs are looked at.
            view.pane->Select(0, 0);
            const QImage plain = render();
            view.pane->Select(selectedEnd, 0);
            const QImage selected = render();
            // The selection alone, its text drawn in no colour.
            colours.setColor(QPalette::HighlightedText, Qt::transparent);
            view.pane->setPalette(colours);
            const QImage background = render();
            colours.setColor(QPalette::HighlightedText, highlighted);
            view.pane->setPalette(colours);

            const int textLeft =
                static_cast<int>(std::ceil((LineLayouts::kTextMargin + 2) * ratio));
            int inked = 0;
            int lost = 0;
            QPoint firstLost;
            for (int y = 0; y < std::min(plain.height(), checkedBottom); ++y) {
                for (int x = textLeft; x < plain.width(); ++x) {
                    // A pixel of a glyph, more ink than paper.
                    const QColor before = plain.pixelColor(x, y);
                    if (distance(before, ink) >= distance(before, base))
                        continue;
                    ++inked;
                    // It shows in the selected text's colour, on the selection.
                    const QColor shown = selected.pixelColor(x, y);
                    const QColor behind = background.pixelColor(x, y);
                    if ((distance(shown, highlighted) >= distance(shown, highlight) ||
                         distance(behind, highlight) >= distance(behind, base)) &&
                        lost++ == 0)
                        firstLost = QPoint(x, y);
                }
            }
            QVERIFY(inked > 20);
            QVERIFY2(lost == 0,
                     qPrintable(u"%1 of %2 glyph pixels lost, the first at %3, %4%5"_s.arg(lost)
                                    .arg(inked)
                                    .arg(firstLost.x())
                                    .arg(firstLost.y())
                                    .arg(under ? u" (lines under lines)"_s : QString())));
        }
    }

    // A larger font lays the lines out again, taller.
    void followsFontChanges() {
        PaneWindow view;
        view.pane->setPlainText(QStringLiteral("字\n字"));
        const int small = view.pane->LineRect(0).height();
        QFont larger = view.pane->font();
        larger.setPixelSize(24);
        view.pane->setFont(larger);
        QVERIFY(view.pane->LineRect(0).height() > small);
    }

    // The context menu acts on the selection.
    void contextMenu() {
        PaneWindow view;
        view.pane->setPlainText(QStringLiteral("keep cut"));
        const auto action = [](QMenu& menu, const char* name) {
            return menu.findChild<QAction*>(QString::fromLatin1(name));
        };
        std::unique_ptr<QMenu> menu(view.pane->CreateContextMenu());
        for (const char* name : {"edit-undo", "edit-redo", "edit-cut", "edit-copy", "edit-delete"})
            QVERIFY2(!action(*menu, name)->isEnabled(), name);
        QVERIFY(action(*menu, "select-all")->isEnabled());

        view.pane->Select(4, 8);
        menu.reset(view.pane->CreateContextMenu());
        action(*menu, "edit-copy")->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral(" cut"));
        action(*menu, "edit-delete")->trigger();
        QCOMPARE(view.pane->Text(), QStringLiteral("keep"));
        menu.reset(view.pane->CreateContextMenu());
        QVERIFY(action(*menu, "edit-paste")->isEnabled());
        action(*menu, "edit-paste")->trigger();
        QCOMPARE(view.pane->Text(), QStringLiteral("keep cut"));
        action(*menu, "select-all")->trigger();
        QCOMPARE(view.pane->SelectedText(), QStringLiteral("keep cut"));

        // Undo and redo as the history allows.
        menu.reset(view.pane->CreateContextMenu());
        QVERIFY(action(*menu, "edit-undo")->isEnabled());
        QVERIFY(!action(*menu, "edit-redo")->isEnabled());
        action(*menu, "edit-undo")->trigger();
        QCOMPARE(view.pane->Text(), QStringLiteral("keep"));
        menu.reset(view.pane->CreateContextMenu());
        QVERIFY(action(*menu, "edit-redo")->isEnabled());
        action(*menu, "edit-redo")->trigger();
        QCOMPARE(view.pane->Text(), QStringLiteral("keep cut"));
    }

    // Through Qt's accessibility, the pane is an editable multi-line text
    // with its caret, its selection and its text by unit, as a screen
    // reader reads it. Positions count UTF-16 units, as Qt does.
    void readByScreenReaders() {
        PaneWindow view;
        // A second line wider than the pane wraps into rows.
        const QString wide = Repeated(u"wrapped words "_s, 8);
        view.pane->setPlainText(u"第一行 名字\n"_s + wide + u"\nab😀c\n"_s);
        view.pane->AppendText("\xff末");
        view.pane->Flush();
        QAccessibleInterface* pane = QAccessible::queryAccessibleInterface(view.pane);
        QVERIFY(pane != nullptr);
        QCOMPARE(pane->role(), QAccessible::EditableText);
        QVERIFY(pane->state().multiLine && pane->state().editable && pane->state().focusable);
        QAccessibleTextInterface* text = pane->textInterface();
        QVERIFY(text != nullptr);
        QVERIFY(pane->editableTextInterface() != nullptr);

        const QString whole = u"第一行 名字\n"_s + wide + u"\nab😀c\n\ufffd末"_s;
        QCOMPARE(text->characterCount(), whole.size());
        QCOMPARE(text->text(0, text->characterCount()), whole);
        const int emoji = static_cast<int>(whole.indexOf(u"😀"_s));
        QCOMPARE(text->text(emoji, emoji + 3), u"😀c"_s);

        // The caret and the selection, both ways.
        view.pane->Select(0, QStringLiteral("第一行").toUtf8().size());
        QCOMPARE(text->cursorPosition(), 3);
        int start = -1;
        int end = -1;
        QCOMPARE(text->selectionCount(), 1);
        text->selection(0, &start, &end);
        QCOMPARE(std::pair(start, end), std::pair(0, 3));
        text->setSelection(0, emoji, emoji + 2);
        QCOMPARE(view.pane->SelectedText(), u"😀"_s);
        text->setCursorPosition(emoji + 3);
        QCOMPARE(text->selectionCount(), 0);
        QCOMPARE(view.pane->CaretOffset(), LogPane::Offset(view.pane->Utf8Text().find("\n\xff")));

        // Text by unit: the line, the word, the character at an offset.
        const auto at = [&](int offset, QAccessible::TextBoundaryType unit) {
            return text->textAtOffset(offset, unit, &start, &end);
        };
        QCOMPARE(at(emoji, QAccessible::LineBoundary), u"ab😀c\n"_s);
        QCOMPARE(at(emoji, QAccessible::CharBoundary), u"😀"_s);
        QCOMPARE(at(1, QAccessible::ParagraphBoundary), u"第一行 名字\n"_s);
        QCOMPARE(at(static_cast<int>(whole.indexOf(u"words"_s)) + 2, QAccessible::WordBoundary),
                 u"words"_s);
        QCOMPARE(text->textAfterOffset(1, QAccessible::LineBoundary, &start, &end).left(8),
                 u"wrapped "_s);
        const QString firstRow = text->textAfterOffset(1, QAccessible::LineBoundary, &start, &end);
        QVERIFY2(firstRow.size() < wide.size(), qPrintable(firstRow));
        const QString rowBefore =
            text->textBeforeOffset(emoji, QAccessible::LineBoundary, &start, &end);
        QCOMPARE(rowBefore, text->text(start, end));
        QVERIFY(rowBefore.endsWith(u"words \n"_s));
        QCOMPARE(end, emoji - 2);
        QCOMPARE(at(text->characterCount(), QAccessible::LineBoundary), u"\ufffd末"_s);

        // Where characters stand on screen, and back.
        const QRect box = text->characterRect(2);
        QVERIFY(!box.isEmpty());
        QVERIFY(QRect(view.Viewport()->mapToGlobal(QPoint()), view.Viewport()->size())
                    .contains(box.center()));
        QCOMPARE(text->offsetAtPoint(box.center() - QPoint(box.width() / 4, 0)), 2);
        QVERIFY(text->characterRect(3).left() >= box.right() - 1);

        // Changes through it are the user's, and may be undone.
        pane->editableTextInterface()->insertText(0, u"新"_s);
        pane->editableTextInterface()->deleteText(emoji + 1, emoji + 3);
        QVERIFY(view.pane->Text().startsWith(u"新第一行"_s));
        QVERIFY(view.pane->Text().contains(u"abc\n"_s));
        QTest::keyClick(view.pane, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(view.pane, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(text->text(0, text->characterCount()), whole);
    }

    // While a screen reader listens, it hears each edit, each caret move and
    // a run's appended text in a few batches.
    void screenReadersHearChanges() {
        PaneWindow view;
        view.pane->setPlainText(u"第一行\n"_s);
        {
            ScreenReader reader;
            view.pane->Select(10, 10);
            Perform(view.pane, {Type(u"x"_s), Type(u"😀"_s), Key(Qt::Key_Backspace)});
            const QList<HeardEvent> inserted = reader.Of(QAccessible::TextInserted);
            QCOMPARE(inserted.size(), 2);
            QCOMPARE(inserted[0].position, 4);
            QCOMPARE(inserted[0].text, u"x"_s);
            QCOMPARE(inserted[1].text, u"😀"_s);
            const QList<HeardEvent> removed = reader.Of(QAccessible::TextRemoved);
            QCOMPARE(removed.size(), 1);
            QCOMPARE(removed[0].position, 5);
            QCOMPARE(removed[0].text, u"😀"_s);
            QCOMPARE(reader.Of(QAccessible::TextCaretMoved).last().position, 5);

            heard.clear();
            for (int i = 0; i < 1000; ++i)
                mirvex::AppendBlock(*view.pane, "行" + std::to_string(i));
            QTRY_VERIFY(!reader.Of(QAccessible::TextInserted).isEmpty());
            view.pane->Flush();
            QString told;
            int position = 5;
            for (const HeardEvent& event : reader.Of(QAccessible::TextInserted)) {
                QCOMPARE(event.position, position);
                told += event.text;
                position += static_cast<int>(event.text.size());
            }
            QCOMPARE(u"第一行\nx"_s + told, view.pane->Text());
            QVERIFY(reader.Of(QAccessible::TextInserted).size() < 10);

            heard.clear();
            view.pane->ClearByUser();
            QCOMPARE(reader.Of(QAccessible::TextRemoved).size(), 1);
            QTest::keyClick(view.pane, Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(reader.Of(QAccessible::TextInserted).last().text, view.pane->Text());
        }
    }
};

int main(int argc, char** argv) {
    uitest::UseTemporaryHome();
    QApplication application(argc, argv);
    LogPaneTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "log_pane_test.moc"

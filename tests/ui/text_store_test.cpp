// The results pane's text store: edits and appends anywhere, across line
// and chunk boundaries, checked against a plain string after every step:
// the text, every line, the line of every offset and where the text ends.

#include "line_text.h"
#include "text_store.h"

#include <QObject>
#include <QTest>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// One step: replace `length` bytes at `at` with `text`; at -1, append.
struct Edit {
    qint64 at;
    qint64 length;
    std::string text;
};
using Edits = std::vector<Edit>;

Edit Append(std::string text) {
    return {-1, 0, std::move(text)};
}

// Compares everything the store tells about its text with the string.
void CheckAgainst(const TextStore& store, const std::string& expected) {
    QCOMPARE(store.ToString(), expected);
    QCOMPARE(store.Size(), static_cast<qint64>(expected.size()));
    const auto breaks = std::count(expected.begin(), expected.end(), '\n');
    QCOMPARE(store.LineCount(), static_cast<qint64>(breaks + 1));
    QCOMPARE(store.EndsWithLineBreak(), !expected.empty() && expected.back() == '\n');
    std::size_t start = 0;
    for (qint64 line = 0; line < store.LineCount(); ++line) {
        const std::size_t end = std::min(expected.find('\n', start), expected.size());
        QCOMPARE(store.LineStart(line), static_cast<qint64>(start));
        QCOMPARE(store.LineEnd(line), static_cast<qint64>(end));
        QCOMPARE(std::string(store.Line(line)), expected.substr(start, end - start));
        // Every offset of the line, its line break included, is in it.
        for (std::size_t at = start; at <= end; ++at)
            QCOMPARE(store.LineOf(static_cast<qint64>(at)), line);
        start = end + 1;
    }
}

// The bytes an edit gave back, in one string.
std::string Joined(const TextStore::Pieces& pieces) {
    std::string joined;
    for (const std::string& piece : pieces)
        joined += piece;
    return joined;
}

} // namespace

Q_DECLARE_METATYPE(Edits)

class TextStoreTest : public QObject {
    Q_OBJECT

private slots:
    void edits_data() {
        QTest::addColumn<int>("chunkBytes");
        QTest::addColumn<Edits>("edits");
        QTest::addColumn<int>("leastChunks"); // so that the edits cross chunks

        // "line0\n" to "line9\n": 6 bytes a line, two lines to a chunk of 12.
        std::string ten;
        for (int i = 0; i < 10; ++i)
            ten += "line" + std::to_string(i) + "\n";
        const Edit lines = Append(ten);

        QTest::newRow("appended in pieces")
            << 12 << Edits{Append("li"), Append("ne0\nline1"), Append("\nline2\n\n"), Append("x")}
            << 2;
        QTest::newRow("typed inside a line") << 12 << Edits{lines, {8, 0, "XY"}} << 4;
        QTest::newRow("line break typed inside a line")
            << 12 << Edits{lines, {8, 0, "\n"}, {1, 0, "\n\n"}} << 4;
        QTest::newRow("line break deleted, lines joined") << 12 << Edits{lines, {5, 1, ""}} << 4;
        QTest::newRow("a chunk's last line break deleted")
            << 12 << Edits{lines, {11, 1, ""}, {22, 1, ""}} << 3;
        QTest::newRow("deleted across chunks") << 12 << Edits{lines, {9, 30, ""}} << 2;
        QTest::newRow("deleted from a chunk's start") << 12 << Edits{lines, {12, 13, ""}} << 3;
        QTest::newRow("typed at a chunk's start") << 12 << Edits{lines, {24, 0, "ab\ncd"}} << 4;
        QTest::newRow("typed at the start") << 12 << Edits{lines, {0, 0, "top\n"}} << 4;
        QTest::newRow("typed at the end") << 12 << Edits{lines, {60, 0, "end"}} << 4;
        QTest::newRow("the last line deleted") << 12 << Edits{lines, {54, 6, ""}} << 4;
        QTest::newRow("the whole last chunk deleted") << 12 << Edits{lines, {48, 12, ""}} << 3;
        QTest::newRow("everything deleted") << 12 << Edits{lines, {0, 60, ""}} << 1;
        QTest::newRow("everything deleted, then appended")
            << 12 << Edits{lines, {0, 60, ""}, Append("a\nb"), Append("\nc\n")} << 1;
        QTest::newRow("replaced across chunks")
            << 12 << Edits{lines, {10, 25, "X\nY\nZ"}, {0, 3, "L"}} << 3;
        QTest::newRow("appended after an edit in the last chunk")
            << 12 << Edits{lines, {55, 2, "-"}, Append("tail\nmore"), Append("\n")} << 4;
        QTest::newRow("appended after the end was deleted")
            << 12 << Edits{lines, {30, 30, ""}, Append("next\n")} << 2;
        QTest::newRow("many lines pasted in the middle")
            << 12 << Edits{lines, {30, 0, ten + ten}, Append("x")} << 10;
        QTest::newRow("a line longer than a chunk")
            << 12 << Edits{lines, {18, 0, std::string(50, 'L')}, Append(std::string(30, 'M'))} << 4;
        QTest::newRow("a long line's break deleted")
            << 12
            << Edits{Append(std::string(40, 'a') + "\n" + std::string(40, 'b') + "\nc"),
                     {40, 1, ""}}
            << 2;
        QTest::newRow("empty lines only") << 4 << Edits{Append("\n\n\n\n\n\n"), {2, 2, ""}} << 1;
        QTest::newRow("Chinese, line by line")
            << 16 << Edits{Append("就绪\n"), Append("找到文件名:甲.txt\n"), {7, 0, "乙"}} << 1;
    }

    void edits() {
        QFETCH(int, chunkBytes);
        QFETCH(Edits, edits);
        QFETCH(int, leastChunks);
        TextStore store(static_cast<std::size_t>(chunkBytes));
        std::string expected;
        CheckAgainst(store, expected);
        std::size_t mostChunks = store.ChunkCount();
        for (const Edit& edit : edits) {
            mostChunks = std::max(mostChunks, store.ChunkCount());
            if (edit.at < 0) {
                store.Append(edit.text);
                expected += edit.text;
            } else {
                const TextStore::Pieces removed = store.Replace(edit.at, edit.length, edit.text);
                QCOMPARE(Joined(removed), expected.substr(static_cast<std::size_t>(edit.at),
                                                          static_cast<std::size_t>(edit.length)));
                expected.replace(static_cast<std::size_t>(edit.at),
                                 static_cast<std::size_t>(edit.length), edit.text);
            }
            CheckAgainst(store, expected);
            if (QTest::currentTestFailed())
                return;
        }
        QVERIFY(std::max(mostChunks, store.ChunkCount()) >= static_cast<std::size_t>(leastChunks));
    }

    // Random edits and appends, small and large, with small chunks: the
    // store and a plain string stay the same throughout.
    void randomEdits() {
        TextStore store(16);
        std::string expected;
        std::mt19937 random(20240611);
        const auto pick = [&](std::size_t bound) {
            return std::uniform_int_distribution<std::size_t>(0, bound)(random);
        };
        const auto someText = [&] {
            std::string text;
            const std::size_t length = pick(3) == 0 ? pick(80) : pick(8);
            for (std::size_t i = 0; i < length; ++i)
                text += pick(4) == 0 ? '\n' : static_cast<char>('a' + pick(25));
            return text;
        };
        for (int step = 0; step < 2000; ++step) {
            if (pick(2) == 0) {
                const std::string text = someText();
                store.Append(text);
                expected += text;
            } else {
                const std::size_t at = pick(expected.size());
                const std::size_t length = pick(3) == 0 ? pick(expected.size() - at)
                                                        : std::min(pick(6), expected.size() - at);
                const std::string text = pick(2) == 0 ? std::string() : someText();
                // Put back in pieces, as an undo does, now and then.
                const TextStore::Pieces removed =
                    pick(3) == 0
                        ? store.Replace(static_cast<qint64>(at), static_cast<qint64>(length),
                                        TextStore::Pieces{text.substr(0, text.size() / 2),
                                                          text.substr(text.size() / 2)})
                        : store.Replace(static_cast<qint64>(at), static_cast<qint64>(length), text);
                QCOMPARE(Joined(removed), expected.substr(at, length));
                expected.replace(at, length, text);
            }
            CheckAgainst(store, expected);
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(QStringLiteral("at step %1").arg(step)));
        }
    }

    // Positions in UTF-16 units, as Qt's accessibility counts them, over
    // chunks: ASCII, Chinese, characters beyond the 16-bit range and bytes
    // of no character (one U+FFFD each), before and after an edit.
    void utf16Positions() {
        TextStore store(8);
        store.Append("ab\n中文\n");
        store.Append("😀x\n\xff\xfe好\n");
        store.Append("e\xcc\x81\nend");
        for (int round = 0; round < 2; ++round) {
            const std::string bytes = store.ToString();
            const LineText whole(bytes);
            QCOMPARE(store.Utf16Size(), static_cast<qint64>(whole.Length()));
            for (int position = 0; position <= whole.Length(); ++position) {
                QCOMPARE(store.ByteAtUtf16(position), static_cast<qint64>(whole.ByteAt(position)));
                if (position < whole.Length() && whole.Text()[position].isLowSurrogate())
                    continue;
                QCOMPARE(store.Utf16At(whole.ByteAt(position)), static_cast<qint64>(position));
            }
            QCOMPARE(store.ByteAtUtf16(whole.Length() + 5), store.Size());
            store.Replace(3, 7, "🙂\n");
        }
    }

    // Replacing the whole of a large text gives back its chunks, taking
    // no more room than the text did, and they go back in as they came.
    void wholeTextGivenBackAsItsChunks() {
        TextStore store;
        for (int i = 0; i < 100000; ++i)
            store.Append("找到文件名:/some/folder/file_" + std::to_string(i) + ".txt\n");
        const std::size_t held = store.HeldBytes();
        const TextStore::Pieces removed = store.Replace(0, store.Size(), "x");
        std::size_t removedHeld = 0;
        for (const std::string& piece : removed)
            removedHeld += piece.capacity();
        QVERIFY(removed.size() > 1);
        QVERIFY2(removedHeld <= held,
                 qPrintable(QStringLiteral("%1 > %2").arg(removedHeld).arg(held)));
        QCOMPARE(store.ToString(), std::string("x"));
        store.Replace(0, 1, removed);
        QCOMPARE(store.LineCount(), 100001);
        QCOMPARE(std::string(store.Line(99999)), "找到文件名:/some/folder/file_99999.txt");
    }

    // Appending a large log keeps the index small and the chunks near their
    // size, and holds little more than the text.
    void largeAppendHoldsLittleMore() {
        TextStore store;
        std::string line = "找到文件名:/some/folder/file_000000.txt\n";
        for (int i = 0; i < 200000; ++i)
            store.Append(line);
        const auto size = static_cast<std::size_t>(store.Size());
        QCOMPARE(store.LineCount(), 200001);
        QVERIFY(store.ChunkCount() >= size / TextStore::kDefaultChunkBytes);
        QVERIFY(store.ChunkCount() <= size / TextStore::kDefaultChunkBytes + 2);
        // The bytes, four bytes of index a line and a little spare room.
        QVERIFY2(store.HeldBytes() < size + size / 8 + 200000 * 4 * 2,
                 qPrintable(QString::number(store.HeldBytes())));
    }
};

QTEST_GUILESS_MAIN(TextStoreTest)
#include "text_store_test.moc"

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The results pane's text: UTF-8 bytes with an index of where each line
// starts, kept in chunks of whole lines. Appending copies the bytes and
// notes the line breaks in them; an edit rewrites only the chunks it
// touches, so one in the middle of a long log costs about a chunk's size.
//
// Offsets are byte offsets into the whole text. Lines are numbered from 0:
// a text of n line breaks has n + 1 lines, the last one empty when the text
// ends in a line break (an empty text has one empty line).
class TextStore {
public:
    using Offset = std::int64_t;
    using LineNumber = std::int64_t;
    // Text as the store gives it back from an edit: the chunks it removed
    // whole are moved out rather than copied, and the ends cut from the
    // chunks it kept are copied.
    using Pieces = std::vector<std::string>;

    // Chunks hold about `chunkBytes` bytes each (more when a single line is
    // longer); the tests use small chunks to reach their boundaries.
    explicit TextStore(std::size_t chunkBytes = kDefaultChunkBytes);

    Offset Size() const { return size_; }
    bool Empty() const { return size_ == 0; }
    LineNumber LineCount() const { return breaks_ + 1; }
    bool EndsWithLineBreak() const;

    void Append(std::string_view text);
    // Replaces `length` bytes at `at` with `text`, and gives back the bytes
    // it removed.
    Pieces Replace(Offset at, Offset length, std::string_view text);
    Pieces Replace(Offset at, Offset length, const Pieces& text);
    void Clear();

    // Where a line starts, and where it ends before its line break.
    Offset LineStart(LineNumber line) const;
    Offset LineEnd(LineNumber line) const;
    // A line's bytes, without its line break.
    std::string_view Line(LineNumber line) const;
    // The line that holds the byte at `at` (the last line for Size()).
    LineNumber LineOf(Offset at) const;

    std::string Slice(Offset at, Offset length) const;
    std::string ToString() const;

    // Positions as Qt counts them, in UTF-16 units of the text as the pane
    // shows it (see LineText): the position of a byte offset at a character
    // boundary, and the byte offset of the character at a position.
    Offset Utf16Size() const;
    Offset Utf16At(Offset at) const;
    Offset ByteAtUtf16(Offset position) const;

    std::size_t ChunkCount() const { return chunks_.size(); }
    // Bytes held for the text and its index, spare room included.
    std::size_t HeldBytes() const;

    static constexpr std::size_t kDefaultChunkBytes = 64 * 1024;

private:
    // Every chunk but the last ends in a line break, so that no line spans
    // two chunks; the last one may be empty.
    struct Chunk {
        std::string bytes;
        std::vector<std::uint32_t> breaks; // offsets of its '\n' bytes
        Offset firstByte = 0;
        LineNumber firstLine = 0; // the number of line breaks before it
        // Its length in UTF-16 units, counted when first asked; -1 until then.
        mutable Offset utf16 = -1;
    };

    std::size_t ChunkAt(Offset at) const;
    std::size_t ChunkOfLine(LineNumber line) const;
    void AppendToChunk(Chunk& chunk, std::string_view piece);
    void StartChunk();
    // Cuts `text` into chunks that end in a line break (the last piece may
    // not) and puts them in place of chunks [first, last].
    void ReplaceChunks(std::size_t first, std::size_t last, std::string_view text);
    Pieces ReplaceParts(Offset at, Offset length, const std::vector<std::string_view>& parts);
    // The UTF-16 position where chunk `index` starts.
    Offset Utf16Before(std::size_t index) const;
    static Offset Utf16Of(const Chunk& chunk);
    void Renumber(std::size_t from);

    std::size_t chunkBytes_;
    std::vector<Chunk> chunks_;
    Offset size_ = 0;
    LineNumber breaks_ = 0;
};

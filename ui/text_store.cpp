/*
 * Keeps a text as a row of chunks, each holding its bytes, the places of its line breaks and the
 * byte and line at which it starts. Lookups search those starts by bisection and then work inside
 * one chunk. Append fills the last chunk; other edits go through ReplaceParts, which rebuilds the
 * chunks touched and has the later ones renumbered. Two rules hold throughout: there is at least
 * one chunk, and each chunk before the last ends in a line break, so no line spans two chunks.
 */
#include "text_store.h"

#include "line_text.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace {

// The offset of the first '\n' in `text` at or after `from`, or npos.
std::size_t FindLineBreak(std::string_view text, std::size_t from) {
    if (from >= text.size())
        return std::string_view::npos;
    const void* found = std::memchr(text.data() + from, '\n', text.size() - from);
    return found == nullptr
               ? std::string_view::npos
               : static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
}

// How many bytes from `from` make a piece that ends in the first line break
// at or after `from + atLeast` bytes (all the rest when there is none).
std::size_t PieceLength(std::string_view text, std::size_t from, std::size_t atLeast) {
    if (text.size() - from <= atLeast)
        return text.size() - from;
    // The search starts one byte early so that a break in the last required byte counts: with
    // atLeast 4, "abc\nde" gives a piece of 4 bytes.
    const std::size_t lineBreak = FindLineBreak(text, from + (atLeast > 0 ? atLeast - 1 : 0));
    return lineBreak == std::string_view::npos ? text.size() - from : lineBreak + 1 - from;
}

// Tolerates some spare room to avoid a reallocation that gains little: with 100 elements, a
// capacity of up to 141 stays.
template <typename T> void ShrinkIfSpare(T& container) {
    if (container.capacity() > container.size() + container.size() / 4 + 16)
        container.shrink_to_fit();
}

} // namespace

// With a chunk size of 0, Append would read the last byte of an empty chunk; with 1 its size test
// fails first.
TextStore::TextStore(std::size_t chunkBytes) : chunkBytes_(std::max<std::size_t>(chunkBytes, 1)) {
    Clear();
}

bool TextStore::EndsWithLineBreak() const {
    // Only the last chunk can be empty, and the one before it ends in a line
    // break.
    const Chunk& last = chunks_.back();
    if (last.bytes.empty())
        return chunks_.size() > 1;
    return last.bytes.back() == '\n';
}

void TextStore::Append(std::string_view text) {
    while (!text.empty()) {
        // A full chunk that stops in mid-line keeps growing until the line ends. With a chunk size
        // of 4, "ab\ncdef\ng" becomes the chunks "ab\ncdef\n" and "g".
        if (chunks_.back().bytes.size() >= chunkBytes_ && chunks_.back().bytes.back() == '\n')
            StartChunk();
        // Taken only after StartChunk, whose push_back may move the chunks.
        Chunk& last = chunks_.back();
        // Fill the chunk to its size and on to the end of the line there.
        const std::size_t room =
            chunkBytes_ > last.bytes.size() ? chunkBytes_ - last.bytes.size() : 0;
        const std::size_t take = PieceLength(text, 0, room);
        AppendToChunk(last, text.substr(0, take));
        size_ += static_cast<Offset>(take);
        text.remove_prefix(take);
    }
}

TextStore::Pieces TextStore::Replace(Offset at, Offset length, std::string_view text) {
    return ReplaceParts(at, length, {text});
}

// Accepts what an earlier replacement returned, so passing those pieces back over the text that
// took their place undoes it.
TextStore::Pieces TextStore::Replace(Offset at, Offset length, const Pieces& text) {
    return ReplaceParts(at, length, std::vector<std::string_view>(text.begin(), text.end()));
}

TextStore::Pieces TextStore::ReplaceParts(Offset at, Offset length,
                                          const std::vector<std::string_view>& parts) {
    assert(at >= 0 && length >= 0 && at + length <= size_);
    std::size_t textSize = 0;
    for (std::string_view part : parts)
        textSize += part.size();
    if (length == 0 && textSize == 0)
        return {};
    // An insertion at the very end leaves existing chunks' starts valid, so it needs no rebuild.
    if (length == 0 && at == size_) {
        for (std::string_view part : parts)
            Append(part);
        return {};
    }
    const std::size_t first = ChunkAt(at);
    // Looks up the last byte replaced, not the one after it, so a range ending on a chunk's border
    // leaves the next chunk alone.
    std::size_t last = length > 0 ? ChunkAt(at + length - 1) : first;
    // With chunks "ab\n" and "cd\n", replacing 3 bytes at 1 by "X" gives keptFront 1 and cutEnd 1:
    // merged becomes "aXd\n", and "b\n" and "c" are returned.
    const auto keptFront = static_cast<std::size_t>(at - chunks_[first].firstByte);
    const auto cutEnd = static_cast<std::size_t>(at + length - chunks_[last].firstByte);
    // Must be built before the removed text is taken: that step may move a chunk's bytes away, and
    // cutEnd could then lie past the end of what is left.
    std::string merged;
    merged.reserve(keptFront + textSize + chunks_[last].bytes.size() - cutEnd);
    merged.append(chunks_[first].bytes, 0, keptFront);
    for (std::string_view part : parts)
        merged.append(part);
    merged.append(chunks_[last].bytes, cutEnd);

    // What goes: a chunk removed whole is moved out as it is.
    Pieces removed;
    if (length > 0) {
        const auto take = [&](std::size_t index, std::size_t from, std::size_t to) {
            std::string& bytes = chunks_[index].bytes;
            if (from == 0 && to == bytes.size())
                removed.push_back(std::move(bytes));
            else
                removed.emplace_back(bytes, from, to - from);
        };
        if (first == last) {
            take(first, keptFront, cutEnd);
        } else {
            take(first, keptFront, chunks_[first].bytes.size());
            for (std::size_t c = first + 1; c < last; ++c)
                take(c, 0, chunks_[c].bytes.size());
            take(last, 0, cutEnd);
        }
    }
    // A chunk before the last must end in a line break: the one after joins
    // it when the edit took that away.
    if (!merged.empty() && merged.back() != '\n' && last + 1 < chunks_.size()) {
        // One more chunk is enough, as it either ends in a line break or is the last.
        ++last;
        merged += chunks_[last].bytes;
    }
    ReplaceChunks(first, last, merged);
    return removed;
}

void TextStore::Clear() {
    chunks_.clear();
    // The one empty chunk lets back() and the chunk searches work on an empty text.
    chunks_.emplace_back();
    chunks_.back().bytes.reserve(std::min<std::size_t>(chunkBytes_, 4096));
    size_ = 0;
    breaks_ = 0;
}

TextStore::Offset TextStore::LineStart(LineNumber line) const {
    const Chunk& chunk = chunks_[ChunkOfLine(line)];
    const auto index = static_cast<std::size_t>(line - chunk.firstLine);
    return chunk.firstByte + (index == 0 ? 0 : Offset{chunk.breaks[index - 1]} + 1);
}

// The end leaves out the line break itself; only the text's last line has none and runs to the end
// of its chunk.
TextStore::Offset TextStore::LineEnd(LineNumber line) const {
    const Chunk& chunk = chunks_[ChunkOfLine(line)];
    const auto index = static_cast<std::size_t>(line - chunk.firstLine);
    return chunk.firstByte + (index < chunk.breaks.size()
                                  ? Offset{chunk.breaks[index]}
                                  : static_cast<Offset>(chunk.bytes.size()));
}

// The view points into the chunk's own bytes, so it must not be kept across an edit.
std::string_view TextStore::Line(LineNumber line) const {
    const Chunk& chunk = chunks_[ChunkOfLine(line)];
    const auto index = static_cast<std::size_t>(line - chunk.firstLine);
    const std::size_t start = index == 0 ? 0 : chunk.breaks[index - 1] + 1;
    const std::size_t end = index < chunk.breaks.size() ? chunk.breaks[index] : chunk.bytes.size();
    return std::string_view(chunk.bytes).substr(start, end - start);
}

// A line break belongs to the line it ends: with breaks 2 and 5, local offset 2 gives index 0 and
// offset 3 gives index 1.
TextStore::LineNumber TextStore::LineOf(Offset at) const {
    const Chunk& chunk = chunks_[ChunkAt(at)];
    const auto local = static_cast<std::uint32_t>(at - chunk.firstByte);
    const auto index =
        std::lower_bound(chunk.breaks.begin(), chunk.breaks.end(), local) - chunk.breaks.begin();
    return chunk.firstLine + index;
}

std::string TextStore::Slice(Offset at, Offset length) const {
    assert(at >= 0 && length >= 0 && at + length <= size_);
    std::string out;
    out.reserve(static_cast<std::size_t>(length));
    // Only the first chunk can be entered midway; after that `at` equals the next chunk's
    // firstByte and `from` is 0.
    for (std::size_t c = ChunkAt(at); length > 0 && c < chunks_.size(); ++c) {
        const Chunk& chunk = chunks_[c];
        const auto from = static_cast<std::size_t>(at - chunk.firstByte);
        const std::size_t take =
            std::min(chunk.bytes.size() - from, static_cast<std::size_t>(length));
        out.append(chunk.bytes, from, take);
        at += static_cast<Offset>(take);
        length -= static_cast<Offset>(take);
    }
    return out;
}

std::string TextStore::ToString() const {
    std::string out;
    out.reserve(static_cast<std::size_t>(size_));
    for (const Chunk& chunk : chunks_)
        out += chunk.bytes;
    return out;
}

TextStore::Offset TextStore::Utf16Size() const {
    return Utf16Before(chunks_.size());
}

// Adds the cached counts of the chunks before to a fresh count of this chunk's bytes up to `at`.
// Offsets outside the text are clamped to its ends.
TextStore::Offset TextStore::Utf16At(Offset at) const {
    at = std::clamp<Offset>(at, 0, size_);
    const std::size_t index = ChunkAt(at);
    const Chunk& chunk = chunks_[index];
    const auto local = static_cast<std::size_t>(at - chunk.firstByte);
    return Utf16Before(index) + static_cast<Offset>(LineText::Utf16Length(
                                    std::string_view(chunk.bytes).substr(0, local)));
}

// Walks the chunks until the position falls inside one: with counts of 10 and 6, position 12 is
// unit 2 of the second chunk. Negative positions count as 0, and those at or past the end give
// size_.
TextStore::Offset TextStore::ByteAtUtf16(Offset position) const {
    position = std::max<Offset>(position, 0);
    Offset before = 0;
    for (const Chunk& chunk : chunks_) {
        if (position < before + Utf16Of(chunk))
            return chunk.firstByte + static_cast<Offset>(LineText::ByteOfUtf16(
                                         chunk.bytes, static_cast<std::size_t>(position - before)));
        // The test above has just filled in this count through Utf16Of, so it can be read
        // directly.
        before += chunk.utf16;
    }
    return size_;
}

TextStore::Offset TextStore::Utf16Before(std::size_t index) const {
    Offset units = 0;
    for (std::size_t c = 0; c < index; ++c)
        units += Utf16Of(chunks_[c]);
    return units;
}

// A negative count means not yet known; it is worked out on first use and kept until AppendToChunk
// resets it.
TextStore::Offset TextStore::Utf16Of(const Chunk& chunk) {
    if (chunk.utf16 < 0)
        chunk.utf16 = static_cast<Offset>(LineText::Utf16Length(chunk.bytes));
    return chunk.utf16;
}

// Adds up capacities, not sizes, so spare room counts too.
std::size_t TextStore::HeldBytes() const {
    std::size_t held = chunks_.capacity() * sizeof(Chunk);
    for (const Chunk& chunk : chunks_)
        held += chunk.bytes.capacity() + chunk.breaks.capacity() * sizeof(std::uint32_t);
    return held;
}

// Finds the last chunk that starts at or before `at`. The first starts at 0, so an offset of 0 or
// more has one, and size_ gives the last chunk.
std::size_t TextStore::ChunkAt(Offset at) const {
    const auto after =
        std::upper_bound(chunks_.begin(), chunks_.end(), at,
                         [](Offset value, const Chunk& chunk) { return value < chunk.firstByte; });
    return static_cast<std::size_t>(after - chunks_.begin()) - 1;
}

std::size_t TextStore::ChunkOfLine(LineNumber line) const {
    assert(line >= 0 && line < LineCount());
    const auto after = std::upper_bound(
        chunks_.begin(), chunks_.end(), line,
        [](LineNumber value, const Chunk& chunk) { return value < chunk.firstLine; });
    return static_cast<std::size_t>(after - chunks_.begin()) - 1;
}

// Break offsets are relative to the chunk, so they stay valid when the chunk's start moves. This
// updates breaks_ but leaves size_ to the caller.
void TextStore::AppendToChunk(Chunk& chunk, std::string_view piece) {
    const std::size_t base = chunk.bytes.size();
    chunk.utf16 = -1;
    chunk.bytes.append(piece);
    for (std::size_t at = FindLineBreak(piece, 0); at != std::string_view::npos;
         at = FindLineBreak(piece, at + 1)) {
        chunk.breaks.push_back(static_cast<std::uint32_t>(base + at));
        ++breaks_;
    }
}

void TextStore::StartChunk() {
    // The full chunk keeps no spare room; the new one has room for a chunk
    // and the end of a line, so that it seldom grows.
    ShrinkIfSpare(chunks_.back().bytes);
    ShrinkIfSpare(chunks_.back().breaks);
    Chunk next;
    // Both totals must already cover all the text before this chunk, so a chunk is started only
    // between two pieces.
    next.firstByte = size_;
    next.firstLine = breaks_;
    next.bytes.reserve(chunkBytes_ + std::min<std::size_t>(chunkBytes_, 1024));
    chunks_.push_back(std::move(next));
}

// Cuts the text at line ends as Append does and puts the pieces in place of chunks first to last,
// both included. An empty text just removes them.
void TextStore::ReplaceChunks(std::size_t first, std::size_t last, std::string_view text) {
    std::vector<Chunk> pieces;
    for (std::size_t from = 0; from < text.size();) {
        const std::size_t take = PieceLength(text, from, chunkBytes_);
        Chunk piece;
        const std::string_view bytes = text.substr(from, take);
        piece.bytes.assign(bytes);
        for (std::size_t at = FindLineBreak(bytes, 0); at != std::string_view::npos;
             at = FindLineBreak(bytes, at + 1))
            piece.breaks.push_back(static_cast<std::uint32_t>(at));
        pieces.push_back(std::move(piece));
        from += take;
    }
    const auto at = chunks_.begin() + static_cast<std::ptrdiff_t>(first);
    chunks_.erase(at, chunks_.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    // The position is worked out again because erase invalidates iterators from that point on.
    chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(first),
                   std::make_move_iterator(pieces.begin()), std::make_move_iterator(pieces.end()));
    if (chunks_.empty())
        chunks_.emplace_back();
    // When the tail was removed, `first` lies past the end; the last remaining chunk is then
    // renumbered so that size_ and breaks_ are still brought up to date.
    Renumber(std::min(first, chunks_.size() - 1));
}

// Derives each start from the chunk before, so it must run upwards, and the chunk before `from`
// must already be right. The cost grows with the number of chunks, not of bytes.
void TextStore::Renumber(std::size_t from) {
    for (std::size_t c = from; c < chunks_.size(); ++c) {
        if (c == 0) {
            chunks_[c].firstByte = 0;
            chunks_[c].firstLine = 0;
        } else {
            const Chunk& before = chunks_[c - 1];
            chunks_[c].firstByte = before.firstByte + static_cast<Offset>(before.bytes.size());
            chunks_[c].firstLine = before.firstLine + static_cast<LineNumber>(before.breaks.size());
        }
    }
    const Chunk& last = chunks_.back();
    size_ = last.firstByte + static_cast<Offset>(last.bytes.size());
    breaks_ = last.firstLine + static_cast<LineNumber>(last.breaks.size());
}

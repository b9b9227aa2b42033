#pragma once

#include <QString>

#include <string_view>
#include <vector>

// One line of the pane as Qt lays it out: its text in UTF-16 and, for every
// UTF-16 position, the offset in the line's UTF-8 bytes that it stands for.
// A byte that is not part of well-formed UTF-8 shows as U+FFFD, one for
// each such byte, so that every position maps back to a byte.
class LineText {
public:
    explicit LineText(std::string_view bytes);

    const QString& Text() const { return text_; }
    int Length() const { return static_cast<int>(text_.size()); }
    // The byte offset of a UTF-16 position, 0 to Length().
    int ByteAt(int position) const { return bytes_[static_cast<std::size_t>(position)]; }
    // The UTF-16 position of the character at (or after) a byte offset.
    int PositionAt(int byte) const;

    // How many UTF-16 units `bytes` show as, and the offset in `bytes` of
    // the character that holds UTF-16 position `units` (bytes.size() past
    // the end), counted as the constructor converts.
    static std::size_t Utf16Length(std::string_view bytes);
    static std::size_t ByteOfUtf16(std::string_view bytes, std::size_t units);

private:
    QString text_;
    std::vector<int> bytes_; // Length() + 1 entries
};

/*
 * Converts paths between the file system's bytes and the text of the path boxes, and repairs names
 * a file dialog has damaged. PathText and PathBytes are a pair that shares kEscapeBase, so a
 * change to the escape in one must be made in the other. RecoverChosenPath works on bytes, name by
 * name from the left, and returns to text at the end.
 */
#include "path_text.h"

#include "file_system.h"
#include "utf8.h"

#include <QFile>
#include <QStringList>

namespace {

constexpr char16_t kEscapeBase = 0xDC00;

} // namespace

QString PathText(const std::string& bytes) {
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    std::size_t at = 0;
    while (at < bytes.size()) {
        char32_t code = 0;
        const std::size_t length = mirvex::WellFormedUtf8Sequence(bytes, at, code);
        if (length == 0) {
            // The byte 0xE9 becomes U+DCE9. Advancing by one byte only lets decoding resume at the
            // very next one.
            text += QChar(kEscapeBase + static_cast<unsigned char>(bytes[at]));
            ++at;
            continue;
        }
        text += QString::fromUcs4(&code, 1);
        at += length;
    }
    return text;
}

std::string PathBytes(const QString& text) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        // Real pairs are tested first because their low half can lie in the escape range: U+1F480
        // is D83D DC80, and DC80 alone would read as byte 0x80.
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            mirvex::AppendUtf8(bytes, QChar::surrogateToUcs4(unit, text[i + 1].unicode()));
            ++i;
        } else if (unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF) {
            bytes += static_cast<char>(unit - kEscapeBase);
        } else if (QChar::isSurrogate(unit)) {
            mirvex::AppendUtf8(bytes, 0xFFFD); // a stray half of a pair: not a name's byte
        } else {
            mirvex::AppendUtf8(bytes, unit);
        }
    }
    return bytes;
}

QString RecoverChosenPath(const QString& chosen) {
    const QStringList names = chosen.split(u'/');
    std::string path;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (i > 0)
            path += '/';
        const QString& name = names[i];
        std::string bytes = PathBytes(name);
        if (name.contains(QChar::ReplacementCharacter)) {
            int matches = 0;
            std::string match;
            // The folder is the path rebuilt so far, so a damaged parent is already repaired when
            // its children are listed.
            const auto listing = mirvex::platform::ListFolder(path.empty() ? "./" : path);
            for (const auto& entry : listing.entries) {
                // Read exactly as the dialog read it.
                if (QFile::decodeName(QByteArray::fromStdString(entry.name)) == name) {
                    ++matches;
                    match = entry.name;
                }
            }
            if (matches == 1)
                bytes = match;
        }
        path += bytes;
    }
    return PathText(path);
}

/*
 * Builds a trash record's text. The path is escaped byte by byte, so a line feed in a file name
 * cannot start a new line in the record.
 */
#include "trash_info.h"

#include <cstdio>

namespace mirvex::platform {

namespace {

bool StaysAsItIs(unsigned char byte) {
    // '%' is not in this set, so a literal one becomes "%25" and decoding stays unambiguous.
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
           (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
           byte == '~' || byte == '/';
}

} // namespace

std::string PercentEncodedPath(const std::string& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(path.size());
    for (const char c : path) {
        // Where char is signed, a byte such as 0xE5 would be negative and index outside `kHex`; as
        // unsigned it gives 14 and 5, so "%E5".
        const auto byte = static_cast<unsigned char>(c);
        if (StaysAsItIs(byte)) {
            encoded.push_back(c);
        } else {
            encoded.push_back('%');
            encoded.push_back(kHex[byte >> 4]);
            encoded.push_back(kHex[byte & 0x0F]);
        }
    }
    return encoded;
}

std::string TrashInfoText(const std::string& path, const RecordTime& deleted) {
    char date[64];
    std::snprintf(date, sizeof date, "%04d-%02d-%02dT%02d:%02d:%02d", deleted.year, deleted.month,
                  deleted.day, deleted.hour, deleted.minute, deleted.second);
    return "[Trash Info]\nPath=" + PercentEncodedPath(path) + "\nDeletionDate=" + date + "\n";
}

} // namespace mirvex::platform

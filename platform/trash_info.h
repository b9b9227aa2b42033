#pragma once

// The record that the freedesktop.org desktop trash keeps for every
// trashed file (info/NAME.trashinfo), from which a file manager's Restore
// puts the file back. The trash folders of the program's own on Windows
// keep the same records, so that both systems' trashes read alike.

#include <string>

namespace mirvex::platform {

// A local date and time to the second.
struct RecordTime {
    int year = 1970;
    int month = 1; // 1-12
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// A path in the escaped form of a URL: every byte other than the letters,
// the digits, "-._~" and '/' becomes '%' and two upper-case hex digits. Names
// that are not UTF-8 survive byte for byte.
std::string PercentEncodedPath(const std::string& path);

// The whole record: "[Trash Info]", "Path=" with the encoded path and
// "DeletionDate=YYYY-MM-DDThh:mm:ss", each line ending in a line feed.
std::string TrashInfoText(const std::string& path, const RecordTime& deleted);

} // namespace mirvex::platform

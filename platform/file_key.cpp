// A file key's text, as journals keep it: its first FileKeyFields() words
// in decimal, separated by ':'. How many there are is the system's.

#include "file_system.h"

#include <charconv>

namespace mirvex::platform {

std::string FileKeyText(const FileKey& key) {
    std::string text;
    for (std::size_t i = 0; i < FileKeyFields(); ++i) {
        if (i > 0)
            text += ':';
        text += std::to_string(key.words[i]);
    }
    return text;
}

std::optional<FileKey> FileKeyFrom(const std::vector<std::string_view>& fields) {
    if (fields.size() != FileKeyFields())
        return std::nullopt;
    FileKey key;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::string_view field = fields[i];
        const auto [end, error] =
            std::from_chars(field.data(), field.data() + field.size(), key.words[i]);
        if (error != std::errc() || end != field.data() + field.size())
            return std::nullopt;
    }
    return key;
}

} // namespace mirvex::platform

#pragma once

// For tests that check why a journal did not open: the journal an opening
// gave, or none, with the failure's kind in `result` and its words in
// `detail`.

#include "journal_store.h"

#include <memory>
#include <string>
#include <utility>

namespace mirvex::test {

inline std::unique_ptr<platform::JournalFile> Taken(platform::JournalFile::Opening opening,
                                                    platform::JournalFile::Result& result,
                                                    std::string& detail) {
    if (opening) {
        result = platform::JournalFile::Result::Opened;
        return std::move(*opening);
    }
    result = opening.error().kind;
    detail = opening.error().words;
    return nullptr;
}

} // namespace mirvex::test

#pragma once

#include "file_system.h"
#include "rtf_document.h"

#include <optional>
#include <string>
#include <string_view>

namespace mirvex {

// What a saved log holds, by the name it is saved under: a name ending in
// ".txt" (in any case) gets the log as plain UTF-8 text, one line per line;
// every other name gets the Rich Text Format document (rtf_document.h).
enum class SavedLogFormat { RichText, PlainText };
SavedLogFormat SavedLogFormatFor(const std::string& path);

// The run log saved to a file while it grows: the document goes into a
// temporary file beside the target as the text comes, and takes the
// target's place at Finish (platform::ReplacingFile). It holds no more than
// a small buffer, however long the log.
class SavedLog {
public:
    // `old` says what becomes of a file already at `path`.
    explicit SavedLog(
        const std::string& path, int fontHalfPoints = 18,
        platform::ReplacingFile::OldFile old = platform::ReplacingFile::OldFile::Replaced);
    SavedLog(const SavedLog&) = delete;
    SavedLog& operator=(const SavedLog&) = delete;

    // The first failure, if any; it shows at once when no file can be made
    // there. After a failure nothing more is written.
    const platform::WriteOutcome& Outcome() const { return file_.Outcome(); }
    // The next piece of the log's text, which may end anywhere.
    void Add(std::string_view text);
    // Ends the document and puts the file in place.
    platform::WriteOutcome Finish();

private:
    void WriteOut();

    platform::ReplacingFile file_;
    std::string buffer_;                   // written out whenever it grows large
    std::optional<RtfDocumentWriter> rtf_; // writes into buffer_
};

// Saves the whole of `text` at once.
platform::WriteOutcome
SaveLogText(const std::string& path, std::string_view text, int fontHalfPoints = 18,
            platform::ReplacingFile::OldFile old = platform::ReplacingFile::OldFile::Replaced);

// The message for a save that failed: "Cannot create file " and the path as
// the user gave it when no file could be made there; when the file there
// could not be kept in the trash, a sentence that says so and names it;
// otherwise "Failed to Save Stream".
std::string SaveFailureMessage(const platform::WriteOutcome& outcome, const std::string& shownPath);

} // namespace mirvex

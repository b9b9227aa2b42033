/*
 * Saves log text piece by piece, as plain text or Rich Text by the name's ending. Add gathers the
 * pieces in one buffer, through the RTF writer where there is one, and WriteOut passes the buffer
 * to the file. Finish comes last and commits the file.
 */
#include "saved_log.h"

#include "text_encoding.h"

#include <algorithm>

namespace mirvex {

namespace {

// The buffer is written out once it holds this much.
constexpr std::size_t kWriteOutSize = std::size_t{64} << 10;

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

SavedLogFormat SavedLogFormatFor(const std::string& path) {
    static constexpr std::string_view kPlainExtension = ".txt";
    // A shorter path cannot end in ".txt", and the subtraction below would wrap.
    if (path.size() < kPlainExtension.size())
        return SavedLogFormat::RichText;
    const std::string_view end =
        std::string_view(path).substr(path.size() - kPlainExtension.size());
    const bool plain = std::equal(end.begin(), end.end(), kPlainExtension.begin(),
                                  [](char a, char b) { return AsciiLower(a) == b; });
    return plain ? SavedLogFormat::PlainText : SavedLogFormat::RichText;
}

SavedLog::SavedLog(const std::string& path, int fontHalfPoints,
                   platform::ReplacingFile::OldFile old)
    : file_(path, old) {
    if (SavedLogFormatFor(path) == SavedLogFormat::RichText)
        rtf_.emplace(buffer_, fontHalfPoints);
    else
        buffer_ = platform::TextFileStart();
}

void SavedLog::Add(std::string_view text) {
    if (!Outcome().Written())
        return;
    if (rtf_)
        rtf_->Add(text);
    else
        buffer_.append(text);
    // The limit is checked after adding, so the buffer can exceed it by the last piece.
    if (buffer_.size() >= kWriteOutSize)
        WriteOut();
}

platform::WriteOutcome SavedLog::Finish() {
    // Must come before WriteOut, because the end of the document also goes into the buffer.
    if (rtf_)
        rtf_->Finish();
    WriteOut();
    return file_.Commit();
}

void SavedLog::WriteOut() {
    file_.Write(buffer_);
    buffer_.clear();
}

platform::WriteOutcome SaveLogText(const std::string& path, std::string_view text,
                                   int fontHalfPoints, platform::ReplacingFile::OldFile old) {
    SavedLog log(path, fontHalfPoints, old);
    // In pieces, so that the document is never held whole.
    for (std::size_t at = 0; at < text.size(); at += kWriteOutSize)
        log.Add(text.substr(at, kWriteOutSize));
    return log.Finish();
}

std::string SaveFailureMessage(const platform::WriteOutcome& outcome,
                               const std::string& shownPath) {
    if (outcome.failure == platform::WriteOutcome::Failure::NotCreated)
        return "Cannot create file " + shownPath;
    if (outcome.failure == platform::WriteOutcome::Failure::NotKept)
        return "原有的文件无法放入回收站，没有保存，原文件未作改动：" + shownPath;
    return "Failed to Save Stream";
}

} // namespace mirvex

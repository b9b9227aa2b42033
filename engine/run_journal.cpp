#include "run_journal.h"

#include "held_folder.h"
#include "journal_store.h"
#include "path_parts.h"
#include "run_log.h"
#include "undo_texts.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <vector>

namespace mirvex {

namespace {

constexpr std::string_view kPrefix = "run-";
constexpr std::string_view kSuffix = ".journal";

// The journals' sequence numbers, oldest first.
std::vector<std::pair<std::uint64_t, std::string>> JournalsInOrder() {
    std::vector<std::pair<std::uint64_t, std::string>> journals;
    for (std::string& name : platform::JournalNames()) {
        if (const auto sequence = JournalSequence(name))
            journals.emplace_back(*sequence, std::move(name));
    }
    std::sort(journals.begin(), journals.end());
    return journals;
}

} // namespace

std::string JournalName(std::uint64_t sequence) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%010llu", static_cast<unsigned long long>(sequence));
    return std::string(kPrefix) + digits + std::string(kSuffix);
}

std::optional<std::uint64_t> JournalSequence(const std::string& name) {
    const std::string_view view = name;
    if (view.size() <= kPrefix.size() + kSuffix.size() || !view.starts_with(kPrefix) ||
        !view.ends_with(kSuffix))
        return std::nullopt;
    const std::string_view digits =
        view.substr(kPrefix.size(), view.size() - kPrefix.size() - kSuffix.size());
    std::uint64_t sequence = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), sequence);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return sequence;
}

RunJournal::RunJournal(RunLog& log, std::int64_t startSeconds)
    : log_(log), startSeconds_(startSeconds) {}

RunJournal::~RunJournal() = default;

void RunJournal::NoteReplacedFile(const std::string& path, const std::string& keptAt,
                                  const journal::WrittenFile& written) {
    Note({journal::ChangeKind::ReplacedFile, path, keptAt, written});
}

void RunJournal::NoteCreatedFile(const std::string& path, const journal::WrittenFile& written) {
    Note({journal::ChangeKind::CreatedFile, path, {}, written});
}

void RunJournal::NoteCreatedFolder(const std::string& path) {
    Note({journal::ChangeKind::CreatedFolder, path, {}, {}});
}

void RunJournal::NoteReplacedFile(const platform::FolderHandle& folder, const std::string& name,
                                  const std::string& keptAt, const journal::WrittenFile& written) {
    NoteIn(folder, name, {journal::ChangeKind::ReplacedFile, {}, keptAt, written});
}

void RunJournal::NoteCreatedFile(const platform::FolderHandle& folder, const std::string& name,
                                 const journal::WrittenFile& written) {
    NoteIn(folder, name, {journal::ChangeKind::CreatedFile, {}, {}, written});
}

void RunJournal::NoteCreatedFolder(const platform::FolderHandle& parent, const std::string& name) {
    NoteIn(parent, name, {journal::ChangeKind::CreatedFolder, {}, {}, {}});
}

void RunJournal::NoteIn(const platform::FolderHandle& folder, const std::string& name,
                        journal::Change change) {
    if (failed_)
        return;
    const auto folderPath = platform::HeldFolderPath(folder);
    if (!folderPath)
        return Fail(std::strerror(ENOENT));
    change.path = JoinFullPath(*folderPath, name);
    Note(change);
}

void RunJournal::Fail(const std::string& detail) {
    failed_ = true;
    AppendBlock(log_, std::string(texts::kJournalNotWritten) + "（" + detail + "）");
}

bool RunJournal::Open(std::string& detail) {
    using Result = platform::JournalFile::Result;
    const auto journals = JournalsInOrder();
    std::uint64_t sequence = journals.empty() ? 1 : journals.back().first + 1;
    // Another run may take the same number at the same moment: then the
    // next one.
    for (int attempt = 0; attempt < 100; ++attempt, ++sequence) {
        Result result;
        file_ = platform::JournalFile::Create(JournalName(sequence), result, detail);
        if (file_) {
            name_ = JournalName(sequence);
            break;
        }
        if (result != Result::NameTaken)
            return false;
    }
    if (!file_)
        return false;
    // The oldest go, so that this one and the latest before it make the
    // number kept.
    const auto all = JournalsInOrder();
    for (std::size_t i = 0; i + kJournalsKept < all.size(); ++i)
        platform::RemoveJournal(all[i].second);
    return true;
}

void RunJournal::Note(const journal::Change& change) {
    if (failed_)
        return; // a journal with a gap would undo the wrong things: it ends at the gap
    std::string entry = journal::ChangeLine(change);
    std::string detail;
    bool noted;
    if (!file_) {
        // The header and the first change in one write: a journal that
        // exists always has both.
        noted = Open(detail) && file_->Append(journal::HeaderLine(startSeconds_) + entry, detail);
    } else {
        noted = file_->Append(entry, detail);
    }
    if (!noted)
        Fail(detail);
}

} // namespace mirvex

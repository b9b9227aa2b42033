/*
 * Keeps the written record of a run's changes, which undo reads later. Create takes the next
 * sequence number and writes the first entry; if that fails, file_ stays empty and notCreated_
 * gives the reason to whoever tries to note a change. Note appends a line before a change and
 * hands out an index, and the outcome lines refer back to the change by that index. anyMade_
 * gathers whether something changed, and the destructor uses it to choose between removing this
 * journal and trimming the old ones.
 */
#include "run_journal.h"

#include "held_folder.h"
#include "journal_store.h"
#include "path_parts.h"
#include "report_texts.h"
#include "undo_texts.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <vector>

namespace mirvex {

namespace {

constexpr std::string_view kPrefix = "run-";
constexpr std::string_view kSuffix = ".journal";

// Why no journal could be made, as the run's failure lines show it.
std::string JournalRefusal(platform::JournalFile::Result result, const std::string& detail) {
    using Result = platform::JournalFile::Result;
    switch (result) {
    case Result::NotOwned:
        return texts::kStateFolderNotOwned;
    case Result::OpenToOthers:
        return texts::kStateFolderOpenToOthers;
    // The other failures have no fixed text here, so the words that came with them are shown.
    default:
        return detail;
    }
}

} // namespace

std::string JournalName(std::uint64_t sequence) {
    char digits[32];
    // Zeros pad the number to ten digits, so 7 gives "run-0000000007.journal". A larger number
    // simply grows longer; the 20 digits of the largest 64-bit value still fit the buffer.
    std::snprintf(digits, sizeof digits, "%010llu", static_cast<unsigned long long>(sequence));
    return std::string(kPrefix) + digits + std::string(kSuffix);
}

std::vector<std::pair<std::uint64_t, std::string>> JournalsInOrder() {
    std::vector<std::pair<std::uint64_t, std::string>> journals;
    for (std::string& name : platform::JournalNames()) {
        // Names that do not parse as a journal's are passed over, so they are neither counted nor
        // removed by the destructor.
        if (const auto sequence = JournalSequence(name))
            journals.emplace_back(*sequence, std::move(name));
    }
    // Pairs compare by number first, so the order does not depend on how many digits a name has.
    // Create relies on the last being the highest, the destructor on the first being the oldest.
    std::sort(journals.begin(), journals.end());
    return journals;
}

std::optional<std::uint64_t> JournalSequence(const std::string& name) {
    const std::string_view view = name;
    // At least one character must stand between prefix and suffix: "run-.journal" is 12 long,
    // exactly 4 + 8, and is refused. This also keeps the subtraction below from wrapping.
    if (view.size() <= kPrefix.size() + kSuffix.size() || !view.starts_with(kPrefix) ||
        !view.ends_with(kSuffix))
        return std::nullopt;
    const std::string_view digits =
        view.substr(kPrefix.size(), view.size() - kPrefix.size() - kSuffix.size());
    std::uint64_t sequence = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), sequence);
    // Both checks are needed: the error catches no digits or a number too large for 64 bits, the
    // end position catches trailing characters, as in "12a".
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return sequence;
}

RunJournal::RunJournal(std::int64_t startSeconds, const journal::RunFolders& folders) {
    // One entry: a journal never holds its header without the folders.
    Create(journal::HeaderLine(startSeconds) + journal::FoldersLine(folders));
}

RunJournal::~RunJournal() {
    if (!file_)
        return;
    // A journal without changes is removed before the trimming below is reached, so an idle run
    // costs no older journal its place.
    if (!anyMade_) {
        file_->Remove();
        return;
    }
    file_.reset();
    // The oldest go, so that this one and the latest before it make the
    // number kept.
    const auto all = JournalsInOrder();
    // The addition stands on the left because size minus kJournalsKept would wrap when there are
    // fewer. With 23 journals, indexes 0 to 2 go; with 20 or fewer, none.
    for (std::size_t i = 0; i + kJournalsKept < all.size(); ++i)
        platform::RemoveJournal(all[i].second);
}

void RunJournal::Create(const std::string& firstEntry) {
    using Result = platform::JournalFile::Result;
    const auto journals = JournalsInOrder();
    std::uint64_t sequence = journals.empty() ? 1 : journals.back().first + 1;
    // Another run may take the same number at the same moment: then the
    // next one.
    for (int attempt = 0; attempt < 100; ++attempt, ++sequence) {
        auto created = platform::JournalFile::Create(JournalName(sequence));
        if (created) {
            file_ = std::move(*created);
            name_ = JournalName(sequence);
            break;
        }
        // Only a taken name is worth another number. A different failure ends the search at once
        // and keeps its reason for later calls.
        if (created.error().kind != Result::NameTaken) {
            notCreated_ = JournalRefusal(created.error().kind, created.error().words);
            return;
        }
    }
    if (!file_) {
        notCreated_ = platform::AlreadyThereText();
        return;
    }
    // A journal without its first entry is of no use, so the file goes again. With file_ empty,
    // Append refuses and the destructor does nothing.
    if (const auto appended = file_->Append(firstEntry); !appended) {
        notCreated_ = appended.error().words;
        file_->Remove();
        file_.reset();
    }
}

namespace {

// `detail` is written only on failure, so after a success it still holds what the caller had in
// it.
template <typename Appended> bool WentIn(const Appended& appended, std::string& detail) {
    if (!appended)
        detail = appended.error().words;
    return appended.has_value();
}

} // namespace

bool RunJournal::Append(const std::string& line, std::string& detail) {
    if (!file_) {
        detail = notCreated_;
        return false;
    }
    return WentIn(file_->Append(line), detail);
}

bool RunJournal::AppendBeforeCopyIn(const std::string& line, const platform::FolderHandle& folder,
                                    const platform::PlannedCopy& planned, std::string& detail) {
    if (!file_) {
        detail = notCreated_;
        return false;
    }
    return WentIn(file_->AppendBeforeCopyIn(line, folder, planned), detail);
}

// The result is dropped on purpose: the change has already happened or been given up, and nothing
// could be held back any more.
void RunJournal::AppendOutcome(const std::string& line) {
    if (file_)
        (void)file_->Append(line, platform::JournalFile::Flush::Later);
}

std::optional<std::size_t>
RunJournal::Note(journal::Change change, const platform::FolderHandle& folder,
                 const std::string& name, const platform::PlannedCopy* copy, std::string& detail) {
    // The path comes from the held folder, not from the caller, and the identity goes with it, so
    // that undo can tell when another folder has taken that path.
    const auto folderPath = platform::HeldFolderPath(folder);
    const auto folderId = platform::IdentityOf(folder);
    if (!folderPath || !folderId) {
        detail = platform::NotFoundText();
        return std::nullopt;
    }
    change.path = JoinFullPath(*folderPath, name);
    change.folder = *folderId;
    const std::string line = journal::ChangeLine(change);
    if (!(copy != nullptr ? AppendBeforeCopyIn(line, folder, *copy, detail) : Append(line, detail)))
        return std::nullopt;
    // The index is the position of the change among those noted, starting at 0. It advances only
    // after the line went in, because undo looks changes up by the same position.
    return noted_++;
}

std::optional<std::size_t> RunJournal::NoteCopy(const platform::FolderHandle& folder,
                                                const std::string& name,
                                                const platform::PlannedCopy& planned,
                                                std::string& detail) {
    journal::Change change;
    change.kind =
        planned.replacing ? journal::ChangeKind::ReplacedFile : journal::ChangeKind::CreatedFile;
    change.kept = planned.kept;
    change.old = planned.replaced;
    change.written = planned.written;
    return Note(std::move(change), folder, name, &planned, detail);
}

std::optional<std::size_t> RunJournal::NoteFolder(const platform::FolderHandle& parent,
                                                  const std::string& name, std::string& detail) {
    journal::Change change;
    change.kind = journal::ChangeKind::CreatedFolder;
    change.madeAs = platform::TemporaryNameFor(name);
    // Copied before `change` is moved into Note, which leaves nothing to rely on in it.
    std::string madeAs = change.madeAs;
    const auto index = Note(std::move(change), parent, name, nullptr, detail);
    if (index)
        folderNames_[*index] = std::move(madeAs);
    return index;
}

const std::string& RunJournal::TemporaryFolderName(std::size_t index) const {
    // Static, so that the reference returned for an unknown index stays valid after the call.
    static const std::string none;
    const auto found = folderNames_.find(index);
    return found == folderNames_.end() ? none : found->second;
}

// Nothing means the folder could not be noted. Otherwise true means the run made it, false that a
// folder already stood there, and a failure that neither holds.
std::optional<platform::FolderCreation>
RunJournal::CreateFolder(const platform::FolderHandle& parent, const std::string& name,
                         unsigned permissions, std::string& detail) {
    using NotCreated = platform::Failure<platform::CreateFolderFailure>;
    const auto notCreated = [](std::string words) {
        return NotCreated{platform::CreateFolderFailure::NotCreated, std::move(words)};
    };
    const auto index = NoteFolder(parent, name, detail);
    if (!index)
        return std::nullopt;
    // A copy, not a reference: the erase on the next line destroys the string in the map.
    const std::string madeAs = TemporaryFolderName(*index);
    folderNames_.erase(*index);
    // What stands there already is never the run's: a folder will do.
    if (const auto there = platform::InspectEntry(parent, name)) {
        NotMade(*index);
        if (there->kind == platform::EntryFacts::Kind::Folder)
            return platform::FolderCreation(false);
        return platform::FolderCreation(notCreated(platform::AlreadyThereText()));
    }
    const platform::FolderCreation made = platform::CreateSubfolder(parent, madeAs, permissions);
    // The identity is read under the temporary name, since the line noted next must carry it
    // before the folder gets its own name.
    const auto facts = made && *made ? platform::InspectEntry(parent, madeAs) : std::nullopt;
    if (!facts) {
        NotMade(*index);
        return made ? platform::FolderCreation(notCreated(platform::AlreadyThereText())) : made;
    }
    const platform::FolderId id = facts->Folder();
    std::string notNoted;
    // Set before the append, so that the journal is kept even if that fails and the folder cannot
    // be removed again.
    anyMade_ = true;
    if (!Append(journal::FolderMadeLine(*index, id), notNoted)) {
        // Not provable, so not put in place: it goes again.
        (void)platform::RemoveEmptyFolder(parent, madeAs, id);
        NotMade(*index);
        return platform::FolderCreation(
            notCreated(std::string(texts::kNotNoted) + "：" + notNoted));
    }
    const auto renamed = platform::RenameFolderWithoutReplacing(parent, madeAs, id, name);
    if (renamed)
        return platform::FolderCreation(true);
    // Someone made that name meanwhile: theirs stays, and ours goes.
    (void)platform::RemoveEmptyFolder(parent, madeAs, id);
    NotMade(*index);
    const auto there = platform::InspectEntry(parent, name);
    // A folder that appeared under the name in the meantime counts as already there, just like one
    // found at the start.
    if (renamed.error().kind == platform::RenameFolderFailure::NameTaken && there &&
        there->kind == platform::EntryFacts::Kind::Folder)
        return platform::FolderCreation(false);
    return platform::FolderCreation(notCreated(renamed.error().words));
}

std::vector<platform::CopyOutcome>
RunJournal::CommitCopies(std::vector<platform::PendingCopy>& copies,
                         const std::vector<std::optional<std::size_t>>& noted) {
    // Outcomes and `noted` match by position. The journal is handed along so that its entries can
    // be flushed with the copies.
    std::vector<platform::CopyOutcome> outcomes = platform::CommitCopies(copies, file_.get());
    for (std::size_t i = 0; i < outcomes.size() && i < noted.size(); ++i) {
        if (!noted[i])
            continue;
        if (outcomes[i].TookPlace())
            Made(*noted[i]);
        else
            NotMade(*noted[i]);
    }
    return outcomes;
}

// No line is written for a success: undo recognises a copy by the identities noted beforehand. The
// flag alone makes the destructor keep the journal.
void RunJournal::Made(std::size_t /*index*/) {
    anyMade_ = true;
}

// The line is not flushed on its own here, whereas CreateFolder writes the same line through
// Append because its rename must wait for it.
void RunJournal::FolderMade(std::size_t index, const platform::FolderId& made) {
    anyMade_ = true;
    // Without this line undo cannot tell the folder from one made by
    // someone else since, and leaves it.
    AppendOutcome(journal::FolderMadeLine(index, made));
}

void RunJournal::NotMade(std::size_t index) {
    // Without this line undo finds from the identities that nothing
    // changed.
    AppendOutcome(journal::NotMadeLine(index));
}

} // namespace mirvex

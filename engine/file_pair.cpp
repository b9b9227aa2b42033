#include "file_pair.h"

#include "copy_batch.h"
#include "date_text.h"
#include "decimal_text.h"
#include "file_facts.h"
#include "log_text.h"
#include "path_parts.h"
#include "report_texts.h"
#include "run_host.h"
#include "run_journal.h"
#include "run_log.h"

#include <string_view>

namespace mirvex {

namespace {

void AddLine(std::string& report, const char* text) {
    report.append(text);
    report.push_back(kLineBreak);
}

void AddLine(std::string& report, const char* label, std::string_view value) {
    report.append(label);
    report.append(value);
    report.push_back(kLineBreak);
}

void AddSizeLine(std::string& report, const char* label, std::int64_t size) {
    report.append(label);
    AppendDecimal(report, size);
    report.append(texts::kBytes);
    report.push_back(kLineBreak);
}

const char* CauseText(CopyFailure failure) {
    switch (failure) {
    case CopyFailure::None:
        break;
    case CopyFailure::SourceNotOpened:
        return texts::kSourceNotOpened;
    case CopyFailure::SourceReadFailed:
        return texts::kSourceReadFailed;
    case CopyFailure::SourceChanged:
        return texts::kSourceChanged;
    case CopyFailure::DestinationNotAFile:
        return texts::kDestinationNotAFile;
    case CopyFailure::DestinationReadOnly:
        return texts::kDestinationReadOnly;
    case CopyFailure::DestinationNotCreated:
        return texts::kDestinationNotCreated;
    case CopyFailure::WriteFailed:
        return texts::kWriteFailed;
    case CopyFailure::DateNotSet:
        return texts::kDateNotSet;
    case CopyFailure::ReplaceFailed:
        return texts::kReplaceFailed;
    case CopyFailure::NotTrashed:
        return texts::kNotTrashed;
    case CopyFailure::NotNoted:
        return texts::kNotNoted;
    }
    return "";
}

void AddCopyOutcome(std::string& report, const CopyOutcome& outcome) {
    if (outcome.TookPlace()) {
        AddLine(report, texts::kSyncDone);
        return;
    }
    report.append(texts::kSyncFailed);
    report.append(CauseText(outcome.failure));
    if (!outcome.detail.empty()) {
        report.append("（");
        report.append(outcome.detail);
        report.append("）");
    }
    report.push_back(kLineBreak);
}

} // namespace

Verdict CompareDates(const std::optional<TDateTime>& date1, const std::optional<TDateTime>& date2) {
    if (date1 && date2) {
        if (*date1 > *date2)
            return Verdict::File1Greater;
        if (*date1 < *date2)
            return Verdict::File1Less;
        return Verdict::Same;
    }
    if (date1)
        return Verdict::File1Greater;
    if (date2)
        return Verdict::File1Less;
    return Verdict::Same;
}

Verdict CompareSizes(std::int64_t size1, std::int64_t size2) {
    if (size1 > size2)
        return Verdict::File1Greater;
    if (size1 < size2)
        return Verdict::File1Less;
    return Verdict::Same;
}

CopyDirection DecideCopy(Verdict verdict, std::optional<SyncMethod> syncMethod, bool autoSync,
                         Pass pass) {
    if (!autoSync || verdict == Verdict::Same || !syncMethod)
        return CopyDirection::None;
    const bool greaterWins = *syncMethod != SyncMethod::OlderOrSmallerWins;
    const bool file1Wins = (verdict == Verdict::File1Greater) == greaterWins;
    if (*syncMethod == SyncMethod::OnlyIntoPath2) {
        const bool winnerOnPath1Side = file1Wins == (pass == Pass::First);
        if (!winnerOnPath1Side)
            return CopyDirection::HeldBack;
    }
    return file1Wins ? CopyDirection::File1OverFile2 : CopyDirection::File2OverFile1;
}

PairRun::PairRun() : utcOffsetSeconds(platform::LocalUtcOffsetNow()) {}

void CompareFilePair(RunHost& host, const std::string& path1, const std::string& path2) {
    const NamedFile file1(path1), file2(path2);
    const std::string shown1 = EscapeForLog(path1), shown2 = EscapeForLog(path2);
    const std::string_view view1 = path1, view2 = path2;
    const bool namesDiffer =
        view1.substr(FolderPartLength(path1)) != view2.substr(FolderPartLength(path2));
    PairRun run;
    CompareFilePair(host, run, file1.Ref(), file2.Ref(), ShownPair{shown1, shown2, namesDiffer});
}

namespace {

// Copies `from` over `to`, noting the change in the run's journal (when
// there is one) before it is made: a change that cannot be noted is not
// made.
CopyOutcome CopyNoted(RunHost& host, const FileRef& to, const FileRef& from,
                      ReplacedFiles replaced) {
    RunJournal* journal = host.Journal();
    if (journal == nullptr)
        return CopyFileContent(to, from, replaced);
    std::optional<std::size_t> index;
    CopyOutcome outcome = CopyFileContent(
        to, from, replaced, [&](const platform::PlannedCopy& planned) -> platform::Noted {
            std::string detail;
            index = journal->NoteCopy(to.folder, to.name, planned, detail);
            if (!index)
                return platform::Failure<CopyFailure>{CopyFailure::NotNoted, detail};
            return platform::Success{};
        });
    if (index) {
        if (outcome.TookPlace())
            journal->Made(*index);
        else
            journal->NotMade(*index);
    }
    return outcome;
}

// Copies the winner over the loser, or says why not: a winner that does not
// exist leaves nothing to copy, and a loser that exists but cannot be read
// is never replaced, since its content was never looked at. Gives true when
// the copy waits in the run's batch, which then ends the report.
bool Synchronise(RunHost& host, std::string& report, const FileRef& from,
                 const FileFacts& fromFacts, const FileRef& to, const FileFacts& toFacts) {
    if (fromFacts.state == FileState::Missing) {
        AddLine(report, texts::kSourceMissing);
        return false;
    }
    if (toFacts.state == FileState::Unreadable) {
        report.append(texts::kSyncFailed).append(texts::kDestinationUnreadable);
        report.push_back(kLineBreak);
        host.StepFailed();
        return false;
    }
    // Whether to keep a file replaced is asked only when there is one.
    const bool keep = toFacts.state == FileState::Missing || host.KeepReplacedFiles();
    const ReplacedFiles replaced = keep ? ReplacedFiles::Trash : ReplacedFiles::Delete;
    CopyBatch* batch = host.Batch();
    std::optional<CopyOutcome> ended =
        batch != nullptr ? batch->Start(to, from, replaced) : CopyNoted(host, to, from, replaced);
    if (!ended)
        return true;
    host.CopyFinished(ended->TookPlace());
    AddCopyOutcome(report, *ended);
    return false;
}

void AppendDate(std::string& report, const std::optional<TDateTime>& date,
                const DateTextSettings& regional) {
    if (date)
        AppendDateText(report, *date, regional);
    else
        report.append(texts::kDateUnreadable);
}

// Adds both files' dates and the verdict on them. Two files of the same
// date, as most pairs are, share one date text.
Verdict AddDateVerdict(std::string& report, const FileFacts& facts1, const FileFacts& facts2,
                       const DateTextSettings& regional) {
    report.append(texts::kFile1Date);
    const std::size_t date1At = report.size();
    AppendDate(report, facts1.date, regional);
    const std::size_t date1Length = report.size() - date1At;
    report.push_back(kLineBreak);
    report.append(texts::kFile2Date);
    if (facts2.date == facts1.date)
        report.append(report, date1At, date1Length);
    else
        AppendDate(report, facts2.date, regional);
    report.push_back(kLineBreak);
    const Verdict verdict = CompareDates(facts1.date, facts2.date);
    AddLine(report, verdict == Verdict::File1Greater ? texts::kFile1Later
                    : verdict == Verdict::File1Less  ? texts::kFile1Earlier
                                                     : texts::kSameTime);
    return verdict;
}

// Adds the verdict on both files' sizes, which the report already shows.
Verdict AddSizeVerdict(std::string& report, const FileFacts& facts1, const FileFacts& facts2) {
    const Verdict verdict = CompareSizes(facts1.size, facts2.size);
    if (verdict != Verdict::Same)
        report.append(texts::kSizesDiffer); // the verdict stands on the same line
    AddLine(report, verdict == Verdict::File1Greater ? texts::kFile1Larger
                    : verdict == Verdict::File1Less  ? texts::kFile1Smaller
                                                     : texts::kSameSize);
    return verdict;
}

// Adds the verdict by the comparison method, and gives it; without a
// method there is none, and the report ends with the sizes.
std::optional<Verdict> AddVerdict(RunHost& host, std::string& report,
                                  std::optional<ComparisonMethod> method, const FileFacts& facts1,
                                  const FileFacts& facts2) {
    if (!method)
        return std::nullopt;
    switch (*method) {
    case ComparisonMethod::ByDate:
        return AddDateVerdict(report, facts1, facts2, host.RegionalSettings());
    case ComparisonMethod::BySize:
        return AddSizeVerdict(report, facts1, facts2);
    }
    return std::nullopt;
}

// The report's opening: a note when the name parts of the paths differ,
// then both paths and both sizes.
void AddNamesAndSizes(std::string& report, const ShownPair& shown, const FileFacts& facts1,
                      const FileFacts& facts2) {
    if (shown.namesDiffer)
        AddLine(report, texts::kNamesDiffer);
    AddLine(report, texts::kFile1Name, shown.path1);
    AddLine(report, texts::kFile2Name, shown.path2);
    AddSizeLine(report, texts::kFile1SizeIs, facts1.size);
    AddSizeLine(report, texts::kFile2SizeIs, facts2.size);
}

// The line of a pair whose winner lies on path 2's side in a backup that
// goes one way: by date it is the newer file, by size the larger.
const char* HeldBackText(std::optional<ComparisonMethod> method) {
    return method == ComparisonMethod::ByDate ? texts::kHeldBackNewer : texts::kHeldBackLarger;
}

} // namespace

void CompareFilePair(RunHost& host, PairRun& run, const FileRef& file1, const FileRef& file2,
                     const ShownPair& shown, Pass pass) {
    const std::optional<ComparisonMethod> method = host.ComparisonMethod();
    const std::optional<SyncMethod> syncMethod = host.SyncMethod();
    const bool autoSync = host.AutoSync();

    std::optional<std::int64_t> dating;
    if (method == ComparisonMethod::ByDate)
        dating = run.utcOffsetSeconds;
    std::string& report = run.report;
    // Where the settings may lead to a copy, the pair is decided on the files
    // as they are now, never on what the look-ahead found a moment ago unless
    // it is current: a file saved since would be missed, or copied by its old
    // facts. A dry run looks alike, and so reports what a run would decide.
    // Where no copy can follow, what was known a moment ago is reported.
    const bool mayCopy = method && syncMethod && autoSync;
    const FileRef ref1 = mayCopy && !file1.current ? FileRef{file1.folder, file1.name} : file1;
    const FileRef ref2 = mayCopy && !file2.current ? FileRef{file2.folder, file2.name} : file2;
    const FileFacts facts1 = FileFactsOf(ref1, dating);
    const FileFacts facts2 = FileFactsOf(ref2, dating);
    report.clear();
    AddNamesAndSizes(report, shown, facts1, facts2);
    const std::optional<Verdict> verdict = AddVerdict(host, report, method, facts1, facts2);
    const CopyDirection direction =
        verdict ? DecideCopy(*verdict, syncMethod, autoSync, pass) : CopyDirection::None;
    // A dry run reports the pair as it would with synchronisation off.
    const bool changing = direction != CopyDirection::None && host.MayChange();
    bool waits = false;
    if (changing) {
        switch (direction) {
        case CopyDirection::File1OverFile2:
            waits = Synchronise(host, report, file1, facts1, file2, facts2);
            break;
        case CopyDirection::File2OverFile1:
            waits = Synchronise(host, report, file2, facts2, file1, facts1);
            break;
        case CopyDirection::HeldBack:
            AddLine(report, HeldBackText(method));
            break;
        case CopyDirection::None:
            break;
        }
    }

    if (waits) {
        // The report ends, and is told, in its place once the copy is made.
        host.Batch()->ReportWhenDone([&host, report](const CopyOutcome& outcome) mutable {
            host.CopyFinished(outcome.TookPlace());
            AddCopyOutcome(report, outcome);
            AppendBlockFromBuffer(host.Log(), report);
            host.PairCompared();
        });
        return;
    }
    AppendBlockFromBuffer(host.Log(), report);
    host.PairCompared();
}

} // namespace mirvex

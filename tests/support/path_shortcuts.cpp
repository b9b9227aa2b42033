/*
 * Turns plain paths into the objects the program's calls take. A NamedFile is kept as a local for
 * the whole call, since the call works through its Ref().
 */
#include "path_shortcuts.h"

namespace mirvex::test {

std::int64_t FileSizeOf(const std::string& path) {
    const NamedFile file(path);
    // No offset is passed because the date is dropped here.
    return FileFactsOf(file.Ref(), std::nullopt).size;
}

std::optional<TDateTime> FileDateOf(const std::string& path) {
    const NamedFile file(path);
    return FileFactsOf(file.Ref(), platform::LocalUtcOffsetNow()).date;
}

CopyOutcome CopyFileContent(const std::string& destination, const std::string& source,
                            ReplacedFiles replaced) {
    const NamedFile to(destination), from(source);
    // The full name picks the program's function, not this shortcut of the same name.
    return mirvex::CopyFileContent(to.Ref(), from.Ref(), replaced);
}

platform::WriteOutcome WriteWholeFile(const std::string& path, const std::string& content) {
    platform::ReplacingFile file(path);
    file.Write(content);
    return file.Commit();
}

platform::TrashOutcome MoveToTrash(const platform::FolderHandle& folder, const std::string& name,
                                   std::string& trashedPath) {
    platform::TrashPlace place(folder, name);
    // The order is reserve, move in, confirm; a failure returns early and leaves trashedPath
    // untouched.
    if (!place.Reserved())
        return place.Reservation();
    platform::TrashOutcome moved = place.MoveIn();
    if (!moved.Done())
        return moved;
    place.Confirm();
    trashedPath = place.TrashedPath();
    return {};
}

} // namespace mirvex::test

#include "file_system.h"
#include "trash.h"

namespace mirvex::platform {

void ReplacingFile::FinishInPlace(const FolderHandle& folder, const std::string& name,
                                  bool exists) {
    int error = 0;
    if (old_ == OldFile::Replaced || !exists) {
        if (!PutInPlace(exists, error))
            Fail(WriteOutcome::Failure::NotWritten, ErrorText(error));
        return;
    }
    // The old file takes a second name in the trash (or is moved there)
    // before the new one takes its place, as a copy keeps what it replaces:
    // at no moment is it gone. The failure, if any, is said once the place
    // has ended, as it needs the folder that Fail lets go.
    WriteOutcome failed;
    {
        TrashPlace place(folder, name);
        TrashPlace::Kept how = TrashPlace::Kept::AsLink;
        TrashOutcome kept = place.Reservation();
        if (kept.Done())
            kept = place.Keep(&how);
        if (!kept.Done()) {
            failed = {WriteOutcome::Failure::NotKept, kept.detail};
        } else if (!PutInPlace(how == TrashPlace::Kept::AsLink, error)) {
            place.GiveBack();
            failed = {WriteOutcome::Failure::NotWritten, ErrorText(error)};
        } else {
            place.Confirm();
        }
    }
    if (!failed.Written())
        Fail(failed.failure, failed.detail);
}

} // namespace mirvex::platform

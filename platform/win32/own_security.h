#pragma once

// For the Windows sources only: whether a folder or file is the user's
// alone (ownership.h), from its security descriptor.
//
// Own: its owner is the user the program runs as (or, in an elevated
// program, the Administrators group, which then owns what it makes), and
// no entry of its access list that applies to it lets another trustee
// (Everyone, Users, Authenticated Users, another user) write, append, delete,
// or change its access or owner. The system's own accounts, SYSTEM, the
// Administrators group and TrustedInstaller, are not others: they may take
// any file anyway, as root may on POSIX, and a default profile folder grants
// them full control. A descriptor without an access list lets everyone do
// everything.
//
// Under wine, descriptors are made up from the Unix owner and mode: the
// owner is the user's SID when the Unix owner is the one wine runs as
// (another Unix user shows as Anonymous Logon), and the list has SYSTEM,
// the owner from the owner's mode bits and Everyone from the others' bits
// (the group's bits are left out). Setting an access list sets the mode
// from it; setting an owner is accepted and ignored. Under wine, then, only
// the owner and Everyone's write access are ever checked; lists naming
// other trustees, entries that deny or only pass on, and an elevated
// program's Administrators owner are checked on Windows itself alone.

#include "ownership.h"

#include <windows.h>

#include <string>
#include <vector>

namespace mirvex::platform {

// The SID of the user the program runs as, as text ("S-1-5-21-...").
std::string UserSidText();

// The ownership of what `handle` holds (opened with READ_CONTROL). What
// cannot be looked at is NotOwned.
Ownership OwnershipOf(HANDLE handle);

// The same for a trash folder: one of the user's that others may write in
// is closed to them first (as the security of a new folder, below). A
// volume that keeps no access lists (FAT) holds no owners either: its
// folders are accepted, as the desktops accept a trash there on POSIX.
Ownership MakeOwnTrashFolder(HANDLE handle);

// The security of what the program makes for itself: owned by the user,
// full control for the user, SYSTEM and Administrators only, inherited by
// what is made inside, and nothing inherited from the folder above.
class OwnSecurity {
public:
    OwnSecurity();
    ~OwnSecurity();
    OwnSecurity(const OwnSecurity&) = delete;
    OwnSecurity& operator=(const OwnSecurity&) = delete;

    // Null when it could not be made (the folder's own is then inherited).
    PSECURITY_DESCRIPTOR Descriptor() const { return descriptor_; }
    SECURITY_ATTRIBUTES* Attributes() { return descriptor_ ? &attributes_ : nullptr; }

private:
    PSECURITY_DESCRIPTOR descriptor_ = nullptr;
    SECURITY_ATTRIBUTES attributes_{};
};

} // namespace mirvex::platform

/*
 * Judges from a file's or folder's security descriptor whether it belongs to the process's user
 * alone, and closes a trash folder of that user which others may write in. The user's SID and
 * elevation are read from the process token once and shared by every check here. The owner is
 * judged first, and the access list counts only when the owner is ours. Closing a folder puts the
 * list of a freshly built descriptor on it and then judges it again, so the answer comes from what
 * the system holds afterwards.
 */
#include "own_security.h"

#include "wide_text.h"
#include "win_handle.h"

#include <aclapi.h>
#include <sddl.h>

#include <memory>

namespace mirvex::platform {

namespace {

// What the process's token says of its user.
struct TokenFacts {
    std::vector<unsigned char> user; // the SID's bytes
    std::string userText;
    bool elevated = false;
};

// Each fact is read on its own, and one that fails keeps its default: an empty SID, which matches
// nobody, or not elevated.
TokenFacts ReadToken() {
    TokenFacts facts;
    HANDLE raw = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw))
        return facts;
    const WinHandle token(raw);
    DWORD size = 0;
    (void)::GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &size);
    // The call above is there only to learn the size; a size still 0 means it told nothing, and
    // the second call is skipped.
    std::vector<unsigned char> buffer(size);
    if (size != 0 && ::GetTokenInformation(token.Get(), TokenUser, buffer.data(), size, &size)) {
        const PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
        const auto* bytes = static_cast<const unsigned char*>(sid);
        // The SID lies inside the local buffer, so its bytes are copied out before the buffer
        // goes.
        facts.user.assign(bytes, bytes + ::GetLengthSid(sid));
        LPWSTR text = nullptr;
        if (::ConvertSidToStringSidW(sid, &text)) {
            facts.userText = Narrow(text);
            ::LocalFree(text);
        }
    }
    TOKEN_ELEVATION elevation{};
    if (::GetTokenInformation(token.Get(), TokenElevation, &elevation, sizeof elevation, &size))
        facts.elevated = elevation.TokenIsElevated != 0;
    return facts;
}

// The token does not change while the program runs.
const TokenFacts& Token() {
    // Read on first use and then kept, a failed read included.
    static const TokenFacts facts = ReadToken();
    return facts;
}

bool IsUser(PSID sid) {
    const auto& user = Token().user;
    // The empty check comes first, since EqualSid needs a valid SID on both sides.
    return !user.empty() && ::EqualSid(sid, const_cast<unsigned char*>(user.data()));
}

bool IsTrustedInstaller(PSID sid) {
    PSID installer = nullptr;
    // When the text cannot be turned into a SID the answer is no, so write access for this account
    // then counts as another's.
    if (!::ConvertStringSidToSidW(L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464",
                                  &installer))
        return false;
    const bool same = ::EqualSid(sid, installer);
    ::LocalFree(installer);
    return same;
}

// Whether a trustee that may write is no other user: the owner, the user,
// or one of the system's own accounts.
bool MayWrite(PSID trustee, PSID owner) {
    return ::EqualSid(trustee, owner) || IsUser(trustee) ||
           ::IsWellKnownSid(trustee, WinLocalSystemSid) ||
           ::IsWellKnownSid(trustee, WinBuiltinAdministratorsSid) ||
           ::IsWellKnownSid(trustee, WinCreatorOwnerRightsSid) || IsTrustedInstaller(trustee);
}

// One of these bits is enough to count as writing. WRITE_DAC and WRITE_OWNER are among them
// because their holder can grant itself the rest.
constexpr ACCESS_MASK kWriting = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA |
                                 FILE_WRITE_ATTRIBUTES | FILE_DELETE_CHILD | DELETE | WRITE_DAC |
                                 WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL | MAXIMUM_ALLOWED;

struct LocalFreed {
    void operator()(void* memory) const { ::LocalFree(memory); }
};

} // namespace

std::string UserSidText() {
    return Token().userText;
}

Ownership OwnershipOf(HANDLE handle) {
    PSID owner = nullptr;
    PACL list = nullptr;
    PSECURITY_DESCRIPTOR raw = nullptr;
    if (::GetSecurityInfo(handle, SE_FILE_OBJECT,
                          OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                          &list, nullptr, &raw) != ERROR_SUCCESS)
        return Ownership::NotOwned;
    // The owner and the list point into this one block, so it has to live until the last entry is
    // read.
    const std::unique_ptr<void, LocalFreed> descriptor(raw);
    const bool ownedByUs =
        owner != nullptr &&
        (IsUser(owner) ||
         (Token().elevated && ::IsWellKnownSid(owner, WinBuiltinAdministratorsSid)));
    if (!ownedByUs)
        return Ownership::NotOwned;
    // No list at all grants everyone everything. A list with no entries grants nobody anything; it
    // passes through the loop and gives Own.
    if (list == nullptr)
        return Ownership::OpenToOthers;
    for (DWORD i = 0; i < list->AceCount; ++i) {
        void* entry = nullptr;
        if (!::GetAce(list, i, &entry))
            return Ownership::OpenToOthers;
        const auto* header = static_cast<const ACE_HEADER*>(entry);
        if ((header->AceFlags & INHERIT_ONLY_ACE) != 0)
            continue; // for what is made inside, not for this
        switch (header->AceType) {
        case ACCESS_ALLOWED_ACE_TYPE:
        case ACCESS_ALLOWED_CALLBACK_ACE_TYPE: {
            // Both start with the header, the mask and the SID.
            auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
            // Read access for Everyone, mask 0x120089, shares no bit with kWriting and passes;
            // with FILE_WRITE_DATA added (0x12008B) it makes the object open to others.
            if ((allowed->Mask & kWriting) != 0 &&
                !MayWrite(reinterpret_cast<PSID>(&allowed->SidStart), owner))
                return Ownership::OpenToOthers;
            break;
        }
        // In these entries optional GUIDs can come before the SID, so its place varies; a writing
        // bit alone decides.
        case ACCESS_ALLOWED_OBJECT_ACE_TYPE:
        case ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE:
            // Not used on files; whoever it names is not looked for.
            if ((static_cast<ACCESS_ALLOWED_OBJECT_ACE*>(entry)->Mask & kWriting) != 0)
                return Ownership::OpenToOthers;
            break;
        default:
            break; // entries that deny, audit or label take no right away from us
        }
    }
    return Ownership::Own;
}

Ownership MakeOwnTrashFolder(HANDLE handle) {
    DWORD flags = 0;
    // Only a volume that answers and lacks the flag is accepted here; when the query fails, the
    // ownership check below decides.
    if (::GetVolumeInformationByHandleW(handle, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0) &&
        (flags & FILE_PERSISTENT_ACLS) == 0)
        return Ownership::Own;
    const Ownership ownership = OwnershipOf(handle);
    // Own needs no change, and a folder that is not ours is left as it is.
    if (ownership != Ownership::OpenToOthers)
        return ownership;
    // The handle was opened to look; the folder is opened again, as
    // itself, to change its access list.
    const WinHandle writable(::ReOpenFile(
        handle, READ_CONTROL | WRITE_DAC, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT));
    const OwnSecurity security;
    PACL list = nullptr;
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    // The tests run in order, each needing the one before. The list points into the descriptor
    // held by security, which must outlive SetSecurityInfo. The protected flag keeps entries of
    // the parent folder from being inherited back.
    if (!writable.Valid() || security.Descriptor() == nullptr ||
        !::GetSecurityDescriptorDacl(security.Descriptor(), &present, &list, &defaulted) ||
        ::SetSecurityInfo(writable.Get(), SE_FILE_OBJECT,
                          DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                          nullptr, list, nullptr) != ERROR_SUCCESS)
        return Ownership::OpenToOthers;
    return OwnershipOf(handle);
}

// Without the user's SID text the descriptor stays null, and Attributes() then gives null too.
OwnSecurity::OwnSecurity() {
    const std::string& user = Token().userText;
    if (user.empty())
        return;
    const std::wstring sid = Wide(user);
    // Owner, then a protected list: full control for the user, SYSTEM
    // and Administrators, for the folder, its sub-folders and its files.
    const std::wstring text =
        L"O:" + sid + L"D:P(A;OICI;FA;;;" + sid + L")(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1,
                                                                &descriptor_, nullptr))
        descriptor_ = nullptr;
    attributes_.nLength = sizeof attributes_;
    attributes_.lpSecurityDescriptor = descriptor_;
    attributes_.bInheritHandle = FALSE;
}

// The conversion allocates the descriptor with LocalAlloc; attributes_ only points to the same
// block and frees nothing.
OwnSecurity::~OwnSecurity() {
    if (descriptor_ != nullptr)
        ::LocalFree(descriptor_);
}

} // namespace mirvex::platform

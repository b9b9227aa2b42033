/*
 * Runs one modal system dialog per call: creates it, adjusts its options and file types to the
 * kind, sets its starting place, shows it and converts the chosen item's path. A failure to create
 * it, show it or read its result returns nothing, just as a cancel does, so a caller cannot tell
 * them apart. COM must already be initialised on the calling thread.
 */
#include "file_dialogs.h"

#include "wide_text.h"

#include <shobjidl.h>

#include <array>

namespace mirvex::win32ui {

namespace {

// Releases a COM interface at the end of its scope.
template <typename Interface> class ComHeld {
public:
    ComHeld() = default;
    // A copy would release the same reference twice.
    ComHeld(const ComHeld&) = delete;
    ComHeld& operator=(const ComHeld&) = delete;
    ~ComHeld() {
        if (held_ != nullptr)
            held_->Release();
    }
    Interface* operator->() const { return held_; }
    // For calls that store a new reference. An earlier one would be overwritten unreleased, so
    // this is used once per holder.
    Interface** Out() { return &held_; }
    explicit operator bool() const { return held_ != nullptr; }

private:
    Interface* held_ = nullptr;
};

void OpenAt(IFileDialog& dialog, const frontend::DialogStart& start) {
    ComHeld<IShellItem> folder;
    // A folder that cannot be resolved is passed over, and the dialog picks its own starting
    // place.
    if (!start.folder.empty() &&
        SUCCEEDED(SHCreateItemFromParsingName(platform::Wide(start.folder).c_str(), nullptr,
                                              IID_PPV_ARGS(folder.Out())))) {
        dialog.SetFolder(folder.operator->());
    }
    if (!start.name.empty())
        dialog.SetFileName(platform::Wide(start.name).c_str());
}

} // namespace

std::optional<std::string> ChooseWithDialog(HWND owner, frontend::PathDialog kind,
                                            const frontend::DialogStart& start) {
    const bool saving = kind == frontend::PathDialog::SaveLog;
    ComHeld<IFileDialog> dialog;
    if (FAILED(CoCreateInstance(saving ? CLSID_FileSaveDialog : CLSID_FileOpenDialog, nullptr,
                                CLSCTX_INPROC_SERVER, IID_PPV_ARGS(dialog.Out()))))
        return std::nullopt;
    FILEOPENDIALOGOPTIONS options = 0;
    // Read first, so that the dialog's default options survive except where they are changed
    // below.
    dialog->GetOptions(&options);
    options |= FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST | FOS_NOCHANGEDIR;
    switch (kind) {
    case frontend::PathDialog::Folder:
        options |= FOS_PICKFOLDERS;
        break;
    case frontend::PathDialog::File: {
        // Names without a dot (README, Makefile) are files too.
        options &= ~FOS_FILEMUSTEXIST;
        const COMDLG_FILTERSPEC all{L"所有文件(*.*)", L"*"};
        dialog->SetFileTypes(1, &all);
        break;
    }
    case frontend::PathDialog::SaveLog: {
        // The name decides the format (saved_log.h); replacing a file is the
        // user's choice made by naming it.
        options &= ~FOS_OVERWRITEPROMPT;
        const std::array<COMDLG_FILTERSPEC, 2> types{
            {{L"文本文件 (*.txt)", L"*.txt"}, {L"RTF 文档 (*.rtf)", L"*.rtf"}}};
        dialog->SetFileTypes(static_cast<UINT>(types.size()), types.data());
        // File type indexes count from 1.
        dialog->SetFileTypeIndex(1);
        // The selected type's extension for a name typed without one.
        dialog->SetDefaultExtension(L"txt");
        break;
    }
    }
    dialog->SetOptions(options);
    OpenAt(*dialog.operator->(), start);
    // Cancel comes back as a failure code, not as S_OK.
    if (dialog->Show(owner) != S_OK)
        return std::nullopt;
    ComHeld<IShellItem> chosen;
    if (FAILED(dialog->GetResult(chosen.Out())))
        return std::nullopt;
    wchar_t* path = nullptr;
    if (FAILED(chosen->GetDisplayName(SIGDN_FILESYSPATH, &path)) || path == nullptr)
        return std::nullopt;
    // Converted before the buffer goes: the shell allocates it and leaves freeing it to the
    // caller.
    std::string result = platform::Narrow(path);
    CoTaskMemFree(path);
    return result;
}

} // namespace mirvex::win32ui

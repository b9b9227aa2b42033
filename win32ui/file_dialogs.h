#pragma once

#include "dialog_start.h"
#include "window_view.h"

#include "windows_api.h"

#include <optional>
#include <string>

namespace mirvex::win32ui {

// The system's file dialogs (IFileDialog), owned by `owner` and opened at
// `start`: a folder to compare (FOS_PICKFOLDERS), a file to compare (it
// need not exist, but its folder must), and the file the log is saved to,
// of the types "文本文件 (*.txt)" and "RTF 文档 (*.rtf)" (a name typed
// without an extension takes the selected type's). The path chosen, or
// nothing on cancel.
std::optional<std::string> ChooseWithDialog(HWND owner, frontend::PathDialog dialog,
                                            const frontend::DialogStart& start);

} // namespace mirvex::win32ui

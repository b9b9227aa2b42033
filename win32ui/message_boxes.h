#pragma once

#include "windows_api.h"

#include <string>

namespace mirvex::win32ui {

// The program's title, the caption of its error box.
std::string ApplicationTitle();

// The warning box: text, caption and an OK button (Ctrl+C copies its text).
void WarningBox(HWND owner, const std::string& text, const std::string& caption);
// The program's error box, showing `text` as it is.
void ErrorBox(HWND owner, const std::string& text);
// The undo question, showing the run it would take: the buttons 撤销 and
// 取消, 取消 the default and Escape's. True for 撤销.
bool UndoQuestion(HWND owner, const std::string& description);
// A yes/no question with 否 the default (Enter and Escape answer no); true
// for 是.
bool YesNoQuestion(HWND owner, const std::string& text, const std::string& caption);

} // namespace mirvex::win32ui

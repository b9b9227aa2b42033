/*
 * Holds the settings column's controls as a constant table in design coordinates and computes
 * where they go when the window is larger or smaller than the design. PlaceForm turns the size
 * differences into a FormPlacement, and PlaceControl applies that to one table row, so it needs
 * the placement for the current size. Nothing is stored between calls and each rectangle is
 * derived from the design, so rounding does not build up over many resizes.
 */
#include "form.h"

#include <array>

namespace mirvex::win32ui {

namespace {

using K = ControlKind;
using F = Follows;

// The group boxes' own places, for the places of the items inside them.
constexpr FormRect kMethod{8, 96, 273, 65};
constexpr FormRect kSync{8, 240, 273, 89};
constexpr FormRect kScope{8, 336, 185, 81};

// Turns a place relative to a group box into the coordinates the other rows use: {8, 13, 263, 24}
// in kMethod becomes {16, 109, 263, 24}.
constexpr FormRect Inside(const FormRect& group, FormRect item) {
    return {group.x + item.x, group.y + item.y, item.width, item.height};
}

// In each set of radio buttons exactly one row has the first flag set, and only the set's first
// row has the second. Rows without an icon name leave that field at its default.
constexpr std::array kSettings{
    FormControl{kSettingsGroup, K::GroupBox, "文件夹分析及动作设置", kFormSettings, false, false,
                F::Widens},
    FormControl{
        kPath1Label, K::Label, "待分析的文件及文件夹1", {8, 17, 126, 13}, false, false, F::Nothing},
    FormControl{kPath1, K::PathBox, "", {8, 32, 177, 20}, false, false, F::Widens},
    FormControl{kBrowse1,
                K::PushButton,
                "打开文件夹",
                {192, 24, 89, 25},
                false,
                false,
                F::Moves,
                "IDI_FOLDER_OPEN"},
    FormControl{
        kPath2Label, K::Label, "待分析的文件及文件夹2", {8, 57, 126, 13}, false, false, F::Nothing},
    FormControl{kPath2, K::PathBox, "", {8, 72, 177, 20}, false, false, F::Widens},
    FormControl{kBrowse2,
                K::PushButton,
                "打开文件夹",
                {192, 64, 89, 25},
                false,
                false,
                F::Moves,
                "IDI_FOLDER_OPEN"},
    FormControl{kMethodGroup, K::GroupBox, "比较方法", kMethod, false, false, F::Nothing},
    FormControl{kByDate, K::RadioButton, "按文件日期比较", Inside(kMethod, {8, 13, 263, 24}), false,
                true, F::Nothing},
    FormControl{kBySize, K::RadioButton, "按文件大小比较", Inside(kMethod, {8, 37, 263, 24}), true,
                false, F::Nothing},
    FormControl{
        kSubfolders, K::CheckBox, "分析时包含子目录", {8, 168, 161, 17}, true, false, F::Nothing},
    FormControl{
        kAutoSync, K::CheckBox, "自动同步不同的文件", {8, 184, 137, 17}, true, false, F::Nothing},
    FormControl{kSyncGroup, K::GroupBox, "同步文件的方法", kSync, false, false, F::Nothing},
    FormControl{kOlderWins, K::RadioButton, "用较旧或者较少字节的文件替代其它文件",
                Inside(kSync, {8, 13, 263, 24}), false, true, F::Nothing},
    FormControl{kNewerWins, K::RadioButton, "用较新或者较多字节的文件替代其它文件",
                Inside(kSync, {8, 37, 263, 24}), true, false, F::Nothing},
    FormControl{kOnlyIntoPath2, K::RadioButton, "只用路径1中较新或较多字节的文件更新路径2",
                Inside(kSync, {8, 61, 263, 24}), false, false, F::Nothing},
    FormControl{
        kRun, K::PushButton, "执行操作", {206, 336, 75, 25}, false, false, F::Nothing, "IDI_RUN"},
    FormControl{
        kSave, K::PushButton, "保存记录", {206, 400, 75, 25}, false, false, F::Nothing, "IDI_SAVE"},
    FormControl{kScopeGroup, K::GroupBox, "操作选项", kScope, false, false, F::Nothing},
    FormControl{kFileScope, K::RadioButton, "比较并操作当前文件", Inside(kScope, {8, 13, 175, 32}),
                false, true, F::Nothing},
    FormControl{kFolderScope, K::RadioButton, "比较并操作当前文件夹",
                Inside(kScope, {8, 45, 175, 32}), true, false, F::Nothing},
    FormControl{
        kStop, K::PushButton, "停止操作", {206, 368, 75, 25}, false, false, F::Nothing, "IDI_STOP"},
    FormControl{kClear,
                K::PushButton,
                "清空记录",
                {206, 208, 75, 25},
                false,
                false,
                F::Nothing,
                "IDI_CLEAR"},
    FormControl{kAutoCreate,
                K::CheckBox,
                "自动创建文件夹2中不存在的目录",
                {8, 200, 193, 17},
                true,
                false,
                F::Nothing},
    FormControl{kTwoWay,
                K::CheckBox,
                "双向同步（自动更新所有的文件）",
                {8, 216, 193, 17},
                true,
                false,
                F::Nothing},
};

FormRect Adjusted(FormRect rect, int dx, int dy, int dw, int dh) {
    return {rect.x + dx, rect.y + dy, rect.width + dw, rect.height + dh};
}

} // namespace

std::span<const FormControl> SettingsControls() {
    return kSettings;
}

FormPlacement PlaceForm(int dw, int dh, int scrollBar) {
    FormPlacement placed;
    // Two fifths of extra width go to the paths, rounded down; a narrower window takes its whole
    // loss from the pane.
    placed.paths = dw > 0 ? dw * 2 / 5 : 0;
    placed.scrolls = dh < 0;
    // With dw 100, dh -50 and a scroll bar of 17, paths is 40, the column widens by 57, and the
    // pane moves right by 57 and widens by 43, so its right edge moves by exactly 100.
    const int bar = placed.scrolls ? scrollBar : 0;
    placed.column = Adjusted(kFormSettings, 0, 0, placed.paths + bar, dh);
    // Never shorter than the design: when the column loses height the settings keep theirs and are
    // taller than the column.
    placed.settings = Adjusted(kFormSettings, 0, 0, placed.paths, dh > 0 ? dh : 0);
    const int paneWidth = dw - placed.paths - bar;
    placed.paneGroup = Adjusted(kFormPaneGroup, placed.paths + bar, 0, paneWidth, dh);
    placed.pane = Adjusted(kFormPane, placed.paths + bar, 0, paneWidth, dh);
    return placed;
}

FormRect PlaceControl(const FormControl& control, const FormPlacement& placement) {
    // This box also follows the height, which `Follows` does not express, so its row's Widens is
    // not used here.
    if (control.id == kSettingsGroup)
        return placement.settings;
    switch (control.paths) {
    // With paths at 40, a path box from 8 to 185 ends at 225 and its button moves from 192 to 232,
    // so the gap stays 7.
    case Follows::Widens:
        return Adjusted(control.place, 0, 0, placement.paths, 0);
    case Follows::Moves:
        return Adjusted(control.place, placement.paths, 0, 0, 0);
    case Follows::Nothing:
        break;
    }
    return control.place;
}

} // namespace mirvex::win32ui

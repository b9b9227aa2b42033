#pragma once

// The main form as the designer drew it: every control of the settings
// column with its caption, its place in pixels (at 96 dots per inch) and
// what it stands for, in the order Tab visits them; the rules by which the
// form follows the window's size. Plain data and arithmetic: the window
// (main_window.h) creates and places the controls from it.

#include <span>

namespace mirvex::win32ui {

struct FormRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// Command and control identifiers (never IDOK or IDCANCEL, which the
// dialog manager sends for Enter and Escape).
enum ControlId : int {
    kSettingsGroup = 100,
    kPath1Label,
    kPath1,
    kBrowse1,
    kPath2Label,
    kPath2,
    kBrowse2,
    kMethodGroup,
    kByDate,
    kBySize,
    kSubfolders,
    kAutoSync,
    kSyncGroup,
    kOlderWins,
    kNewerWins,
    kOnlyIntoPath2,
    kRun,
    kSave,
    kScopeGroup,
    kFileScope,
    kFolderScope,
    kStop,
    kClear,
    kAutoCreate,
    kTwoWay,
    kPaneGroup,
    kPane,
    kTabs,
    kStatusBar,
    // The menu's commands.
    kMenuPreview = 200,
    kMenuUndo,
    kMenuKeepReplaced,
    kMenuExit,
    kMenuContent,
    kMenuWeb,
    kMenuAbout,
};

enum class ControlKind { Label, PathBox, PushButton, GroupBox, RadioButton, CheckBox };

// How a setting follows the extra width the path boxes take.
enum class Follows { Nothing, Widens, Moves };

struct FormControl {
    ControlId id;
    ControlKind kind;
    const char* caption;
    // In the settings column, whose top left corner is the page's.
    FormRect place;
    bool checked;
    // The first item of a radio group.
    bool startsGroup;
    Follows paths;
    // The name of the icon resource a button shows before its caption, or
    // null.
    const char* icon = nullptr;
};

// The settings column's controls, in the order Tab visits them (a label
// just before the box it names).
std::span<const FormControl> SettingsControls();

// The form's fixed sizes: the client area below the menu bar, the page of
// the tab control, the results group and the pane inside it.
inline constexpr int kFormClientWidth = 862;
inline constexpr int kFormClientHeight = 478;
inline constexpr int kFormStatusHeight = 19;
inline constexpr FormRect kFormSettings{0, 0, 289, 433};
inline constexpr FormRect kFormPaneGroup{296, 0, 553, 433};
inline constexpr FormRect kFormPane{298, 14, 549, 417};
// The smallest client area: with the menu bar, a title bar, borders and a
// task bar it fits a 1024 x 768 screen at scale factor 1.5.
inline constexpr int kMinimumClientWidth = 640;
inline constexpr int kMinimumClientHeight = 400;

// Where the form's parts stand on a page `dw` wider than the form's client
// area and `dh` taller than the form's page (either may be negative). At
// the form's size every control stays where the form put it. The extra
// width goes two parts in five to the path boxes (their browse buttons
// moving with them) and the rest to the results pane, and the extra height
// to the pane; below the form's width the pane alone narrows; below its
// height the settings column scrolls, with a scroll bar `scrollBar` wide
// between it and the pane, which narrows to make room for it.
struct FormPlacement {
    int paths = 0;        // the path boxes' extra width
    bool scrolls = false; // the settings column shows its scroll bar
    FormRect column;      // the settings column's window on the page
    FormRect settings;    // the settings group inside the column
    FormRect paneGroup;   // on the page
    FormRect pane;        // on the page
};
FormPlacement PlaceForm(int dw, int dh, int scrollBar);

// A settings control's place inside the column for that placement.
FormRect PlaceControl(const FormControl& control, const FormPlacement& placement);

} // namespace mirvex::win32ui

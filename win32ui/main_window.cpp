/*
 * Builds the main window from the form's table of controls, fits it to the window's size and
 * screen resolution, and connects it to the controller. Messages pass from Dispatch through the
 * dialog manager to MainProcedure and Receive; the containers hand their controls' commands up to
 * it, and Command turns them into controller calls. In return the controller reads and changes the
 * controls, opens boxes and sets the timer through the methods in the second half. Layout must
 * have computed placement_ before the column is scrolled or its controls placed, and dpi_ and
 * font_ must be current before Layout measures anything.
 */
#include "main_window.h"

#include "about_box.h"
#include "error_text.h"
#include "file_dialogs.h"
#include "file_system.h"
#include "form_font.h"
#include "message_boxes.h"
#include "path_parts.h"
#include "regional_settings.h"
#include "wide_text.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <array>
#include <exception>
#include <vector>

namespace mirvex::win32ui {

namespace {

constexpr wchar_t kMainClass[] = L"MirvexMainWindow";
constexpr wchar_t kContainerClass[] = L"MirvexFormContainer";
// The main window's own timer: ShowCountsLater starts it, CancelCountsLater stops it, and WM_TIMER
// stops it on its first tick.
constexpr UINT_PTR kCountsTimer = 1;
// The room above and below a setting that scrolls into view: the label or
// group caption above it says what it is.
constexpr int kScrollRoom = 32;

// The form's fixed page height, below which the settings column scrolls.
constexpr int kFormPageHeight = kFormSettings.height;

// Registers both classes on the first call; the static keeps later windows from registering them
// again. The classes start with DefWindowProcW, so messages that arrive during creation need no
// MainWindow object; the real procedures are put in once the object can answer.
void RegisterClasses() {
    static const bool registered = [] {
        WNDCLASSEXW main{};
        main.cbSize = sizeof main;
        main.lpfnWndProc = DefWindowProcW;
        main.hInstance = GetModuleHandleW(nullptr);
        main.hIcon = LoadIconW(main.hInstance, L"IDI_ICON1");
        main.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        // A class background given as a system colour is the colour's index plus one, so that
        // index 0 differs from no brush.
        main.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_3DFACE + 1);
        main.lpszClassName = kMainClass;
        RegisterClassExW(&main);
        WNDCLASSEXW container = main;
        container.hIcon = nullptr;
        container.lpszClassName = kContainerClass;
        RegisterClassExW(&container);
        return true;
    }();
    (void)registered;
}

// Creates the child at zero size, since Layout and PlaceColumnControls give it its place later.
// For a child window the menu argument carries the control's identifier, which comes back in
// WM_COMMAND.
HWND CreateChild(HWND parent, const wchar_t* type, const std::string& text, DWORD style,
                 DWORD exStyle, int id) {
    return CreateWindowExW(exStyle, type, platform::Wide(text).c_str(),
                           WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           GetModuleHandleW(nullptr), nullptr);
}

// WS_GROUP marks where a group begins, and the arrow keys move within one group. Path boxes, push
// buttons and check boxes each begin their own, so the arrows in a radio group stop before such a
// neighbour; of the radio items, only the one with startsGroup begins a group.
HWND CreateControl(HWND parent, const FormControl& control) {
    switch (control.kind) {
    case ControlKind::Label:
        return CreateChild(parent, L"STATIC", control.caption, SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0,
                           control.id);
    case ControlKind::PathBox:
        return CreateChild(parent, L"EDIT", control.caption, ES_AUTOHSCROLL | WS_TABSTOP | WS_GROUP,
                           WS_EX_CLIENTEDGE, control.id);
    case ControlKind::PushButton:
        return CreateChild(parent, L"BUTTON", control.caption,
                           BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 0, control.id);
    case ControlKind::GroupBox:
        return CreateChild(parent, L"BUTTON", control.caption, BS_GROUPBOX, 0, control.id);
    case ControlKind::RadioButton:
        // Tab lands on the checked item of a group (KeepTabOnCheckedItem).
        return CreateChild(parent, L"BUTTON", control.caption,
                           BS_AUTORADIOBUTTON | (control.startsGroup ? WS_GROUP : 0) |
                               (control.checked ? WS_TABSTOP : 0),
                           0, control.id);
    case ControlKind::CheckBox:
        return CreateChild(parent, L"BUTTON", control.caption,
                           BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, 0, control.id);
    }
    return nullptr;
}

// The radio items of each group, in the form's order.
constexpr std::array kScopeItems{kFileScope, kFolderScope};
constexpr std::array kMethodItems{kByDate, kBySize};
constexpr std::array kSyncItems{kOlderWins, kNewerWins, kOnlyIntoPath2};

// The order of the items is part of the contract with the controller: CheckedItem reports a
// position in this list, so kBySize checked gives 1 for Method.
std::span<const ControlId> GroupItems(frontend::RadioGroup group) {
    switch (group) {
    case frontend::RadioGroup::Scope:
        return kScopeItems;
    case frontend::RadioGroup::Method:
        return kMethodItems;
    case frontend::RadioGroup::Sync:
        return kSyncItems;
    }
    return {};
}

// KeepReplaced has no control on the form: it leaves the switch and gets the menu command's
// identifier, which IsTicked recognises and reads from the menu instead of from a window.
ControlId TickBox(frontend::CheckBox box) {
    switch (box) {
    case frontend::CheckBox::TwoWay:
        return kTwoWay;
    case frontend::CheckBox::IncludeSubfolders:
        return kSubfolders;
    case frontend::CheckBox::AutoCreateFolders:
        return kAutoCreate;
    case frontend::CheckBox::AutoSync:
        return kAutoSync;
    case frontend::CheckBox::KeepReplaced:
        break;
    }
    return kMenuKeepReplaced;
}

// The class name is checked as well as the style, because the same low style bits mean other
// things in an edit box or a label. Radio buttons, check boxes and group boxes share the class and
// are told apart by BS_TYPEMASK. Both push styles count, since the dialog manager turns one into
// the other as the default button changes.
bool IsPushButton(HWND control) {
    wchar_t type[16] = {};
    GetClassNameW(control, type, 16);
    const LONG_PTR style = GetWindowLongPtrW(control, GWL_STYLE) & BS_TYPEMASK;
    return _wcsicmp(type, L"Button") == 0 && (style == BS_PUSHBUTTON || style == BS_DEFPUSHBUTTON);
}

// Measures with the font selected into `dc`, so the caller must select the form's font first.
int TextWidth(HDC dc, const std::string& text) {
    const std::wstring wide = platform::Wide(text);
    SIZE extent{};
    GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &extent);
    return extent.cx;
}

// The inverse of Scaled, to 96 dots per inch. At 96 dots per inch or more, rounding does not lose
// a form length: 862 becomes 1293 at 144 and comes back as 862.
int Unscaled(int pixels, UINT dpi) {
    return MulDiv(pixels, USER_DEFAULT_SCREEN_DPI, static_cast<int>(dpi));
}

bool OpenWithShell(const std::wstring& target) {
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecuteW reports success as a value above 32; the smaller values are error codes.
    return result > 32;
}

} // namespace

// When the window cannot be created, window_ stays null and nothing further is built. Otherwise
// the object's address is stored before MainProcedure is installed, because that procedure finds
// the object through it.
MainWindow::MainWindow(bool quitOnDestroy, WindowSeams seams)
    : quitOnDestroy_(quitOnDestroy), seams_(std::move(seams)), controller_(*this) {
    controller_.SetWebPage(MIRVEX_WEB_PAGE);
    RegisterClasses();
    window_ = CreateWindowExW(0, kMainClass, L"文件和文件夹同步工具",
                              WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    if (window_ == nullptr)
        return;
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(MainProcedure));
    // Everything scaled by S, as well as the font and the icons, depends on this, so it is read
    // before the form is built.
    dpi_ = GetDpiForWindow(window_);
    SetMenu(window_, CreateMainMenu());
    CreateForm();
    ApplyFont();
    // At the form's size, or smaller where the screen's work area is
    // smaller, in the middle of it.
    const SIZE client = FormClientSize();
    RECT frame{0, 0, client.cx, client.cy};
    // Grows the client area to the whole frame, with one line of menu bar. The left and top edges
    // become negative, so the width and height below are differences of edges.
    AdjustWindowRectExForDpi(&frame, WS_OVERLAPPEDWINDOW, TRUE, 0, dpi_);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& work = monitor.rcWork;
    // Never larger than the work area, so the centring offset cannot be negative: a frame 878 wide
    // on a work area 1920 wide starts 521 from its left edge, and one cut to the work area starts
    // at 0.
    const int width = std::min<int>(frame.right - frame.left, work.right - work.left);
    const int height = std::min<int>(frame.bottom - frame.top, work.bottom - work.top);
    SetWindowPos(window_, nullptr, work.left + (work.right - work.left - width) / 2,
                 work.top + (work.bottom - work.top - height) / 2, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    // SetWindowPos sends WM_SIZE only when the size changes; this call lays the form out even when
    // it did not.
    Layout();
}

// window_ is already null if the user closed the window, as WM_DESTROY clears it.
MainWindow::~MainWindow() {
    if (window_ != nullptr) {
        // With the pointer cleared, MainProcedure falls back to DefWindowProcW, so the messages of
        // destruction no longer reach this object and no quit message is posted from here.
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
    // The controls draw with this font and these icons without owning them, so both outlive the
    // window.
    if (font_ != nullptr)
        DeleteObject(font_);
    for (HICON icon : icons_)
        DestroyIcon(icon);
}

// fileMenu_ is kept because its items are greyed and ticked later. The tick on kMenuKeepReplaced
// is itself the setting, read by IsTicked, and it starts set. Once the bar is attached to the
// window, the system destroys it and its submenus with the window.
HMENU MainWindow::CreateMainMenu() {
    fileMenu_ = CreatePopupMenu();
    AppendMenuW(fileMenu_, MF_STRING, kMenuPreview, L"预览(&P)");
    AppendMenuW(fileMenu_, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(fileMenu_, MF_STRING, kMenuUndo, L"撤销上次同步(&U)");
    AppendMenuW(fileMenu_, MF_STRING | MF_CHECKED, kMenuKeepReplaced, L"替换的文件移到回收站(&T)");
    AppendMenuW(fileMenu_, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(fileMenu_, MF_STRING, kMenuExit, L"退出本软件(&Exit)");
    HMENU help = CreatePopupMenu();
    AppendMenuW(help, MF_STRING, kMenuContent, L"帮助主题(&Content)");
    // No address, no command.
    if (!controller_.WebPage().empty())
        AppendMenuW(help, MF_STRING, kMenuWeb, L"访问本软件网站(&Web)");
    AppendMenuW(help, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(help, MF_STRING, kMenuAbout, L"关于本软件(&About)");
    HMENU bar = CreateMenu();
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(fileMenu_), L"文件(&Files)");
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(help), L"帮助(&Help)");
    return bar;
}

void MainWindow::CreateForm() {
    tabs_ = CreateChild(window_, WC_TABCONTROLW, "", WS_CLIPSIBLINGS, 0, kTabs);
    TCITEMW tab{};
    tab.mask = TCIF_TEXT;
    tab.pszText = const_cast<wchar_t*>(L"文件及文件夹同步");
    SendMessageW(tabs_, TCM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&tab));
    // The page lies over the tab control's display area; the settings
    // column, which scrolls on a short page, and the results group on it.
    page_ = CreateWindowExW(WS_EX_CONTROLPARENT, kContainerClass, L"", WS_CHILD | WS_VISIBLE, 0, 0,
                            0, 0, window_, nullptr, GetModuleHandleW(nullptr), nullptr);
    // A new child goes below its earlier siblings, so the page has to be raised above the tab
    // control. WS_CLIPSIBLINGS on the tab control keeps it from painting over the page.
    SetWindowPos(page_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // WS_EX_CONTROLPARENT on the page and the column lets the dialog manager descend into them;
    // without it Tab would not reach the controls inside.
    column_ = CreateWindowExW(WS_EX_CONTROLPARENT, kContainerClass, L"", WS_CHILD | WS_VISIBLE, 0,
                              0, 0, 0, page_, nullptr, GetModuleHandleW(nullptr), nullptr);
    // Tab follows the order of creation, so the table's order is the order of Tab.
    for (const FormControl& control : SettingsControls()) {
        HWND created = CreateControl(column_, control);
        controls_[control.id] = created;
        if (control.checked)
            SendMessageW(created, BM_SETCHECK, BST_CHECKED, 0);
    }
    // The pane lies over the group's frame, but for its caption: created
    // first, it is drawn above it.
    pane_ = std::make_unique<LogPane>(page_, kPane);
    paneGroup_ = CreateChild(page_, L"BUTTON", "文件夹分析及动作结果记录",
                             BS_GROUPBOX | WS_CLIPSIBLINGS, 0, kPaneGroup);
    // Entered beside the settings so that ApplyFont's loop over controls_ reaches the pane too.
    controls_[kPane] = pane_->Control();
    status_ = std::make_unique<StatusBar>(window_, kStatusBar);
    // Done last, so that notices the controls send while they are being created end in
    // DefWindowProcW instead of reaching Command with the form half built.
    for (HWND container : {page_, column_})
        SetWindowLongPtrW(container, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ContainerProcedure));
}

// Runs at creation and again whenever dpi_ changes. New icons and a new font are handed to the
// controls before the old ones are destroyed, since a control goes on drawing with the handle it
// was last given.
void MainWindow::ApplyFont() {
    // The buttons' pictures, 16 pixels at 96 dots per inch (where the
    // program carries them).
    std::vector<HICON> previousIcons = std::move(icons_);
    // A vector that was moved from is valid but its contents are unspecified, so it is emptied
    // explicitly.
    icons_.clear();
    for (const FormControl& control : SettingsControls()) {
        if (control.icon == nullptr)
            continue;
        auto* icon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr),
                                                   platform::Wide(control.icon).c_str(), IMAGE_ICON,
                                                   S(16), S(16), 0));
        if (icon != nullptr)
            icons_.push_back(icon);
        // Sent even when loading failed: a null icon takes the button's old picture away, which is
        // about to be destroyed.
        SendMessageW(Control(control.id), BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
    }
    for (HICON icon : previousIcons)
        DestroyIcon(icon);
    HFONT previous = font_;
    font_ = MakeFormFont(dpi_);
    auto apply = [this](HWND control) {
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
    };
    for (const auto& [id, control] : controls_)
        apply(control);
    for (HWND control : {tabs_, paneGroup_, status_->Control()})
        apply(control);
    if (previous != nullptr)
        DeleteObject(previous);
}

// Looks up without inserting: an identifier that CreateForm entered no window for gives null.
HWND MainWindow::Control(ControlId id) const {
    const auto found = controls_.find(id);
    return found == controls_.end() ? nullptr : found->second;
}

int MainWindow::S(int pixels) const {
    return Scaled(pixels, dpi_);
}

// The size in screen pixels at which the page gets its full height, so that the settings column
// need not scroll.
SIZE MainWindow::FormClientSize() {
    // The tab control around a page of the form's height, and the status
    // bar below it.
    RECT tabs{0, 0, S(kFormClientWidth), S(kFormPageHeight)};
    // TRUE turns a page's rectangle into that of the tab control around it; Layout goes the other
    // way with FALSE.
    SendMessageW(tabs_, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&tabs));
    // At 96 dots per inch the tab control gets at least 478 - 19 = 459 pixels. That leaves 26
    // around the 433 of the page; where tabs and borders need more, the larger height wins and the
    // page is not cut.
    const int height = std::max(S(kFormClientHeight - kFormStatusHeight),
                                static_cast<int>(tabs.bottom - tabs.top));
    return {S(kFormClientWidth), height + status_->Height()};
}

// Works from the outside in: the status bar first, because its height is taken off the tab
// control's, then the tab control, the page inside it, and at last the parts on the page.
// PlaceForm works at 96 dots per inch, so lengths are unscaled on the way in and scaled again on
// the way out.
void MainWindow::Layout() {
    RECT client{};
    GetClientRect(window_, &client);
    status_->Place(dpi_);
    const int tabsHeight = std::max(0, static_cast<int>(client.bottom) - status_->Height());
    SetWindowPos(tabs_, nullptr, 0, 0, client.right, tabsHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    RECT page{0, 0, client.right, tabsHeight};
    SendMessageW(tabs_, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&page));
    // Without SWP_NOZORDER, so the page is put above the tab control again at each layout.
    SetWindowPos(page_, HWND_TOP, page.left, page.top, page.right - page.left,
                 page.bottom - page.top, SWP_NOACTIVATE);

    // The width is compared over the whole client area and the height over the page alone, as
    // PlaceForm expects. At 144 dots per inch a client 1443 wide is 962 on the form, so dw is 100.
    const int dw = Unscaled(client.right, dpi_) - kFormClientWidth;
    const int dh = Unscaled(page.bottom - page.top, dpi_) - kFormPageHeight;
    const int bar = Unscaled(GetSystemMetricsForDpi(SM_CXVSCROLL, dpi_), dpi_);
    placement_ = PlaceForm(dw, dh, bar);
    // Both edges are scaled and then subtracted, so that parts sharing an edge on the form still
    // meet after rounding. At 120 dots per inch a part at 2 with width 3 runs from 3 to 6, and its
    // neighbour at 5 begins at 6; scaling the width by itself would give 4 and overlap by one.
    auto place = [this](HWND control, const FormRect& rect, int dy) {
        SetWindowPos(control, nullptr, S(rect.x), S(rect.y) + dy,
                     S(rect.x + rect.width) - S(rect.x), S(rect.y + rect.height) - S(rect.y),
                     SWP_NOZORDER | SWP_NOACTIVATE);
    };
    place(column_, placement_.column, 0);
    place(paneGroup_, placement_.paneGroup, 0);
    // The pane starts below the group's caption, whose line may be taller
    // in the font there is than in the form's.
    FormRect pane = placement_.pane;
    const int caption = Unscaled(LineHeight(), dpi_);
    const int below = std::max(0, caption + 2 - (pane.y - placement_.paneGroup.y));
    pane.y += below;
    pane.height -= below;
    place(pane_->Control(), pane, 0);
    InvalidateRect(pane_->Control(), nullptr, TRUE);

    // The column's scroll bar, over the whole settings group.
    SCROLLINFO scroll{};
    scroll.cbSize = sizeof scroll;
    scroll.fMask = SIF_RANGE | SIF_PAGE;
    // The maximum is inclusive and the thumb stops at nMax - nPage + 1. For a page of 433 and a
    // column of 300 that is 432 - 300 + 1 = 133, the same as `furthest` below.
    scroll.nMax = S(kFormPageHeight) - 1;
    scroll.nPage = static_cast<UINT>(std::max(0, S(placement_.column.height)));
    ShowScrollBar(column_, SB_VERT, placement_.scrolls);
    SetScrollInfo(column_, SB_VERT, &scroll, placement_.scrolls);
    const int furthest = placement_.scrolls ? S(kFormPageHeight) - S(placement_.column.height) : 0;
    // A window that grew may leave the old position beyond the new end; a column that does not
    // scroll goes back to 0.
    columnScroll_ = std::clamp(columnScroll_, 0, std::max(0, furthest));
    // Called even when the position is unchanged, since this is also what places the controls
    // inside the column.
    ScrollColumnTo(columnScroll_);
}

// The height in screen pixels. A DC from GetDC starts with the system font, so font_ is selected
// for the measurement; the former object goes back before the release, because a font still
// selected into a DC must not be deleted.
int MainWindow::LineHeight() const {
    TEXTMETRICW metrics{};
    HDC dc = GetDC(window_);
    HGDIOBJ before = SelectObject(dc, font_);
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, before);
    ReleaseDC(window_, dc);
    return metrics.tmHeight;
}

// Places the settings from placement_ and columnScroll_. Layout and scrolling both end here, so a
// control's place is computed in one spot.
void MainWindow::PlaceColumnControls() {
    TEXTMETRICW metrics{};
    HDC dc = GetDC(window_);
    HGDIOBJ before = SelectObject(dc, font_);
    GetTextMetricsW(dc, &metrics);
    // The moves are collected and carried out together, so the column does not show its controls
    // shifting one after another.
    HDWP moves = BeginDeferWindowPos(static_cast<int>(SettingsControls().size()));
    for (const FormControl& control : SettingsControls()) {
        const FormRect rect = PlaceControl(control, placement_);
        int width = S(rect.x + rect.width) - S(rect.x);
        int height = S(rect.y + rect.height) - S(rect.y);
        // A label is wide and tall enough for its whole text in the font
        // there is (nothing stands to its right).
        if (control.kind == ControlKind::Label) {
            height = std::max<int>(height, metrics.tmHeight);
            width = std::max(width, TextWidth(dc, control.caption));
        }
        // Each call may return a different handle, which the next call must use. The scroll
        // position is subtracted after scaling because columnScroll_ is already in screen pixels.
        moves =
            DeferWindowPos(moves, Control(control.id), nullptr, S(rect.x),
                           S(rect.y) - columnScroll_, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    EndDeferWindowPos(moves);
    SelectObject(dc, before);
    ReleaseDC(window_, dc);
    InvalidateRect(column_, nullptr, TRUE);
}

// Takes the position as given: callers clamp it to the range first.
void MainWindow::ScrollColumnTo(int position) {
    columnScroll_ = position;
    SCROLLINFO scroll{};
    scroll.cbSize = sizeof scroll;
    scroll.fMask = SIF_POS;
    scroll.nPos = position;
    if (placement_.scrolls)
        SetScrollInfo(column_, SB_VERT, &scroll, TRUE);
    PlaceColumnControls();
}

// `request` is one of the scroll bar's SB_ codes; the mouse wheel comes here as a line up or down.
// A step past either end is clamped: one line up from 10 at 96 dots per inch would be -6 and
// becomes 0.
void MainWindow::ScrollColumn(int request) {
    if (!placement_.scrolls)
        return;
    const int furthest = S(kFormPageHeight) - S(placement_.column.height);
    const int line = S(16), pageStep = S(placement_.column.height);
    SCROLLINFO scroll{};
    scroll.cbSize = sizeof scroll;
    // The thumb's position is asked for here because WM_VSCROLL itself carries only 16 bits of it.
    scroll.fMask = SIF_TRACKPOS;
    GetScrollInfo(column_, SB_VERT, &scroll);
    int position = columnScroll_;
    switch (request) {
    case SB_LINEUP:
        position -= line;
        break;
    case SB_LINEDOWN:
        position += line;
        break;
    case SB_PAGEUP:
        position -= pageStep;
        break;
    case SB_PAGEDOWN:
        position += pageStep;
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        position = scroll.nTrackPos;
        break;
    case SB_TOP:
        position = 0;
        break;
    case SB_BOTTOM:
        position = furthest;
        break;
    // SB_ENDSCROLL, sent when the user lets go of the bar, lands here and moves nothing.
    default:
        return;
    }
    ScrollColumnTo(std::clamp(position, 0, std::max(0, furthest)));
}

// Scrolls no further than needed to show the control with kScrollRoom above or below it. If both
// sides lack room, the upper one wins, because the caption stands there.
void MainWindow::ScrollIntoView(HWND control) {
    if (!placement_.scrolls)
        return;
    RECT place{};
    GetWindowRect(control, &place);
    // A RECT is mapped as its two corner points, from the screen to the column.
    MapWindowPoints(nullptr, column_, reinterpret_cast<POINT*>(&place), 2);
    const int height = S(placement_.column.height);
    // The mapped place is already shifted by the scrolling; adding columnScroll_ gives the place
    // on the unscrolled page, which is what positions are measured in. At 96 dots per inch, with a
    // column 300 high at position 0, a control from 290 to 311 needs 311 + 32 - 300 = 43.
    const int top = place.top + columnScroll_, bottom = place.bottom + columnScroll_;
    const int furthest = S(kFormPageHeight) - height;
    int position = columnScroll_;
    if (top - S(kScrollRoom) < position)
        position = top - S(kScrollRoom);
    else if (bottom + S(kScrollRoom) > position + height)
        position = bottom + S(kScrollRoom) - height;
    position = std::clamp(position, 0, std::max(0, furthest));
    if (position != columnScroll_)
        ScrollColumnTo(position);
}

// Called after each dispatched message, so it finds a focus change however it came about.
// Comparing with focused_ matters: without it, a column the user scrolled away from the focused
// control would jump back at the next message.
void MainWindow::FocusChanged() {
    HWND now = GetFocus();
    if (now == focused_)
        return;
    focused_ = now;
    // Focus in the pane, on a button of another window or nowhere leaves the column as it is.
    if (now != nullptr && IsChild(column_, now))
        ScrollIntoView(now);
}

void MainWindow::Show(int how) {
    ShowWindow(window_, how);
    // Text typed at once goes into the first path box.
    SetFocus(Control(kPath1));
    UpdateWindow(window_);
}

// IsDialogMessageW gives this ordinary window the keys of a dialog: Tab, the arrows and Enter.
// What it does not take goes the usual way. Both message loops, the outer one and the one in
// HandlePendingInput, dispatch through here.
void MainWindow::Dispatch(MSG& message) {
    if (window_ == nullptr || !IsDialogMessageW(window_, &message)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // Handling the message may have destroyed the window, so window_ is tested again.
    if (window_ != nullptr)
        FocusChanged();
}

// GetMessageW returns 0 for WM_QUIT and -1 for an error, and the loop ends on both. After WM_QUIT,
// wParam holds the code given to PostQuitMessage.
int MainWindow::RunMessageLoop() {
    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
        Dispatch(message);
    return static_cast<int>(message.wParam);
}

LRESULT CALLBACK MainWindow::MainProcedure(HWND window, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
    auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // The pointer is null once the destructor has cleared it; the system then handles the message
    // alone.
    if (self == nullptr)
        return DefWindowProcW(window, message, wParam, lParam);
    // No error may cross the system's frames: it is shown, as the program's
    // error box shows any other.
    try {
        return self->Receive(message, wParam, lParam);
    } catch (const std::exception& error) {
        self->ShowStandardError(error.what());
    } catch (...) {
        self->ShowStandardError(std::string());
    }
    return 0;
}

LRESULT CALLBACK MainWindow::ContainerProcedure(HWND window, UINT message, WPARAM wParam,
                                                LPARAM lParam) {
    // The page and the column share this procedure and lie at different depths, so the main window
    // is found as the root of both.
    HWND main = GetAncestor(window, GA_ROOT);
    switch (message) {
    // The controls' commands and notices go to the main window.
    case WM_COMMAND:
    case WM_NOTIFY:
        return SendMessageW(main, message, wParam, lParam);
    case WM_VSCROLL:
    case WM_MOUSEWHEEL:
        if (auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(main, GWLP_USERDATA));
            self != nullptr && window == self->column_) {
            // The wheel counts by its direction alone: each message moves one line, however far
            // the wheel turned.
            if (message == WM_VSCROLL)
                self->ScrollColumn(LOWORD(wParam));
            else
                self->ScrollColumn(GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? SB_LINEUP : SB_LINEDOWN);
            return 0;
        }
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// A case that returns 0 has dealt with the message fully; one that breaks lets DefWindowProcW do
// its part as well.
LRESULT MainWindow::Receive(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        Command(LOWORD(wParam), HIWORD(wParam));
        return 0;
    // The dialog manager asks this when Enter is pressed. A real dialog would answer by itself;
    // this window has to.
    case DM_GETDEFID:
        return DefaultButton();
    case WM_SIZE:
        Layout();
        return 0;
    case WM_GETMINMAXINFO: {
        RECT frame{0, 0, S(kMinimumClientWidth), S(kMinimumClientHeight)};
        AdjustWindowRectExForDpi(&frame, WS_OVERLAPPEDWINDOW, TRUE, 0, dpi_);
        auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
        // The limit applies to the window's outer size, hence the frame computed around the
        // smallest client area.
        limits->ptMinTrackSize = {frame.right - frame.left, frame.bottom - frame.top};
        return 0;
    }
    case WM_DPICHANGED: {
        // The new resolution comes first, since the font, the icons and the layout are all scaled
        // by it. The window then takes the rectangle the system proposes for that resolution.
        dpi_ = HIWORD(wParam);
        ApplyFont();
        const auto* suggested = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(window_, nullptr, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        Layout();
        return 0;
    }
    case WM_ACTIVATE:
        // The focus comes back where it was when the window is active again.
        if (LOWORD(wParam) == WA_INACTIVE) {
            focusBeforeDeactivation_ = GetFocus();
        } else if (focusBeforeDeactivation_ != nullptr && IsWindow(focusBeforeDeactivation_)) {
            SetFocus(focusBeforeDeactivation_);
            // Returns without DefWindowProcW, which would put the focus on the main window itself.
            return 0;
        }
        break;
    case WM_TIMER:
        if (wParam == kCountsTimer) {
            // A window timer repeats until it is killed. Killing it before the call also leaves a
            // timer that the controller may start meanwhile untouched.
            KillTimer(window_, kCountsTimer);
            controller_.ShowDueCounts();
            return 0;
        }
        break;
    case WM_SETTINGCHANGE:
        // The system names the changed section in lParam, "intl" for the regional settings; it may
        // also be null, which is tested first.
        if (lParam != 0 && wcscmp(reinterpret_cast<const wchar_t*>(lParam), L"intl") == 0)
            controller_.RegionalSettingsChanged();
        break;
    case WM_CLOSE:
        // The controller may refuse, and the window then stays open. Returning 0 in both cases
        // keeps the default handling from destroying it regardless.
        if (controller_.CloseRequested())
            DestroyWindow(window_);
        return 0;
    case WM_DESTROY:
        // From here on null means that the window is gone; Dispatch, Command, CloseWindow and the
        // destructor test for it.
        window_ = nullptr;
        if (quitOnDestroy_)
            PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

LRESULT MainWindow::DefaultButton() {
    // Enter presses the button that has the focus; elsewhere it does
    // nothing.
    HWND focus = GetFocus();
    if (focus != nullptr && IsChild(window_, focus) && IsPushButton(focus))
        return MAKELRESULT(GetDlgCtrlID(focus), DC_HASDEFID);
    // Without DC_HASDEFID the dialog manager sends IDOK instead, which Command matches with no
    // case and no radio group, so nothing happens.
    return 0;
}

// Receives the controls' notices and the menu's choices alike. A menu choice has notification 0,
// the same value as BN_CLICKED.
void MainWindow::Command(int id, int notification) {
    using frontend::PathBox;
    switch (id) {
    case kRun:
        controller_.RunClicked();
        break;
    case kStop:
        controller_.StopClicked();
        break;
    case kClear:
        controller_.ClearClicked();
        break;
    case kSave:
        controller_.SaveClicked();
        break;
    case kBrowse1:
        controller_.BrowseClicked(PathBox::Path1);
        break;
    case kBrowse2:
        controller_.BrowseClicked(PathBox::Path2);
        break;
    case kMenuPreview:
        controller_.PreviewClicked();
        break;
    case kMenuUndo:
        controller_.UndoClicked();
        break;
    case kMenuKeepReplaced: {
        // The tick in the menu holds the setting, so switching it means reading the mark and
        // writing the opposite.
        const bool kept = GetMenuState(fileMenu_, kMenuKeepReplaced, MF_BYCOMMAND) & MF_CHECKED;
        CheckMenuItem(fileMenu_, kMenuKeepReplaced,
                      MF_BYCOMMAND | (kept ? MF_UNCHECKED : MF_CHECKED));
        break;
    }
    case kMenuExit:
        // Sent as WM_CLOSE so that the controller is asked, as with the title bar's button. If the
        // window is destroyed during this call, window_ is null on return and the flush at the end
        // is skipped.
        SendMessageW(window_, WM_CLOSE, 0, 0);
        break;
    case kMenuContent:
        controller_.HelpClicked();
        break;
    case kMenuWeb:
        controller_.WebClicked();
        break;
    case kMenuAbout:
        ShowAboutBox();
        break;
    default:
        if (notification == BN_CLICKED)
            KeepTabOnCheckedItem(static_cast<ControlId>(id));
        break;
    }
    // What the command wrote shows now.
    if (window_ != nullptr && pane_ != nullptr)
        pane_->Flush();
}

// Moves WS_TABSTOP to the checked item of the clicked one's group, so that Tab enters the group
// there. An automatic radio button has updated the whole group before it reports the click, so the
// checks read here are the new ones: after a click on kFolderScope, that item gains the stop and
// kFileScope loses it. An identifier outside the groups changes nothing.
void MainWindow::KeepTabOnCheckedItem(ControlId clicked) {
    for (const auto group :
         {frontend::RadioGroup::Scope, frontend::RadioGroup::Method, frontend::RadioGroup::Sync}) {
        const std::span<const ControlId> items = GroupItems(group);
        if (std::find(items.begin(), items.end(), clicked) == items.end())
            continue;
        for (const ControlId item : items) {
            HWND control = Control(item);
            const LONG_PTR style = GetWindowLongPtrW(control, GWL_STYLE);
            const bool checked = SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
            SetWindowLongPtrW(control, GWL_STYLE,
                              checked ? style | WS_TABSTOP : style & ~LONG_PTR{WS_TABSTOP});
        }
    }
}

std::string MainWindow::PathText(frontend::PathBox box) {
    HWND control = Control(box == frontend::PathBox::Path1 ? kPath1 : kPath2);
    // One character more for the terminating null; the text is then cut to the count actually
    // copied, which leaves it out. An empty box gives an empty string.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return platform::Narrow(text);
}

void MainWindow::SetPathText(frontend::PathBox box, const std::string& path) {
    SetWindowTextW(Control(box == frontend::PathBox::Path1 ? kPath1 : kPath2),
                   platform::Wide(path).c_str());
}

int MainWindow::CheckedItem(frontend::RadioGroup group) {
    const std::span<const ControlId> items = GroupItems(group);
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (SendMessageW(Control(items[i]), BM_GETCHECK, 0, 0) == BST_CHECKED)
            return static_cast<int>(i);
    }
    // No item of the group is checked; callers must be ready for a negative position.
    return -1;
}

bool MainWindow::IsTicked(frontend::CheckBox box) {
    const ControlId id = TickBox(box);
    // This setting lives in the menu's tick, so there is no window to ask.
    if (id == kMenuKeepReplaced)
        return GetMenuState(fileMenu_, kMenuKeepReplaced, MF_BYCOMMAND) & MF_CHECKED;
    return SendMessageW(Control(id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

int MainWindow::LogFontHalfPoints() {
    // Font and resolution must belong together. 12 pixels at 96 dots per inch give 12 * 144 / 96 =
    // 18 half points, and 18 pixels at 144 give 18 again.
    return FontHalfPoints(font_, dpi_);
}

void MainWindow::HandlePendingInput() {
    // What the run has written so far shows first, in batches.
    pane_->FlushWhenDue();
    MSG message{};
    // Empties the queue without waiting for more, so the run goes on at once. Commands are handled
    // in here while the run is still on the stack, which is how a click on Stop gets through.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // For the message loop the run returns to.
            PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        Dispatch(message);
    }
    if (seams_.atPendingInput)
        seams_.atPendingInput();
}

// Covers the commands that start work: the Run button and the menu's preview and undo. Stop, Save
// and the others keep their state.
void MainWindow::SetRunCommandsEnabled(bool enabled) {
    SetRunButtonEnabled(enabled);
    const UINT state = MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED);
    EnableMenuItem(fileMenu_, kMenuPreview, state);
    EnableMenuItem(fileMenu_, kMenuUndo, state);
}

void MainWindow::SetRunButtonEnabled(bool enabled) {
    EnableWindow(Control(kRun), enabled);
}

void MainWindow::ShowCountsLater(std::chrono::milliseconds delay) {
    // Starting a timer whose identifier is in use replaces it, so repeated requests end in one
    // showing, counted from the last. A delay of zero or less becomes 1, as a negative number
    // would turn into a huge unsigned one.
    SetTimer(window_, kCountsTimer, static_cast<UINT>(std::max<std::int64_t>(delay.count(), 1)),
             nullptr);
}

void MainWindow::CancelCountsLater() {
    KillTimer(window_, kCountsTimer);
}

std::optional<std::string> MainWindow::ChoosePath(frontend::PathDialog dialog,
                                                  const frontend::DialogStart& start) {
    return ChooseWithDialog(window_, dialog, start);
}

// A seam, when set, takes the place of both kinds of box and is not told which it was. ErrorBox is
// given no caption, so for an error the caption reaches only the seam.
void MainWindow::ShowBox(const std::string& caption, const std::string& text, bool error) {
    if (seams_.messageBox) {
        seams_.messageBox(caption, text);
        return;
    }
    if (error)
        ErrorBox(window_, text);
    else
        WarningBox(window_, text, caption);
}

void MainWindow::ShowWarning(const std::string& text, const std::string& caption) {
    ShowBox(caption, text, false);
}

// Wraps the bare message in the error report's text first; ShowStandardErrorText shows its text as
// it stands.
void MainWindow::ShowStandardError(const std::string& message) {
    ShowStandardErrorText(ErrorReportText(message));
}

void MainWindow::ShowStandardErrorText(const std::string& text) {
    ShowBox(ApplicationTitle(), text, true);
}

// The seam's answer, when there is one, replaces the box; it gets the question without the
// caption.
bool MainWindow::AskYesNo(const std::string& text, const std::string& caption) {
    if (seams_.answerYesNo)
        return seams_.answerYesNo(text);
    return YesNoQuestion(window_, text, caption);
}

bool MainWindow::UndoConfirmed(const std::string& description) {
    if (seams_.confirmUndo)
        return seams_.confirmUndo(description);
    return UndoQuestion(window_, description);
}

void MainWindow::ShowAboutBox() {
    // The qualified name is needed: inside the class, the method's own name hides the function of
    // the namespace.
    win32ui::ShowAboutBox(window_);
}

bool MainWindow::OpenFile(const std::string& path) {
    return OpenWithShell(platform::Wide(path));
}

bool MainWindow::OpenWebAddress(const std::string& address) {
    return OpenWithShell(platform::Wide(address));
}

std::string MainWindow::ProgramPath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        // When the path does not fit, the call fills the buffer and returns its full size, so only
        // a smaller number means a whole path. Otherwise the buffer doubles, 260 to 520 to 1040,
        // and the call is repeated. A failure returns 0 and gives an empty string.
        if (length < path.size()) {
            path.resize(length);
            return platform::Narrow(path);
        }
        path.resize(path.size() * 2);
    }
}

std::string MainWindow::InstalledUserGuide() {
    // Installed beside the program, in a folder of its own.
    const std::string guide = FolderPart(ProgramPath()) + "guide\\index.html";
    // Empty when there is no file of that name; a folder in its place does not count.
    return platform::WhatPathNames(guide) == platform::PathTarget::File ? guide : std::string();
}

DateTextSettings MainWindow::ReadRegionalSettings() {
    return SystemDateTextSettings();
}

// Destroys the window without asking CloseRequested, unlike WM_CLOSE, and does nothing once it is
// gone.
void MainWindow::CloseWindow() {
    if (window_ != nullptr)
        DestroyWindow(window_);
}

} // namespace mirvex::win32ui

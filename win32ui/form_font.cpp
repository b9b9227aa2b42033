#include "form_font.h"

#include <cwchar>
#include <initializer_list>

namespace mirvex::win32ui {

namespace {

constexpr int kFormFontPixels = 12;

int CALLBACK NoteFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

bool FaceInstalled(HDC dc, const wchar_t* face) {
    LOGFONTW wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    wcsncpy(wanted.lfFaceName, face, LF_FACESIZE - 1);
    bool found = false;
    EnumFontFamiliesExW(dc, &wanted, NoteFound, reinterpret_cast<LPARAM>(&found), 0);
    return found;
}

// Looked up once: the faces installed do not change while the program runs
// in any way that matters to it.
const wchar_t* FormFace() {
    static const wchar_t* const face = [] {
        HDC dc = GetDC(nullptr);
        const wchar_t* chosen = L"SimSun";
        for (const wchar_t* candidate : {L"Microsoft YaHei UI", L"Microsoft YaHei", L"SimSun",
                                         L"NSimSun", L"WenQuanYi Micro Hei", L"WenQuanYi Zen Hei",
                                         L"Noto Sans CJK SC", L"AR PL UMing CN"}) {
            if (FaceInstalled(dc, candidate)) {
                chosen = candidate;
                break;
            }
        }
        ReleaseDC(nullptr, dc);
        return chosen;
    }();
    return face;
}

} // namespace

int Scaled(int pixels, UINT dpi) {
    return MulDiv(pixels, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI);
}

HFONT MakeFormFont(UINT dpi) {
    LOGFONTW font{};
    // A negative height is the characters' own height, without the room
    // above them: 12 pixels as the form's text.
    font.lfHeight = -Scaled(kFormFontPixels, dpi);
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = CLEARTYPE_QUALITY;
    wcsncpy(font.lfFaceName, FormFace(), LF_FACESIZE - 1);
    return CreateFontIndirectW(&font);
}

int FontHalfPoints(HFONT font, UINT dpi) {
    LOGFONTW described{};
    GetObjectW(font, sizeof described, &described);
    const int pixels = described.lfHeight < 0 ? -described.lfHeight : described.lfHeight;
    return MulDiv(pixels, 72 * 2, static_cast<int>(dpi));
}

} // namespace mirvex::win32ui

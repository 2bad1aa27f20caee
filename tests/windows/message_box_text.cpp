// Prints the text of the open message box with the given caption, as UTF-8,
// the way an accessibility tool reads it: the box's static text control. The
// black-box test of the Windows program runs it under Wine beside the
// program. Exit code 1 when no such box is open.
#include "text/codepage_win.h"

#include <windows.h>

#include <string>

namespace {

BOOL CALLBACK take_text(HWND child, LPARAM found)
{
    wchar_t kind[16] = {};
    GetClassNameW(child, kind, 16);
    if (lstrcmpiW(kind, L"Static") != 0) return TRUE;
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(child)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(child, text.data(), static_cast<int>(text.size()))));
    if (text.empty()) return TRUE; // the icon
    *reinterpret_cast<std::wstring*>(found) = text;
    return FALSE;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2) return 2;
    HWND box = FindWindowW(L"#32770", argv[1]);
    if (!box) return 1;
    std::wstring text;
    EnumChildWindows(box, take_text, reinterpret_cast<LPARAM>(&text));
    const std::string utf8 = pagora::utf16_to_utf8(text);
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
    return 0;
}

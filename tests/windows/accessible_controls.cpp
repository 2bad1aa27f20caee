// Prints the controls of the open window with the given title as a screen
// reader sees them (Microsoft Active Accessibility), one control to a line, as
// UTF-8, fields separated by tabs:
//
//   class  x,y,width,height  role  name  value  description  states  label  tab
//
// The place is relative to the window's client area; role is the ROLE_SYSTEM_
// number; states are "focusable" and "focused", comma separated; label is the
// text of the static control right before this one in creation order (the one
// the system's label search finds), "-" when the window before is no static
// control; tab is "tab" for a control that Tab stops at (WS_TABSTOP), "-"
// otherwise (Wine's objects call every control focusable). Each control's object is asked for on the control's own window
// (Wine's object of the top window lists no children).
//
//   accessible_controls names TITLE   every control, in creation order
//   accessible_controls focus TITLE   the control that has the keyboard focus
//
// The black-box test of the Windows program runs it under Wine beside the
// program. Exit code 1 when no such window is open.
#include "text/codepage_win.h"

#include <windows.h>
#include <oleacc.h>

#include <string>
#include <vector>

namespace {

// Defined here: the one that mingw-w64's libraries bring did not match
// Wine's.
constexpr IID accessible_interface = {0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

std::wstring clean(std::wstring text)
{
    for (wchar_t& ch : text)
        if (ch == L'\t' || ch == L'\r' || ch == L'\n') ch = L' ';
    return text;
}

std::wstring window_text(HWND window)
{
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::wstring class_of(HWND window)
{
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

// A text property of the object; empty when it has none.
template <typename Get>
std::wstring text_of(Get get)
{
    BSTR text = nullptr;
    std::wstring result;
    if (SUCCEEDED(get(&text)) && text) result = clean(std::wstring(text, SysStringLen(text)));
    SysFreeString(text);
    return result;
}

std::wstring line_of(HWND top, HWND control)
{
    RECT place;
    GetWindowRect(control, &place);
    MapWindowPoints(nullptr, top, reinterpret_cast<POINT*>(&place), 2);
    std::wstring line = class_of(control) + L"\t" + std::to_wstring(place.left) + L"," + std::to_wstring(place.top) +
                        L"," + std::to_wstring(place.right - place.left) + L"," +
                        std::to_wstring(place.bottom - place.top);

    IAccessible* object = nullptr;
    std::wstring role = L"-", name, value, description, states;
    if (SUCCEEDED(AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_CLIENT), accessible_interface,
                                             reinterpret_cast<void**>(&object))) &&
        object) {
        VARIANT self;
        VariantInit(&self);
        self.vt = VT_I4;
        self.lVal = CHILDID_SELF;
        VARIANT answer;
        VariantInit(&answer);
        if (SUCCEEDED(object->get_accRole(self, &answer)) && answer.vt == VT_I4) role = std::to_wstring(answer.lVal);
        VariantClear(&answer);
        name = text_of([&](BSTR* out) { return object->get_accName(self, out); });
        value = text_of([&](BSTR* out) { return object->get_accValue(self, out); });
        description = text_of([&](BSTR* out) { return object->get_accDescription(self, out); });
        if (SUCCEEDED(object->get_accState(self, &answer)) && answer.vt == VT_I4) {
            if (answer.lVal & STATE_SYSTEM_FOCUSABLE) states += L"focusable";
            if (answer.lVal & STATE_SYSTEM_FOCUSED) states += states.empty() ? L"focused" : L",focused";
        }
        VariantClear(&answer);
        object->Release();
    }
    HWND before = GetWindow(control, GW_HWNDPREV);
    const std::wstring label = before && lstrcmpiW(class_of(before).c_str(), L"Static") == 0
                                   ? clean(window_text(before))
                                   : std::wstring(L"-");
    const bool tab_stop = (GetWindowLongW(control, GWL_STYLE) & WS_TABSTOP) != 0;
    return line + L"\t" + role + L"\t" + name + L"\t" + value + L"\t" + description + L"\t" + states + L"\t" +
           label + L"\t" + (tab_stop ? L"tab" : L"-") + L"\n";
}

BOOL CALLBACK collect(HWND child, LPARAM found)
{
    reinterpret_cast<std::vector<HWND>*>(found)->push_back(child);
    return TRUE;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 3) return 2;
    const std::wstring what = argv[1];
    HWND top = FindWindowW(nullptr, argv[2]);
    if (!top) return 1;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    std::wstring out;
    if (what == L"focus") {
        GUITHREADINFO thread{};
        thread.cbSize = sizeof thread;
        if (GetGUIThreadInfo(GetWindowThreadProcessId(top, nullptr), &thread) && thread.hwndFocus &&
            IsChild(top, thread.hwndFocus))
            out = line_of(top, thread.hwndFocus);
    } else {
        std::vector<HWND> controls; // depth first, each parent before its children, in creation order
        EnumChildWindows(top, collect, reinterpret_cast<LPARAM>(&controls));
        for (HWND control : controls)
            if (GetParent(control) == top || GetParent(GetParent(control)) == top) out += line_of(top, control);
    }
    const std::string utf8 = pagora::utf16_to_utf8(out);
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
    CoUninitialize();
    return 0;
}

/*
 * Converts the UTF-8 catalogue address to UTF-16 for the shell's open verb, whose result goes
 * unchecked.
 */
#include "win/homepage.h"

#include "book/site.h"
#include "text/codepage_win.h"

#include <windows.h>
#include <shellapi.h>

namespace pagora {

void on_homepage_clicked()
{
    const std::wstring address = utf8_to_utf16(site::catalogue_address);
    ShellExecuteW(nullptr, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

} // namespace pagora

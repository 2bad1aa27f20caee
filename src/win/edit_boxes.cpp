#include "win/edit_boxes.h"

#include "text/codepage_win.h"

#include <utility>

namespace pagora {

namespace {

std::wstring window_text(HWND control)
{
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return text;
}

// A multi-line box shows a line break only for CR LF; the page text has bare
// LFs. The box keeps the written bytes for reading back.
std::wstring with_crlf(std::wstring text)
{
    std::wstring shown;
    shown.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\n' && (i == 0 || text[i - 1] != L'\r')) shown += L'\r';
        shown += text[i];
    }
    return shown;
}

} // namespace

GbkText EditBox::read() const
{
    if (!edited_since_write_) return GbkText(written_);
    return utf16_to_gbk(window_text(box_));
}

void EditBox::write(const GbkText& text)
{
    std::wstring shown = gbk_to_utf16(text.view());
    if (multi_line_) shown = with_crlf(std::move(shown));
    writing_ = true;
    SetWindowTextW(box_, shown.c_str());
    writing_ = false;
    written_ = text.bytes();
    edited_since_write_ = false;
}

void EditBox::changed()
{
    if (!writing_) edited_since_write_ = true;
}

} // namespace pagora

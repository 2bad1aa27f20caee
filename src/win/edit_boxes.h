#pragma once

#include "text/gbk_text.h"

#include <windows.h>

#include <string>

namespace pagora {

// An edit box that gives back exactly the bytes last written into it: the
// round trip through the control's UTF-16 is not byte-exact (bytes that are
// no valid GBK, a multi-line box's line ends), so the written bytes are kept
// and returned until the user changes the text; then the control's text
// counts.
class EditBox {
public:
    EditBox(HWND box, bool multi_line) : box_(box), multi_line_(multi_line) {}

    HWND handle() const { return box_; }
    bool multi_line() const { return multi_line_; }

    GbkText read() const;
    void write(const GbkText& text);
    // The box's EN_CHANGE: a change of the user's makes the control's text
    // count again; the box's own writing does not.
    void changed();

    // The hint shown grey while empty and as its tool tip.
    const std::wstring& cue() const { return cue_; }
    void set_cue(std::wstring cue) { cue_ = std::move(cue); }

private:
    HWND box_;
    bool multi_line_;
    std::string written_;
    bool edited_since_write_ = true; // nothing written yet: the control's text counts
    bool writing_ = false;
    std::wstring cue_;
};

} // namespace pagora

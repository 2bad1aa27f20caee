#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace pagora {

// What a screen reader is told of a control beyond what the system finds
// itself (Microsoft Active Accessibility): the system names a box after the
// label made right before it and a button after its caption, but a control
// without a label needs a name of its own, and a few say more (a description,
// a value). Each part that is left empty is the system's own.
struct AccessibleFacts {
    std::wstring name;
    long role = 0; // a ROLE_SYSTEM_ value; 0: the system's
    // Asked when a screen reader asks, on the window's thread.
    std::function<std::wstring()> description;
    std::function<std::wstring()> value;
};

// The answer to WM_GETOBJECT for the control's client object: the system's
// own object for it with the facts laid over it. 0 for other objects, or when
// the object cannot be made (then the system answers with its own).
LRESULT answer_accessible_object(HWND control, WPARAM w, LPARAM l, const AccessibleFacts& facts);

} // namespace pagora

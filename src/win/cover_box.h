#pragma once

#include "win/gdi_object.h"

#include <windows.h>

#include <string>

namespace pagora {

// The cover box: shows its picture stretched to the whole box, proportions
// not kept; without a picture only its background. Lives on the window's
// thread.
class CoverBox {
public:
    // Registers the box's window class once per instance.
    static void register_class(HINSTANCE instance);
    static const wchar_t* class_name();

    // The box's window is created with this object as its creation
    // parameter (lpParam) and the class_name().
    HWND handle() const { return box_; }

    // Drops the picture shown before and shows this one (none: only the
    // background).
    void show(GdiObject<HBITMAP> picture);

    // What a screen reader is told the cover shows (the book's title); empty
    // without a picture.
    const std::wstring& description() const { return description_; }
    void describe(std::wstring description);

private:
    static LRESULT CALLBACK procedure(HWND box, UINT message, WPARAM w, LPARAM l);
    void paint();

    HWND box_ = nullptr;
    GdiObject<HBITMAP> picture_;
    std::wstring description_;
};

} // namespace pagora

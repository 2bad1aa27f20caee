#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

namespace pagora {

// The owner of a GDI object (a font, a brush, a bitmap): the object is
// deleted with its owner, on every path.
struct GdiObjectDeleter {
    void operator()(void* object) const { DeleteObject(static_cast<HGDIOBJ>(object)); }
};
template <typename Handle>
using GdiObject = std::unique_ptr<std::remove_pointer_t<Handle>, GdiObjectDeleter>;

// The owner of a memory device context (CreateCompatibleDC).
struct MemoryDcDeleter {
    void operator()(HDC dc) const { DeleteDC(dc); }
};
using MemoryDc = std::unique_ptr<std::remove_pointer_t<HDC>, MemoryDcDeleter>;

// An object selected into a device context for as long as this lives; the
// object selected before is put back, so the selected one can be deleted.
class Selection {
public:
    Selection(HDC dc, HGDIOBJ object) : dc_(dc), before_(SelectObject(dc, object)) {}
    ~Selection()
    {
        if (before_) SelectObject(dc_, before_);
    }
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;

private:
    HDC dc_;
    HGDIOBJ before_;
};

} // namespace pagora

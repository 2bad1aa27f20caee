#include "win/display_scale.h"

namespace pagora {

namespace {

// Windows 10 1607 and later only: looked up, so the program still starts on
// older Windows (system-aware there, as its manifest says).
template <typename Function>
Function* user32_function(const char* name)
{
    return reinterpret_cast<Function*>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

int system_dpi()
{
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : standard_dpi;
    if (screen) ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : standard_dpi;
}

} // namespace

RECT scaled(const RECT& place, int dpi)
{
    return {scaled(place.left, dpi), scaled(place.top, dpi), scaled(place.right, dpi), scaled(place.bottom, dpi)};
}

int dpi_of(HWND window)
{
    static auto* const for_window = user32_function<UINT WINAPI(HWND)>("GetDpiForWindow");
    if (for_window && window) {
        if (const UINT dpi = for_window(window); dpi > 0) return static_cast<int>(dpi);
    }
    return system_dpi();
}

GdiObject<HFONT> message_font(int dpi)
{
    static auto* const for_dpi =
        user32_function<BOOL WINAPI(UINT, UINT, void*, UINT, UINT)>("SystemParametersInfoForDpi");
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (for_dpi && for_dpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, static_cast<UINT>(dpi)))
        return GdiObject<HFONT>(CreateFontIndirectW(&metrics.lfMessageFont));
    // Without it, the metrics are those of the system's DPI.
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return nullptr;
    metrics.lfMessageFont.lfHeight = MulDiv(metrics.lfMessageFont.lfHeight, dpi, system_dpi());
    return GdiObject<HFONT>(CreateFontIndirectW(&metrics.lfMessageFont));
}

} // namespace pagora

// The Win32 window at the display scales Windows users run: 100 %, 150 % and
// 200 % (96, 144 and 192 dpi). Under Wine the display's DPI is the registry's
// LogPixels, read when a process starts: each row sets it and starts the
// window probe (window_probe.cpp), which shows the window and measures it.
#include "ui/controls.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

namespace pagora {
namespace {

// The display's DPI for the programs started while this lives, in both places
// Wine reads it; the values before are put back at the end.
class DisplayDpi {
public:
    explicit DisplayDpi(DWORD dpi)
    {
        for (auto& place : places_) {
            DWORD size = sizeof(DWORD);
            DWORD before = 0;
            if (RegGetValueW(place.root, place.key, L"LogPixels", RRF_RT_REG_DWORD, nullptr, &before, &size) ==
                ERROR_SUCCESS)
                place.before = before;
            written_ &= write(place.root, place.key, dpi);
        }
    }
    ~DisplayDpi()
    {
        for (const auto& place : places_) {
            if (place.before) write(place.root, place.key, *place.before);
            else RegDeleteKeyValueW(place.root, place.key, L"LogPixels");
        }
    }
    DisplayDpi(const DisplayDpi&) = delete;
    DisplayDpi& operator=(const DisplayDpi&) = delete;

    bool written() const { return written_; }

private:
    static bool write(HKEY root, const wchar_t* key, DWORD dpi)
    {
        HKEY opened = nullptr;
        if (RegCreateKeyExW(root, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &opened, nullptr) != ERROR_SUCCESS)
            return false;
        const bool done = RegSetValueExW(opened, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi),
                                         sizeof dpi) == ERROR_SUCCESS;
        RegCloseKey(opened);
        return done;
    }
    struct Place {
        HKEY root;
        const wchar_t* key;
        std::optional<DWORD> before;
    };
    Place places_[2] = {
        {HKEY_CURRENT_USER, L"Control Panel\\Desktop", {}},
        {HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet\\Hardware Profiles\\Current\\Software\\Fonts", {}},
    };
    bool written_ = true;
};

std::filesystem::path beside_this_program(const wchar_t* name)
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return std::filesystem::path(path).parent_path() / name;
}

// Runs the probe; its exit code, or -1 when it did not start or end in time.
int run_probe(const std::filesystem::path& measurements, const std::filesystem::path& screenshot)
{
    std::wstring command = L"\"" + beside_this_program(L"window_probe.exe").wstring() + L"\" \"" +
                           measurements.wstring() + L"\" \"" + screenshot.wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return -1;
    DWORD code = static_cast<DWORD>(-1);
    if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0) GetExitCodeProcess(process.hProcess, &code);
    else TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

struct Measured {
    int left = 0, top = 0, width = 0, height = 0;
    int text_width = 0, text_height = 0, ink_width = 0;
    int room_width = 0, room_height = 0;
};

struct Probe {
    int dpi = 0;
    int outer_width = 0;
    int outer_height = 0;
    std::map<std::string, Measured, std::less<>> controls;
    long long cover_pixels = -1;
    long long cover_box_pixels = 0;
};

Probe read_probe(const std::filesystem::path& measurements)
{
    Probe probe;
    std::ifstream in(measurements);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        if (kind == "dpi") fields >> probe.dpi;
        else if (kind == "outer") fields >> probe.outer_width >> probe.outer_height;
        else if (kind == "cover") fields >> probe.cover_pixels >> probe.cover_box_pixels;
        else if (kind == "control") {
            std::string name;
            Measured m;
            fields >> name >> m.left >> m.top >> m.width >> m.height >> m.text_width >> m.text_height >>
                m.ink_width >> m.room_width >> m.room_height;
            probe.controls[name] = m;
        }
    }
    return probe;
}

// The places and sizes of the window's controls at 100 %: left, top, width,
// height inside the client area (the cover box inside its frame). Every
// caption, and each text of a loaded book, must be drawn whole; an address
// longer than its box scrolls in it, as a single-line box does.
enum Text : bool { scrolls = false, whole = true };
struct Place {
    std::string_view control;
    int left, top, width, height;
    Text text = whole;
};
constexpr Place table[] = {
    {control::label_book_page, 144, 8, 48, 32},
    {control::book_address_box, 192, 8, 200, 32, scrolls},
    {control::label_title, 392, 3, 40, 40},
    {control::title_box, 432, 7, 192, 32},
    {control::cover_frame, 16, 8, 128, 168},
    {control::cover_box, 0, 0, 116, 160},
    {control::label_thread_count, 148, 61, 48, 24},
    {control::thread_count_box, 193, 61, 24, 24},
    {control::progress_bar, 222, 59, 234, 32},
    {control::label_page_count, 458, 58, 30, 32},
    {control::page_count_box, 493, 59, 27, 32},
    {control::label_done, 520, 64, 56, 24},
    {control::progress_label, 576, 60, 32, 28},
    {control::label_pages_unit, 613, 64, 16, 24},
    {control::homepage_button, 184, 104, 80, 48},
    {control::download_button, 528, 105, 80, 47},
    {control::source_box, 16, 240, 360, 480},
    {control::image_base_box, 192, 288, 440, 40},
};

int at_scale(int length, int dpi)
{
    return MulDiv(length, dpi, 96);
}

class WindowScaling : public ::testing::TestWithParam<int> {};

TEST_P(WindowScaling, EveryPlaceAndSizeGrowsWithTheScaleAndEveryTextFits)
{
    const int dpi = GetParam();
    const DisplayDpi display(static_cast<DWORD>(dpi));
    ASSERT_TRUE(display.written()) << "could not set LogPixels";
    const std::wstring stem = L"window-" + std::to_wstring(dpi) + L"dpi";
    const auto measurements = std::filesystem::current_path() / (stem + L".txt");
    const auto screenshot = std::filesystem::current_path() / (stem + L".png");
    std::filesystem::remove(screenshot);
    ASSERT_EQ(run_probe(measurements, screenshot), 0) << "the window probe failed";
    std::cout << "screenshot at " << dpi << " dpi: " << screenshot.string() << std::endl;

    const Probe probe = read_probe(measurements);
    ASSERT_EQ(probe.dpi, dpi) << "the window does not run at the display's DPI";
    // The frame and title bar Wine draws need not grow exactly by the scale.
    EXPECT_NEAR(probe.outer_width, at_scale(641, dpi), 3);
    EXPECT_NEAR(probe.outer_height, at_scale(213, dpi), 3);
    EXPECT_GT(std::filesystem::file_size(screenshot), 0u);
    // A cover smaller than the box fills the whole scaled box, stretched.
    EXPECT_GT(probe.cover_box_pixels, 0);
    EXPECT_EQ(probe.cover_pixels, probe.cover_box_pixels) << "the cover does not fill its box";

    for (const Place& place : table) {
        SCOPED_TRACE(place.control);
        const auto found = probe.controls.find(place.control);
        ASSERT_NE(found, probe.controls.end());
        const Measured& m = found->second;
        EXPECT_EQ(m.left, at_scale(place.left, dpi));
        EXPECT_EQ(m.top, at_scale(place.top, dpi));
        EXPECT_EQ(m.width, at_scale(place.width, dpi));
        EXPECT_EQ(m.height, at_scale(place.height, dpi));
        if (place.text == scrolls) continue;
        // Drawn whole in the room the control draws it in. What a text draws
        // counts: the blank right half of a full-width colon may be cut.
        EXPECT_LE(m.ink_width, m.room_width) << "text cut (" << m.text_width << " wide with its last blank)";
        EXPECT_LE(m.text_height, m.room_height) << "text cut";
    }
}

INSTANTIATE_TEST_SUITE_P(Dpi, WindowScaling, ::testing::Values(96, 144, 192),
                         [](const auto& dpi) { return std::to_string(dpi.param) + "dpi"; });

} // namespace
} // namespace pagora

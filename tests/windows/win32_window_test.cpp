// The Win32 window's control operations, called from other threads as the
// download workers call them, on a real window under Wine.
#include "win/win32_window.h"

#include "ui/controls.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <thread>

namespace pagora {
namespace {

using namespace std::chrono_literals;

// The window on a thread of its own, running its message loop, as the
// program's main thread does.
class ShownWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::promise<Win32Window*> made;
        thread_ = std::thread([&made] {
            // Outlives its loop, so that calls after the window is gone can
            // still be made on it.
            auto* window = new Win32Window(GetModuleHandleW(nullptr), "C:\\books", {});
            made.set_value(window);
            window->run_message_loop();
        });
        window_.reset(made.get_future().get());
        ASSERT_NE(window_->handle(), nullptr) << "no window";
    }
    void TearDown() override { close(); }

    void close()
    {
        if (!thread_.joinable()) return;
        if (HWND handle = window_->handle()) PostMessageW(handle, WM_CLOSE, 0, 0);
        thread_.join();
    }
    // A call from a worker thread.
    template <typename Work>
    auto from_worker(Work work)
    {
        return std::async(std::launch::async, work).get();
    }

    std::unique_ptr<Win32Window> window_;
    std::thread thread_;
};

TEST_F(ShownWindow, StartsWithTheDefaultTextsAndSizes)
{
    RECT outer;
    GetWindowRect(window_->handle(), &outer);
    EXPECT_EQ(outer.right - outer.left, 641);
    EXPECT_EQ(outer.bottom - outer.top, 213);
    const LONG style = GetWindowLongW(window_->handle(), GWL_STYLE);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME);
    EXPECT_EQ(from_worker([&] { return window_->read_text(control::thread_count_box); }), "10"_gbk);
    EXPECT_EQ(from_worker([&] { return window_->read_text(control::book_address_box); }).view().substr(0, 7),
              "http://");
    for (const auto name : control::all) EXPECT_NE(window_->control_handle(name), nullptr) << name;
}

// Moved to a screen of 150 %: the window takes the rectangle Windows
// suggests and lays its controls out again at that scale, in a font made for
// it.
TEST_F(ShownWindow, AMoveToAScreenOfAnotherScaleLaysTheWindowOutAgain)
{
    HWND window = window_->handle();
    const auto font_height = [&] {
        LOGFONTW font{};
        GetObjectW(reinterpret_cast<HGDIOBJ>(SendMessageW(window_->control_handle(control::label_title), WM_GETFONT, 0, 0)),
                   sizeof font, &font);
        return std::abs(font.lfHeight);
    };
    const auto place_of = [&](std::string_view control) {
        HWND handle = window_->control_handle(control);
        RECT place;
        GetWindowRect(handle, &place);
        MapWindowPoints(nullptr, GetParent(handle), reinterpret_cast<POINT*>(&place), 2);
        return place;
    };
    const LONG height_before = font_height();
    ASSERT_GT(height_before, 0);
    RECT suggested{100, 50, 100 + 962, 50 + 320};
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));

    RECT outer;
    GetWindowRect(window, &outer);
    EXPECT_EQ(outer.left, 100);
    EXPECT_EQ(outer.top, 50);
    EXPECT_EQ(outer.right - outer.left, 962);
    EXPECT_EQ(outer.bottom - outer.top, 320);
    struct Row {
        std::string_view control;
        RECT at_150; // left, top, right, bottom
    };
    const Row rows[] = {
        {control::label_book_page, {216, 12, 216 + 72, 12 + 48}},    // 144, 8, 48 x 32
        {control::page_count_box, {740, 89, 740 + 41, 89 + 48}},     // 493, 59, 27 x 32: 40.5 rounds up
        {control::cover_box, {0, 0, 174, 240}},                      // inside its frame
        {control::download_button, {792, 158, 792 + 120, 158 + 71}}, // 528, 105, 80 x 47: 70.5 rounds up
        {control::image_base_box, {288, 432, 288 + 660, 432 + 60}},
    };
    for (const Row& row : rows) {
        const RECT place = place_of(row.control);
        EXPECT_EQ(place.left, row.at_150.left) << row.control;
        EXPECT_EQ(place.top, row.at_150.top) << row.control;
        EXPECT_EQ(place.right, row.at_150.right) << row.control;
        EXPECT_EQ(place.bottom, row.at_150.bottom) << row.control;
    }
    // Half again as high, give or take the rounding of the font's size.
    EXPECT_NEAR(font_height(), height_before * 3 / 2, 1);
    // The boxes keep their texts.
    EXPECT_EQ(from_worker([&] { return window_->read_text(control::thread_count_box); }), "10"_gbk);
}

TEST_F(ShownWindow, BoxesGiveBackTheBytesWrittenFromAnyThread)
{
    // Several hundred kilobytes of GBK with bare line feeds, as a page is
    // written into the source box.
    std::string page;
    for (int i = 0; i < 40000; ++i) page += "\xD6\xD0\xCE\xC4 line\n";
    from_worker([&] {
        window_->write_text(control::source_box, GbkText(page));
        return 0;
    });
    EXPECT_EQ(from_worker([&] { return window_->read_text(control::source_box); }), GbkText(page));
    from_worker([&] {
        window_->write_text(control::title_box, GbkText("\xC9\xBD\xBC\xE4"));
        return 0;
    });
    EXPECT_EQ(from_worker([&] { return window_->read_text(control::title_box); }), GbkText("\xC9\xBD\xBC\xE4"));
}

TEST_F(ShownWindow, ProgressBarShowsItsPositionWithinItsRange)
{
    HWND bar = window_->control_handle(control::progress_bar);
    for (const auto& [written, shown] : {std::pair{150, 100}, {-5, 0}, {28, 28}}) {
        from_worker([&, written = written] {
            window_->write_position(control::progress_bar, written);
            return 0;
        });
        EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), shown) << written;
    }
}

// The hint of the title box: grey in the empty box (the edit control's cue
// banner) and the box's tool tip; an empty hint removes both.
TEST_F(ShownWindow, TheHintIsTheBoxsCueBannerAndItsToolTip)
{
    HWND box = window_->control_handle(control::title_box);
    const auto cue_banner = [&] {
        wchar_t text[256] = {};
        return SendMessageW(box, EM_GETCUEBANNER, reinterpret_cast<WPARAM>(text), std::size(text))
                   ? std::wstring(text)
                   : std::wstring(L"(none)");
    };
    const auto tool_tip = [&]() -> std::wstring {
        HWND found = nullptr;
        EnumThreadWindows(
            GetWindowThreadProcessId(window_->handle(), nullptr),
            [](HWND window, LPARAM out) {
                wchar_t name[64] = {};
                GetClassNameW(window, name, std::size(name));
                if (std::wstring(name) != TOOLTIPS_CLASSW) return TRUE;
                *reinterpret_cast<HWND*>(out) = window;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&found));
        if (!found) return L"(no tool tips)";
        if (SendMessageW(found, TTM_GETTOOLCOUNT, 0, 0) == 0) return L"";
        wchar_t text[256] = {};
        TTTOOLINFOW tool{};
        tool.cbSize = TTTOOLINFOW_V2_SIZE;
        tool.hwnd = window_->handle();
        tool.uId = reinterpret_cast<UINT_PTR>(box);
        tool.lpszText = text;
        SendMessageW(found, TTM_GETTEXTW, std::size(text), reinterpret_cast<LPARAM>(&tool));
        return text;
    };
    const std::pair<GbkText, std::wstring> cases[] = {
        {GbkText("\xCE\xB4\xC4\xDC\xD4\xD8\xC8\xEB\xA3\xBA" "HTTP 404"), L"\u672A\u80FD\u8F7D\u5165\uFF1AHTTP 404"}, // 未能载入：
        {"second hint"_gbk, L"second hint"},
        {GbkText(), L""},
    };
    for (const auto& [cue, shown] : cases) {
        from_worker([&, &cue = cue] {
            window_->write_cue(control::title_box, cue);
            return 0;
        });
        EXPECT_EQ(cue_banner(), shown);
        EXPECT_EQ(tool_tip(), shown);
        EXPECT_TRUE(from_worker([&] { return window_->read_text(control::title_box); }).empty())
            << "the hint went into the box's text";
    }
}

TEST_F(ShownWindow, TheClipboardIsReadAsUnicodeAndBroughtIntoCodePage936)
{
    const std::wstring address = L"http://example.com/\u4E66/1.html"; // 书
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (address.size() + 1) * sizeof(wchar_t));
    std::memcpy(GlobalLock(memory), address.c_str(), (address.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(memory);
    SetClipboardData(CF_UNICODETEXT, memory);
    CloseClipboard();
    EXPECT_EQ(from_worker([&] { return window_->clipboard_text(); }), GbkText("http://example.com/\xCA\xE9/1.html"));
}

TEST_F(ShownWindow, TabVisitsTheBoxesAndButtonsInOrderTheHiddenBoxesIncluded)
{
    namespace c = control;
    const std::string_view cycle[] = {c::book_address_box, c::title_box,     c::thread_count_box, c::page_count_box,
                                      c::homepage_button,  c::download_button, c::source_box,     c::image_base_box};
    HWND at = window_->control_handle(cycle[0]);
    for (std::size_t i = 1; i <= std::size(cycle); ++i) {
        at = GetNextDlgTabItem(window_->handle(), at, FALSE);
        EXPECT_EQ(at, window_->control_handle(cycle[i % std::size(cycle)])) << "after " << cycle[i - 1];
    }
}

TEST_F(ShownWindow, EscInTheMultiLineBoxClosesTheWindow)
{
    PostMessageW(window_->control_handle(control::source_box), WM_KEYDOWN, VK_ESCAPE, 0);
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (window_->handle() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
    EXPECT_EQ(window_->handle(), nullptr) << "the window is still open";
}

// Work handed to the window's thread runs there in one go, the operations it
// calls carried out at once; once the window is gone it does not run.
TEST_F(ShownWindow, WorkRunsOnTheWindowsThreadWithItsOperationsInOneGo)
{
    const DWORD window_thread = GetWindowThreadProcessId(window_->handle(), nullptr);
    window_->write_text(control::title_box, "before"_gbk);
    const std::string seen = from_worker([&] {
        std::string inside;
        const bool ran = window_->run_on_window_thread([&] {
            inside = GetCurrentThreadId() == window_thread ? "window's thread" : "other";
            inside += " " + window_->read_text(control::title_box).bytes();
            window_->write_text(control::title_box, "inside"_gbk);
            inside += " " + window_->read_text(control::title_box).bytes();
        });
        return (ran ? "ran " : "not run ") + inside;
    });
    EXPECT_EQ(seen, "ran window's thread before inside");

    close();
    bool ran_after = false;
    EXPECT_FALSE(from_worker([&] { return window_->run_on_window_thread([&] { ran_after = true; }); }));
    EXPECT_FALSE(ran_after);
}

TEST_F(ShownWindow, OperationsReturnAtOnceOnceTheWindowIsGone)
{
    close();
    const auto start = std::chrono::steady_clock::now();
    const GbkText text = from_worker([&] {
        window_->write_text(control::title_box, "x"_gbk);
        window_->write_position(control::progress_bar, 50);
        return window_->read_text(control::title_box);
    });
    EXPECT_TRUE(text.empty());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

} // namespace
} // namespace pagora

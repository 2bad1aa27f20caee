// The Win32 window's control operations, called from other threads as the
// download workers call them, on a real window under Wine.
#include "win/win32_window.h"

#include "ui/controls.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <windows.h>

#include <chrono>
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

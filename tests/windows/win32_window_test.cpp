// The Win32 window's control operations, called from other threads as the
// download workers call them, on a real window under Wine.
#include "win/win32_window.h"
#include "win/window_thread.h"

#include "jpeg_fixture.h"
#include "text/codepage.h"
#include "text/codepage_win.h"
#include "ui/controls.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <oleacc.h>
#include <windows.h>

#include <atomic>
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
        // The promise hands the window, made on the new thread, back to SetUp; get blocks until it
        // is set, so the test never sees a half-made window.
        std::promise<Win32Window*> made;
        // made is captured by reference; SetUp does not return before the thread has set it, so
        // the reference is still alive when it is used.
        thread_ = std::thread([&made, this] {
            // As the program's thread: COM for the screen readers' objects.
            CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
            // Outlives its loop, so that calls after the window is gone can
            // still be made on it.
            Win32Window::Handlers handlers{
                [this] { ++double_clicks_; }, [this] { ++enters_; }, [this] { ++downloads_; },
                [this] { ++homepages_; }};
            // Made on this thread because Win32 delivers a window's messages to the thread that
            // created it; window_ takes ownership in SetUp and deletes it when the fixture is
            // destroyed, after TearDown has joined this thread.
            auto* window = new Win32Window(GetModuleHandleW(nullptr), "C:\\books", std::move(handlers));
            made.set_value(window);
            // close joins this thread after posting WM_CLOSE, so it relies on this loop returning
            // once the window is closed.
            window->run_message_loop();
        });
        window_.reset(made.get_future().get());
        // A null handle means no window was made; the assertion ends the test before any control
        // is used.
        ASSERT_NE(window_->handle(), nullptr) << "no window";
    }
    void TearDown() override { close(); }

    void close()
    {
        // close may run twice, once from a test and again from TearDown; after the first join the
        // thread is no longer joinable and the second call does nothing.
        if (!thread_.joinable()) return;
        // Posted rather than sent, so WM_CLOSE is handled on the window's own thread; the handle
        // is null when the window has already closed itself, as Esc makes it.
        if (HWND handle = window_->handle()) PostMessageW(handle, WM_CLOSE, 0, 0);
        thread_.join();
    }
    // A call from a worker thread.
    template <typename Work>
    auto from_worker(Work work)
    {
        // launch::async runs the work on a new thread and get waits for it, so every call crosses
        // threads as a worker's does and gives back its result or rethrows its exception.
        return std::async(std::launch::async, work).get();
    }

    // Waits until the window's thread has handled what was posted to it.
    void settle()
    {
        run_on_window_thread(window_->handle(), [] {});
        // The pause and second round let messages that were posted while the first round was
        // handled be handled too before the test looks.
        std::this_thread::sleep_for(50ms);
        run_on_window_thread(window_->handle(), [] {});
    }
    HWND focus()
    {
        HWND focused = nullptr;
        // GetFocus answers only for the calling thread's message queue, so it is asked on the
        // window's thread; from the test thread it would give null.
        run_on_window_thread(window_->handle(), [&] { focused = GetFocus(); });
        return focused;
    }
    void set_focus(std::string_view control)
    {
        // SetFocus also works only on windows of the calling thread's queue, hence the same
        // detour.
        run_on_window_thread(window_->handle(), [&] { SetFocus(window_->control_handle(control)); });
    }
    // A key as the user presses it on the focused control.
    void press(std::string_view control, WPARAM key)
    {
        HWND target = window_->control_handle(control);
        // lParam 1 is a repeat count of one; the key-up also sets bit 30, key was down, and bit
        // 31, key released, as the system fills them for a real release.
        PostMessageW(target, WM_KEYDOWN, key, 1);
        PostMessageW(target, WM_KEYUP, key, 1 | (1u << 30) | (1u << 31));
        // Both messages are posted, so settle waits for their handling before the test checks
        // counters or focus.
        settle();
    }

    // Atomic because the handlers run on the window's thread while the test thread reads and
    // resets them.
    std::atomic<int> double_clicks_{0}, enters_{0}, downloads_{0}, homepages_{0};
    std::unique_ptr<Win32Window> window_;
    std::thread thread_;
};

TEST_F(ShownWindow, StartsWithTheDefaultTextsAndSizes)
{
    RECT outer;
    GetWindowRect(window_->handle(), &outer);
    EXPECT_EQ(outer.right - outer.left, 641);
    EXPECT_EQ(outer.bottom - outer.top, 213);
    // Minimize box only, with no maximize box and no thick frame, so the window cannot be resized.
    const LONG style = GetWindowLongW(window_->handle(), GWL_STYLE);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME);
    EXPECT_EQ(from_worker([&] { return window_->read_text(control::thread_count_box); }), "10"_gbk);
    // Only the first seven bytes are compared; the rest of the default address is not fixed by
    // this test.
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
    // The font is asked of a label through WM_GETFONT; lfHeight may be negative or positive
    // depending on how the height is given, so its absolute value is compared.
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
        // The control's screen rectangle is mapped into its parent's client area, so the cover box
        // is measured from its frame rather than from the window.
        MapWindowPoints(nullptr, GetParent(handle), reinterpret_cast<POINT*>(&place), 2);
        return place;
    };
    const LONG height_before = font_height();
    ASSERT_GT(height_before, 0);
    RECT suggested{100, 50, 100 + 962, 50 + 320};
    // Sent directly, so the handling is complete when SendMessageW returns; 144 dpi is one and a
    // half times 96, and lParam points at the rectangle the window must take.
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
    // All four edges are compared, so a wrong size fails as well as a wrong place.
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
    // Each line is ten bytes, four of GBK, a space, four letters and the line feed, so 40000 lines
    // make 400000 bytes.
    for (int i = 0; i < 40000; ++i) page += "\xD6\xD0\xCE\xC4 line\n";
    // write_text gives nothing back, so the lambda returns 0 for from_worker to hand on.
    from_worker([&] {
        window_->write_text(control::source_box, GbkText(page));
        return 0;
    });
    // The bytes must come back unchanged, every bare line feed included and nothing cut off at
    // this size.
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
    // Each pair is the position written and the one the bar must show: 150 is held at 100 and -5
    // at 0, while 28 lies inside the range and stays.
    for (const auto& [written, shown] : {std::pair{150, 100}, {-5, 0}, {28, 28}}) {
        from_worker([&, written = written] {
            window_->write_position(control::progress_bar, written);
            return 0;
        });
        // PBM_GETPOS is sent from the test thread; SendMessageW to another thread's window waits
        // for that thread to answer.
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
        // EM_GETCUEBANNER returns FALSE when the box has no cue banner; "(none)" tells that case
        // apart from an empty banner.
        return SendMessageW(box, EM_GETCUEBANNER, reinterpret_cast<WPARAM>(text), std::size(text))
                   ? std::wstring(text)
                   : std::wstring(L"(none)");
    };
    const auto tool_tip = [&]() -> std::wstring {
        HWND found = nullptr;
        // The tool tip is found by its class among the top windows of the window's thread; the
        // first one found is taken.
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
        // Separate markers for no tool tip window and for one with no tools, so each failure shows
        // which it was.
        if (!found) return L"(no tool tips)";
        if (SendMessageW(found, TTM_GETTOOLCOUNT, 0, 0) == 0) return L"";
        wchar_t text[256] = {};
        TTTOOLINFOW tool{};
        tool.cbSize = TTTOOLINFOW_V2_SIZE;
        tool.hwnd = window_->handle();
        // The tool is named by the top window and the box's handle as its id; TTM_GETTEXTW copies
        // at most 256 wide characters into text.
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
    // The empty hint comes last, so it must remove the banner and tool tip the earlier hints left.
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
    // The clipboard is opened for no window and closed again before the worker reads, so the
    // window can open it in turn.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // Room for the string and its terminating null; after SetClipboardData succeeds the memory
    // belongs to the system and is not freed here.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (address.size() + 1) * sizeof(wchar_t));
    std::memcpy(GlobalLock(memory), address.c_str(), (address.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(memory);
    SetClipboardData(CF_UNICODETEXT, memory);
    CloseClipboard();
    // Only CF_UNICODETEXT is placed, so clipboard_text must read Unicode and convert it; the one
    // Chinese character becomes two GBK bytes and the ASCII stays as it is.
    EXPECT_EQ(from_worker([&] { return window_->clipboard_text(); }), GbkText("http://example.com/\xCA\xE9/1.html"));
}

TEST_F(ShownWindow, TabVisitsTheBoxesAndButtonsInOrderTheHiddenBoxesIncluded)
{
    namespace c = control;
    const std::string_view cycle[] = {c::book_address_box, c::title_box,     c::thread_count_box, c::page_count_box,
                                      c::homepage_button,  c::download_button, c::source_box,     c::image_base_box};
    HWND at = window_->control_handle(cycle[0]);
    // The loop takes one step more than there are boxes: at i equal to 8 the index wraps to 0, so
    // the last box must lead back to the first and the cycle is closed.
    for (std::size_t i = 1; i <= std::size(cycle); ++i) {
        at = GetNextDlgTabItem(window_->handle(), at, FALSE);
        EXPECT_EQ(at, window_->control_handle(cycle[i % std::size(cycle)])) << "after " << cycle[i - 1];
    }
}

TEST_F(ShownWindow, EscInTheMultiLineBoxClosesTheWindow)
{
    // Only a key-down is posted, straight to the box; the window closes on its own thread, so the
    // test polls for up to five seconds instead of blocking.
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
    // A plain call from the test thread, outside any work handed over.
    window_->write_text(control::title_box, "before"_gbk);
    const std::string seen = from_worker([&] {
        std::string inside;
        // Inside the work, read_text and write_text run on the window's thread; the second read
        // already sees "inside", so the write took effect at once.
        const bool ran = window_->run_on_window_thread([&] {
            inside = GetCurrentThreadId() == window_thread ? "window's thread" : "other";
            inside += " " + window_->read_text(control::title_box).bytes();
            window_->write_text(control::title_box, "inside"_gbk);
            inside += " " + window_->read_text(control::title_box).bytes();
        });
        return (ran ? "ran " : "not run ") + inside;
    });
    EXPECT_EQ(seen, "ran window's thread before inside");

    // close joins the window's thread, so the window is gone before the next call.
    close();
    bool ran_after = false;
    // With no window, run_on_window_thread returns false and the work must not run at all.
    EXPECT_FALSE(from_worker([&] { return window_->run_on_window_thread([&] { ran_after = true; }); }));
    EXPECT_FALSE(ran_after);
}

TEST_F(ShownWindow, OperationsReturnAtOnceOnceTheWindowIsGone)
{
    close();
    // Timing starts after close, so it measures only the three operations.
    const auto start = std::chrono::steady_clock::now();
    const GbkText text = from_worker([&] {
        window_->write_text(control::title_box, "x"_gbk);
        window_->write_position(control::progress_bar, 50);
        return window_->read_text(control::title_box);
    });
    EXPECT_TRUE(text.empty());
    // Each operation must give up by itself rather than wait on a thread that has ended; the read
    // gives empty text.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

// Enter in the book address box loads the address it holds, on a button
// presses it; anywhere else it does nothing and leaves the focus where it is.
TEST_F(ShownWindow, EnterInTheAddressBoxLoadsAndOnAButtonPressesIt)
{
    namespace c = control;
    struct Row {
        std::string_view control;
        int enters, downloads, homepages;
    };
    const Row rows[] = {
        {c::book_address_box, 1, 0, 0}, {c::title_box, 0, 0, 0},       {c::thread_count_box, 0, 0, 0},
        {c::page_count_box, 0, 0, 0},   {c::image_base_box, 0, 0, 0}, {c::download_button, 0, 1, 0},
        {c::homepage_button, 0, 0, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.control));
        // The counters are reset for each row so every row's counts are its own.
        enters_ = downloads_ = homepages_ = 0;
        set_focus(row.control);
        press(row.control, VK_RETURN);
        EXPECT_EQ(enters_, row.enters);
        EXPECT_EQ(downloads_, row.downloads);
        EXPECT_EQ(homepages_, row.homepages);
        // After Enter the focus must stay on the control it was pressed on.
        EXPECT_EQ(focus(), window_->control_handle(row.control)) << "Enter moved the focus";
    }
    EXPECT_EQ(double_clicks_, 0) << "Enter is no double-click: it pastes nothing";
    EXPECT_NE(window_->handle(), nullptr) << "Enter closed the window";
}

TEST_F(ShownWindow, SpacePressesTheFocusedButton)
{
    set_focus(control::download_button);
    press(control::download_button, VK_SPACE);
    // Space on the focused download button counts one download and presses no other button.
    EXPECT_EQ(downloads_, 1);
    EXPECT_EQ(homepages_, 0);
}

// The multi-line box lets Tab and Shift+Tab move on, as every other box does,
// and keeps Enter for a new line.
TEST_F(ShownWindow, TabLeavesTheMultiLineBoxWhereEnterStaysANewLine)
{
    set_focus(control::source_box);
    // Tab moves on to the image base box, next in the tab cycle, and types no tab into the source
    // box, which stays empty.
    press(control::source_box, VK_TAB);
    EXPECT_EQ(focus(), window_->control_handle(control::image_base_box));
    EXPECT_EQ(from_worker([&] { return window_->read_text(control::source_box); }), GbkText());

    HWND source = window_->control_handle(control::source_box);
    // A MSG built for Enter; WM_GETDLGCODE with it asks the box whether it wants that key, and
    // DLGC_WANTALLKEYS means it keeps Enter.
    MSG enter{source, WM_KEYDOWN, VK_RETURN, 1, 0, {}};
    EXPECT_TRUE(SendMessageW(source, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&enter)) & DLGC_WANTALLKEYS);
}

// Each label is made right before its box, where the system's label search
// finds it.
TEST_F(ShownWindow, EachLabelIsMadeRightBeforeItsBox)
{
    namespace c = control;
    const std::pair<std::string_view, std::string_view> labels[] = {
        {c::label_book_page, c::book_address_box},
        {c::label_title, c::title_box},
        {c::label_thread_count, c::thread_count_box},
        {c::label_page_count, c::page_count_box},
    };
    for (const auto& [label, box] : labels)
        EXPECT_EQ(GetWindow(window_->control_handle(box), GW_HWNDPREV), window_->control_handle(label)) << box;
}

// What a screen reader hears of each control, asked on the control's own
// window as a screen reader asks.
TEST_F(ShownWindow, AScreenReaderHearsEveryControlsName)
{
    // COM is started on the test thread before AccessibleObjectFromWindow is called and ended at
    // the end of the test.
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // Defined here: the one that mingw-w64's libraries bring did not match.
    const IID accessible_interface = {0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
    const auto ask = [&](std::string_view control, auto question) {
        IAccessible* object = nullptr;
        // "<no object>" marks a control for which no accessible object came back, apart from an
        // object whose answer is empty.
        std::wstring answer = L"<no object>";
        if (SUCCEEDED(AccessibleObjectFromWindow(window_->control_handle(control), static_cast<DWORD>(OBJID_CLIENT),
                                                 accessible_interface, reinterpret_cast<void**>(&object))) &&
            object) {
            VARIANT self;
            VariantInit(&self);
            self.vt = VT_I4;
            self.lVal = CHILDID_SELF;
            BSTR text = nullptr;
            // A failed call or a null string gives an empty answer; SysFreeString does nothing
            // with null.
            answer = SUCCEEDED(question(object, self, &text)) && text ? std::wstring(text, SysStringLen(text))
                                                                       : std::wstring();
            SysFreeString(text);
            object->Release();
        }
        // Answers go to UTF-8 to be compared with the UTF-8 literals below.
        return utf16_to_utf8(answer);
    };
    const auto name = [&](std::string_view control) {
        return ask(control, [](IAccessible* object, VARIANT self, BSTR* text) { return object->get_accName(self, text); });
    };
    const auto description = [&](std::string_view control) {
        return ask(control, [](IAccessible* object, VARIANT self, BSTR* text) {
            return object->get_accDescription(self, text);
        });
    };
    const auto value = [&](std::string_view control) {
        return ask(control, [](IAccessible* object, VARIANT self, BSTR* text) { return object->get_accValue(self, text); });
    };
    namespace c = control;
    const std::pair<std::string_view, const char*> names[] = {
        {c::book_address_box, "书籍页："}, {c::title_box, "书名："},     {c::thread_count_box, "线程数："},
        {c::page_count_box, "页数："},     {c::cover_box, "封面"},       {c::progress_bar, "下载进度"},
        {c::homepage_button, "Pagora主页"}, {c::download_button, "下载"}, {c::source_box, "源代码"},
        {c::image_base_box, "图片地址"},
    };
    for (const auto& [control, expected] : names) EXPECT_EQ(name(control), expected) << control;
    EXPECT_NE(description(c::book_address_box).find("Enter"), std::string::npos);

    // The progress bar's value is its position followed by a percent sign.
    window_->write_position(c::progress_bar, 42);
    EXPECT_EQ(value(c::progress_bar), "42%");
    // With no picture the cover has no description; with one it takes the title box's text, and an
    // empty picture takes it away again, so the description follows the picture as well as the
    // title.
    EXPECT_EQ(description(c::cover_box), "");
    window_->write_text(c::title_box, utf8_to_gbk("海边的灯塔"));
    window_->write_picture(c::cover_box, pagora::testing::make_jpeg(20, 30, 1));
    EXPECT_EQ(description(c::cover_box), "海边的灯塔");
    window_->write_picture(c::cover_box, {});
    EXPECT_EQ(description(c::cover_box), "");
    CoUninitialize();
}

} // namespace
} // namespace pagora

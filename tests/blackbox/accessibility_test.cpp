// The real program as a user without a mouse meets it: what a screen reader
// hears of the window (its accessibility tree over AT-SPI, on a bus of the
// test's own), and the whole road by keys alone: the address typed into the
// book address box and loaded with Enter, Tab to 下载, Space, the completion
// box read and closed with Enter, Esc.
#include "accessibility_bus.h"
#include "blackbox_fixture.h"
#include "fake_book_site.h"
#include "jpeg_fixture.h"

#include <algorithm>
#include <fstream>
#include <thread>

using namespace pagora::blackbox;
using namespace pagora::testing;
using namespace std::chrono_literals;

namespace {

// The program's name on the accessibility bus.
const std::string program_name = "Pagora 图书杂志下载";
const std::string book_title = "键盘之书";

struct Place {
    int x, y, width, height;
};

// The controls that take the focus, in reading order (left to right, top to
// bottom, the buttons last among what the user sees; the two boxes below the
// window's bottom edge after them), each with what names it: the label the
// user sees before it, or a name of its own.
struct Focusable {
    const char* control;
    Place place;
    const char* role;
    const char* name;
    std::optional<Place> label;
};
const Focusable focus_cycle[] = {
    {"书籍地址框", {192, 8, 200, 32}, "text", "书籍页：", Place{144, 8, 48, 32}},
    {"书名框", {432, 7, 192, 32}, "text", "书名：", Place{392, 3, 40, 40}},
    {"编辑框_线程数", {193, 61, 24, 24}, "text", "线程数：", Place{148, 61, 48, 24}},
    {"页数框", {493, 59, 27, 32}, "text", "页数：", Place{458, 58, 30, 32}},
    {"Zelqua主页", {184, 104, 80, 48}, "push button", "Pagora主页", std::nullopt},
    {"按钮2", {528, 105, 80, 47}, "push button", "下载", std::nullopt},
    {"源代码框", {16, 240, 360, 480}, "text", "源代码", std::nullopt},
    {"下载绝对地址框", {192, 288, 440, 40}, "text", "图片地址", std::nullopt},
};
constexpr Place cover_place{16, 8, 116, 160};
constexpr Place progress_bar_place{222, 59, 234, 32};
constexpr Place progress_label_place{576, 60, 32, 28};

const AccessibleNode* node_at(const std::vector<AccessibleNode>& tree, Place place)
{
    for (const AccessibleNode& node : tree)
        if (node.depth == 2 || node.depth == 3)
            if (node.at(place.x, place.y, place.width, place.height)) return &node;
    return nullptr;
}

template <typename Condition>
bool wait_until(Condition condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(100ms);
    }
    return true;
}

class KeyboardAndScreenReader : public Blackbox {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(Blackbox::SetUp());
        bus = std::make_unique<AccessibilityBus>(*display);
        ASSERT_EQ(bus->fault(), "");
        extra_environment = bus->environment();
        ASSERT_NO_FATAL_FAILURE(start());
        ASSERT_TRUE(bus->wait_for_program(program_name, 20s)) << "the program is not on the accessibility bus";
    }

    // The tree as the test saw it, kept for people beside the screenshots.
    std::vector<AccessibleNode> tree(const std::string& name)
    {
        std::ofstream(folder / (name + ".txt")) << bus->dump(program_name);
        return bus->tree(program_name);
    }

    // Waits until the control at the place has the focus; gives the name of
    // what has it then (or "<none>").
    std::string wait_for_focus_at(Place place)
    {
        std::optional<AccessibleNode> focus;
        wait_until(
            [&] {
                focus = bus->focused(program_name);
                return focus && focus->at(place.x, place.y, place.width, place.height);
            },
            5s);
        return focus ? focus->name : "<none>";
    }

    std::unique_ptr<AccessibilityBus> bus;
};

TEST_F(KeyboardAndScreenReader, EveryControlIsNamedAfterTheLabelBesideIt)
{
    const std::vector<AccessibleNode> nodes = tree("tree-at-start");
    ASSERT_FALSE(nodes.empty());
    EXPECT_EQ(nodes[1].name, "Pagora 图书杂志下载@By：1.02");
    EXPECT_EQ(nodes[1].role, "frame");

    for (const Focusable& row : focus_cycle) {
        SCOPED_TRACE(row.control);
        const AccessibleNode* node = node_at(nodes, row.place);
        ASSERT_NE(node, nullptr) << "no object in the control's place";
        EXPECT_EQ(node->role, row.role);
        EXPECT_TRUE(node->has("focusable"));
        EXPECT_EQ(node->name, row.name);
        if (!row.label) continue;
        // Named after the label the user sees: the label's own text.
        const AccessibleNode* label = node_at(nodes, *row.label);
        ASSERT_NE(label, nullptr) << "no label before the box";
        EXPECT_EQ(label->role, "label");
        EXPECT_EQ(node->name, label->name);
        EXPECT_NE(node->relations.find("labelled by:" + label->name), std::string::npos) << node->relations;
        // The label comes right before its box, as the user reads them.
        EXPECT_EQ(&*std::prev(std::find_if(nodes.begin(), nodes.end(), [&](const AccessibleNode& n) { return &n == node; })),
                  label);
    }
    // Nothing else takes the focus, and everything that does is named.
    for (const AccessibleNode& node : nodes)
        if (node.has("focusable")) {
            EXPECT_FALSE(node.name.empty()) << node.role << " at " << node.x << "," << node.y;
            EXPECT_TRUE(std::any_of(std::begin(focus_cycle), std::end(focus_cycle),
                                    [&](const Focusable& row) {
                                        return node.at(row.place.x, row.place.y, row.place.width, row.place.height);
                                    }))
                << node.role << " " << node.name << " takes the focus";
        }

    const AccessibleNode* book_address = node_at(nodes, focus_cycle[0].place);
    ASSERT_NE(book_address, nullptr);
    EXPECT_NE(book_address->description.find("Enter"), std::string::npos) << "it does not say how a book is loaded";
    const AccessibleNode* cover = node_at(nodes, cover_place);
    ASSERT_NE(cover, nullptr);
    EXPECT_EQ(cover->name, "封面");
    const AccessibleNode* bar = node_at(nodes, progress_bar_place);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->role, "progress bar");
    EXPECT_EQ(bar->name, "下载进度");
    EXPECT_EQ(bar->value, "0");
}

TEST_F(KeyboardAndScreenReader, TheWholeRoadByKeysAlone)
{
    FakeBookSite server;
    server.set_title(book_title);
    server.set_page_count("2");
    server.set_image_maker([](int page) -> std::optional<std::string> {
        return std::string(pagora::as_chars(make_jpeg(page * 20 + 40, 90, page)));
    });

    // The window comes up with the focus in the book address box.
    display->run("xdotool windowfocus --sync " + window_id);
    EXPECT_EQ(wait_for_focus_at(focus_cycle[0].place), "书籍页：");

    // The address typed over the sample one, then Enter.
    keys("ctrl+a");
    type(server.book_address());
    keys("Return");
    ASSERT_TRUE(server.wait_for_request(server.image_path(1), 30s))
        << "Enter loaded nothing; requests: " << ::testing::PrintToString(server.targets());
    ASSERT_TRUE(wait_until([&] { return std::filesystem::is_directory(folder / book_title); }, 10s))
        << "no folder named after the title";
    std::vector<AccessibleNode> nodes;
    ASSERT_TRUE(wait_until(
        [&] {
            nodes = bus->tree(program_name);
            const AccessibleNode* cover = node_at(nodes, cover_place);
            return cover && cover->description == book_title;
        },
        10s))
        << "the cover does not describe the book\n" << bus->dump(program_name);
    tree("tree-book-loaded");
    EXPECT_EQ(node_at(nodes, focus_cycle[0].place)->text, server.book_address());
    EXPECT_EQ(node_at(nodes, focus_cycle[1].place)->text, book_title);
    EXPECT_EQ(node_at(nodes, focus_cycle[3].place)->text, "2");
    EXPECT_EQ(node_at(nodes, cover_place)->role, "image");
    EXPECT_EQ(node_at(nodes, cover_place)->name, "封面");
    screen_shot("1-book-loaded-by-enter");

    // Tab goes round every box and button in reading order, back to the start.
    std::vector<std::string> order, expected;
    for (std::size_t step = 1; step <= std::size(focus_cycle); ++step) {
        const Focusable& next = focus_cycle[step % std::size(focus_cycle)];
        keys("Tab");
        order.push_back(wait_for_focus_at(next.place));
        expected.push_back(next.name);
    }
    EXPECT_EQ(order, expected);
    std::ofstream focus_order(folder / "focus-order.txt");
    for (const std::string& name : order) focus_order << name << "\n";

    // Tab to 下载 and Space.
    keys("Tab Tab Tab Tab Tab");
    ASSERT_EQ(wait_for_focus_at(focus_cycle[5].place), "下载");
    screen_shot("2-focus-on-download");
    keys("space");
    const auto box = display->wait_for_window("信息：", 60s);
    ASSERT_TRUE(box.has_value()) << "no completion message";

    // The box is read as a screen reader reads it, and has the focus, so
    // Enter closes it.
    bool read = false;
    wait_until(
        [&] {
            for (const AccessibleNode& node : bus->tree(program_name)) read = read || node.name == "下载完成！";
            return read;
        },
        10s);
    EXPECT_TRUE(read) << "the completion message is not in the tree\n" << bus->dump(program_name);
    tree("tree-completion-box");
    EXPECT_TRUE(wait_until([&] { return display->run("xdotool getwindowfocus") == *box + "\n"; }, 5s))
        << "the completion box does not have the keyboard focus";
    std::this_thread::sleep_for(300ms);
    screen_shot("3-completion-box");
    display->run("xdotool key Return");
    EXPECT_TRUE(display->wait_until_gone("信息：", 10s)) << "Enter did not close the box";
    EXPECT_TRUE(process->running());
    EXPECT_TRUE(std::filesystem::exists(folder / book_title / (book_title + ".pdf")));

    // The progress as a screen reader hears it: the bar at 100 %, the page
    // counter reading its number.
    nodes = bus->tree(program_name);
    ASSERT_NE(node_at(nodes, progress_bar_place), nullptr);
    EXPECT_EQ(node_at(nodes, progress_bar_place)->value, "100");
    ASSERT_NE(node_at(nodes, progress_label_place), nullptr);
    EXPECT_EQ(node_at(nodes, progress_label_place)->name, "2");
    EXPECT_EQ(node_at(nodes, progress_label_place)->description, "下载完成的页数");

    ASSERT_NO_FATAL_FAILURE(press_escape_and_expect_clean_exit());
}

} // namespace

#pragma once

#include "child_process.h"
#include "temporary_folder.h"
#include "x_display.h"

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace pagora::blackbox {

// One object of a program's accessibility tree, as a screen reader sees it
// (what atspi_probe.py prints for it).
struct AccessibleNode {
    int depth = 0;
    std::string role;
    std::string name;
    std::string description;
    std::set<std::string> states; // "focused", "focusable", "showing", "editable", ...
    // Relative to the object's top-level window; width 0 when it has no place.
    int x = 0, y = 0, width = 0, height = 0;
    std::string value; // "-": no value interface
    std::string text;  // "-": no text interface
    std::string relations;

    bool has(const std::string& state) const { return states.count(state) != 0; }
    bool at(int left, int top, int w, int h) const { return x == left && y == top && width == w && height == h; }
};

// A private session bus with the accessibility (AT-SPI) bus on it, for a
// program on the given X display, for as long as the object lives; and a
// screen reader's view of the programs on it, through Debian's pyatspi.
class AccessibilityBus {
public:
    explicit AccessibilityBus(const XDisplay& display);

    // Empty when the buses are up; otherwise what is missing.
    const std::string& fault() const { return fault_; }
    // What a program needs in its environment to be on the bus, its
    // accessibility switched on (Qt: QT_LINUX_ACCESSIBILITY_ALWAYS_ON).
    std::vector<std::string> environment() const;

    // Every object of the program's windows, in the tree's order; empty when
    // the program is not (yet) on the bus.
    std::vector<AccessibleNode> tree(const std::string& program) const;
    // The object that has the keyboard focus, if one has.
    std::optional<AccessibleNode> focused(const std::string& program) const;
    // Waits until the program is on the bus with a top-level window.
    bool wait_for_program(const std::string& program, std::chrono::milliseconds timeout) const;

    // The probe's raw lines, for people to read.
    std::string dump(const std::string& program) const;

private:
    std::vector<AccessibleNode> probe(const std::string& what, const std::string& program) const;

    const XDisplay& display_;
    pagora::testing::TemporaryFolder folder_{"a11y-bus"};
    std::string address_;
    std::string fault_;
    std::unique_ptr<ChildProcess> session_bus_;
};

// The line atspi_probe.py prints for an object; nothing for a line that is
// not one.
std::optional<AccessibleNode> parse_accessible_node(const std::string& line);

} // namespace pagora::blackbox

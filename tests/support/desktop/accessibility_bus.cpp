/*
 * Starts a private D-Bus session bus on the given X display, uses it to start the accessibility
 * bus, and runs a Python probe script against it to read a program's accessibility objects as
 * tab-separated lines. The constructor first checks that every tool exists, then starts
 * dbus-daemon on a socket in folder_, waits for that socket, and polls GetAddress on org.a11y.Bus
 * until it answers. The first failure stops setup and leaves its message in fault_. environment()
 * gives a program under test the variables it needs to join this bus. tree, focused and
 * wait_for_program all go through probe, which parses each output line with parse_accessible_node
 * and drops lines that don't parse.
 */
#include "accessibility_bus.h"

#include <filesystem>
#include <sstream>
#include <thread>

namespace pagora::blackbox {
namespace {

// Debian's programs and Python (which has pyatspi), whatever python3 comes
// first on the path.
constexpr const char* dbus_daemon = "/usr/bin/dbus-daemon";
constexpr const char* dbus_send = "/usr/bin/dbus-send";
constexpr const char* bus_launcher = "/usr/libexec/at-spi-bus-launcher";
constexpr const char* python = "/usr/bin/python3";

// getline keeps empty fields between separators but drops a trailing one, so it is added back:
// "a\t" gives {"a", ""}. Empty text gives no parts.
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream stream(text);
    while (std::getline(stream, part, separator)) parts.push_back(part);
    if (!text.empty() && text.back() == separator) parts.emplace_back();
    return parts;
}

template <typename Condition>
bool wait_until(Condition condition, std::chrono::milliseconds timeout)
{
    // Polls every 100ms. The condition is checked at least once even with a zero timeout, and
    // false is returned only once the deadline has passed with the condition still unmet.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

} // namespace

std::optional<AccessibleNode> parse_accessible_node(const std::string& line)
{
    const std::vector<std::string> fields = split(line, '\t');
    // A node line has exactly nine tab fields, with a decimal depth first. Anything else, such as
    // a blank line or other output, is rejected.
    if (fields.size() != 9 || fields[0].empty() || fields[0].find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    AccessibleNode node;
    node.depth = std::stoi(fields[0]);
    node.role = fields[1];
    node.name = fields[2];
    node.description = fields[3];
    // States are comma-separated; empty entries are skipped, so an empty field gives no states.
    for (const std::string& state : split(fields[4], ','))
        if (!state.empty()) node.states.insert(state);
    // "-" means no geometry. A field that does not split into four parts also leaves x, y, width
    // and height as they were.
    if (fields[5] != "-") {
        const std::vector<std::string> place = split(fields[5], ',');
        if (place.size() == 4) {
            node.x = std::stoi(place[0]);
            node.y = std::stoi(place[1]);
            node.width = std::stoi(place[2]);
            node.height = std::stoi(place[3]);
        }
    }
    node.value = fields[6];
    node.text = fields[7];
    node.relations = fields[8];
    return node;
}

AccessibilityBus::AccessibilityBus(const XDisplay& display) : display_(display)
{
    // The first missing path sets fault_, and nothing is started.
    for (const char* needed : {dbus_daemon, dbus_send, bus_launcher, python, PAGORA_ATSPI_PROBE})
        if (!std::filesystem::exists(needed)) {
            fault_ = std::string(needed) + " is missing (scripts/install-deps.sh installs it)";
            return;
        }
    const std::filesystem::path socket = folder_ / "bus";
    // Every later command reaches the bus through address_.
    address_ = "unix:path=" + socket.string();
    // What the bus starts on demand has its environment: the launcher of the
    // accessibility bus must find the display.
    session_bus_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{dbus_daemon, "--session", "--nofork", "--nopidfile", "--address=" + address_},
        std::vector<std::string>{"DISPLAY=" + display_.name()});
    // The socket file appears once the daemon listens. Setup allows it 10 seconds.
    if (!wait_until([&] { return std::filesystem::exists(socket); }, std::chrono::seconds(10))) {
        fault_ = "the session bus did not come up";
        return;
    }
    // Asking for the accessibility bus starts its launcher (at-spi2-core's
    // service on the session bus), which starts the bus and announces it as
    // org.a11y.Bus, where toolkits and screen readers look.
    const std::string ask = "env DBUS_SESSION_BUS_ADDRESS=" + shell_quote(address_) + " " + dbus_send +
                            " --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress"
                            " >/dev/null 2>&1";
    if (!wait_until(
            [&] {
                // The code starts at -1, so a command that never reports an exit code counts as
                // not up. Exit 0 means GetAddress got a reply.
                int code = -1;
                run_command(ask, &code);
                return code == 0;
            },
            std::chrono::seconds(15)))
        fault_ = "the accessibility bus did not come up";
}

std::vector<std::string> AccessibilityBus::environment() const
{
    // The Qt variable makes Qt programs expose their accessibility objects even when no screen
    // reader is detected.
    return {"DBUS_SESSION_BUS_ADDRESS=" + address_, "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1"};
}

std::string AccessibilityBus::dump(const std::string& program) const
{
    // Returns the probe's raw output with its error text, unparsed, for reading when a check
    // fails.
    return run_command("env DBUS_SESSION_BUS_ADDRESS=" + shell_quote(address_) + " DISPLAY=" + display_.name() +
                       " " + python + " " + PAGORA_ATSPI_PROBE + " tree " + shell_quote(program) + " 2>&1");
}

std::vector<AccessibleNode> AccessibilityBus::probe(const std::string& what, const std::string& program) const
{
    // what names the probe's mode, "tree" or "focused". Error output is discarded so that only
    // node lines reach the parser.
    const std::string output =
        run_command("env DBUS_SESSION_BUS_ADDRESS=" + shell_quote(address_) + " DISPLAY=" + display_.name() + " " +
                    python + " " + PAGORA_ATSPI_PROBE + " " + what + " " + shell_quote(program) + " 2>/dev/null");
    std::vector<AccessibleNode> nodes;
    for (const std::string& line : split(output, '\n'))
        if (auto node = parse_accessible_node(line)) nodes.push_back(std::move(*node));
    return nodes;
}

std::vector<AccessibleNode> AccessibilityBus::tree(const std::string& program) const
{
    return probe("tree", program);
}

std::optional<AccessibleNode> AccessibilityBus::focused(const std::string& program) const
{
    // The deepest object that has the focus and can take it: the control,
    // not a window around it nor a pane inside it.
    std::optional<AccessibleNode> found;
    // Strict > keeps the first of several focusable nodes at the same depth.
    for (AccessibleNode& node : probe("focused", program))
        if (node.has("focusable") && (!found || node.depth > found->depth)) found = std::move(node);
    return found;
}

bool AccessibilityBus::wait_for_program(const std::string& program, std::chrono::milliseconds timeout) const
{
    return wait_until(
        [&] {
            // Each poll runs the probe script again. Waiting ends once any node at depth 1
            // appears.
            for (const AccessibleNode& node : tree(program))
                if (node.depth == 1) return true;
            return false;
        },
        timeout);
}

} // namespace pagora::blackbox

// A link with latency and a rate limit, in user space: one TUN device in each
// of two network namespaces, and every packet read from one written to the
// other after the one-way delay and its time on a wire of the given rate.
// The kernel here has no netem; this stands in for it. Runs until killed.
#include "commands.h"
#include "stats.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <linux/if.h>
#include <linux/if_tun.h>
#include <poll.h>
#include <sched.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

namespace pagora::bench {
namespace {

using Clock = std::chrono::steady_clock;

// Opens a TUN device of that name inside the named namespace (ip netns).
int open_tun_in(const std::string& namespace_name, const std::string& device)
{
    const int ns = ::open(("/run/netns/" + namespace_name).c_str(), O_RDONLY | O_CLOEXEC);
    if (ns < 0 || ::setns(ns, CLONE_NEWNET) != 0) {
        std::perror(("delay-line: namespace " + namespace_name).c_str());
        return -1;
    }
    ::close(ns);
    const int fd = ::open("/dev/net/tun", O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        std::perror("delay-line: /dev/net/tun");
        return -1;
    }
    ifreq request{};
    request.ifr_flags = IFF_TUN | IFF_NO_PI;
    std::strncpy(request.ifr_name, device.c_str(), IFNAMSIZ - 1);
    if (::ioctl(fd, TUNSETIFF, &request) != 0) {
        std::perror("delay-line: TUNSETIFF");
        return -1;
    }
    return fd;
}

struct Packet {
    Clock::time_point due;
    std::vector<char> bytes;
};

// One direction of the link: packets leave the wire one after another at the
// rate, then arrive after the delay.
struct Direction {
    int from = -1;
    int to = -1;
    Clock::time_point wire_free{};
    std::deque<Packet> in_flight;
};

} // namespace

int delay_line_command(const Arguments& args)
{
    const std::string ns_a = argument(args, 0, "NAMESPACE_A");
    const std::string tun_a = argument(args, 1, "TUN_A");
    const std::string ns_b = argument(args, 2, "NAMESPACE_B");
    const std::string tun_b = argument(args, 3, "TUN_B");
    const auto delay = std::chrono::microseconds(std::stoll(argument(args, 4, "ONE_WAY_DELAY_US")));
    const double bits_per_second = std::stod(argument(args, 5, "MBIT_PER_S")) * 1e6;

    const int a = open_tun_in(ns_a, tun_a);
    const int b = a < 0 ? -1 : open_tun_in(ns_b, tun_b);
    if (a < 0 || b < 0) return 1;
    std::puts("ready");
    std::fflush(stdout);

    Direction directions[2];
    directions[0].from = a;
    directions[0].to = b;
    directions[1].from = b;
    directions[1].to = a;
    std::vector<char> buffer(65536);
    for (;;) {
        const auto now = Clock::now();
        for (auto& d : directions) {
            while (!d.in_flight.empty() && d.in_flight.front().due <= now) {
                const auto& bytes = d.in_flight.front().bytes;
                [[maybe_unused]] const ssize_t written = ::write(d.to, bytes.data(), bytes.size());
                d.in_flight.pop_front();
            }
        }
        int timeout_ms = 1000;
        for (const auto& d : directions) {
            if (d.in_flight.empty()) continue;
            const auto wait = std::chrono::ceil<std::chrono::milliseconds>(d.in_flight.front().due - Clock::now());
            timeout_ms = std::min(timeout_ms, static_cast<int>(std::max<long long>(0, wait.count())));
        }
        pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
        if (::poll(fds, 2, timeout_ms) < 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (!(fds[i].revents & POLLIN)) continue;
            const ssize_t n = ::read(fds[i].fd, buffer.data(), buffer.size());
            if (n <= 0) continue;
            Direction& d = directions[i];
            const auto arrived = Clock::now();
            const auto on_wire = std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double>(static_cast<double>(n) * 8.0 / bits_per_second));
            d.wire_free = std::max(d.wire_free, arrived) + on_wire;
            d.in_flight.push_back({d.wire_free + delay, std::vector<char>(buffer.begin(), buffer.begin() + n)});
        }
    }
}

} // namespace pagora::bench

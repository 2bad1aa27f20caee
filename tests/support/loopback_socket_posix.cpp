/*
 * POSIX form of the loopback calls. Each Socket holds a plain descriptor, every socket is opened
 * close-on-exec, and every address is 127.0.0.1. Failures are reported as no_socket, false, a
 * negative count or port 0, never as exceptions. A server waits with wait_readable before it calls
 * accept.
 */
#include "loopback_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace pagora::testing::loopback {
namespace {

int fd(Socket socket) { return static_cast<int>(socket); }

sockaddr_in loopback_address(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    return address;
}

// Gives 0 when the address can't be read. After binding to port 0, this is how the port the system
// picked is learned.
int port_of(int socket)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
    return ntohs(address.sin_port);
}

} // namespace

Socket listen(int* port)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) return no_socket;
    const int yes = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address = loopback_address(0);
    if (::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(socket, 64) != 0) {
        ::close(socket);
        return no_socket;
    }
    *port = port_of(socket);
    return socket;
}

bool wait_readable(Socket socket, std::chrono::milliseconds timeout)
{
    pollfd waiting{fd(socket), POLLIN, 0};
    // Timeout and error both give false.
    return ::poll(&waiting, 1, static_cast<int>(timeout.count())) > 0;
}

Socket accept(Socket listening)
{
    // The peer's address isn't wanted, so both address arguments are null.
    const int socket = ::accept4(fd(listening), nullptr, nullptr, SOCK_CLOEXEC);
    return socket < 0 ? no_socket : socket;
}

Socket connect(int port)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) return no_socket;
    sockaddr_in address = loopback_address(port);
    if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(socket);
        return no_socket;
    }
    return socket;
}

long receive(Socket socket, char* buffer, std::size_t size)
{
    return static_cast<long>(::recv(fd(socket), buffer, size, 0));
}

bool send_all(Socket socket, std::string_view data)
{
    while (!data.empty()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return rather than SIGPIPE.
        // Short writes loop until every byte is sent.
        const ssize_t n = ::send(fd(socket), data.data(), data.size(), MSG_NOSIGNAL);
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

void reset(Socket socket)
{
    // Lingering with a zero time makes the later close discard unsent data and end with a reset
    // instead of an orderly close. The descriptor stays open, so close must still be called.
    linger hard{1, 0};
    ::setsockopt(fd(socket), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    ::shutdown(fd(socket), SHUT_RDWR);
}

void shutdown_write(Socket socket) { ::shutdown(fd(socket), SHUT_WR); }

void shutdown_both(Socket socket) { ::shutdown(fd(socket), SHUT_RDWR); }

void close(Socket socket) { ::close(fd(socket)); }

int refused_port()
{
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) return 0;
    sockaddr_in address = loopback_address(0);
    // The port is bound but never listened on and is closed at once. A connect there is refused
    // unless something else has taken the port since.
    const int port =
        ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ? port_of(socket) : 0;
    ::close(socket);
    return port;
}

} // namespace pagora::testing::loopback

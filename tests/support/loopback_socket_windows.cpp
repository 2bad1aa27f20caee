#include "loopback_socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

namespace pagora::testing::loopback {
namespace {

// Converts a Socket back to the Winsock handle it was cast from.
SOCKET handle(Socket socket) { return static_cast<SOCKET>(socket); }

// Winsock wants starting once per process before the first socket.
void start_winsock()
{
    // A function-local static runs its initializer exactly once, even when several threads race to
    // it, so WSAStartup is called at most once per process.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    (void)started;
}

sockaddr_in loopback_address(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // htonl and htons put the loopback address and the port into network byte order; a port of 0
    // asks the system to pick a free one.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<u_short>(port));
    return address;
}

int port_of(SOCKET socket)
{
    sockaddr_in address{};
    int length = sizeof address;
    // Returns 0 when the name cannot be read, so callers treat 0 as "no port".
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
    return ntohs(address.sin_port);
}

} // namespace

Socket listen(int* port)
{
    start_winsock();
    const SOCKET socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (socket == INVALID_SOCKET) return no_socket;
    // Unlike SO_REUSEADDR on POSIX, Winsock's would let another socket take
    // the port away; exclusive use is what the tests want.
    const BOOL yes = TRUE;
    ::setsockopt(socket, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes), sizeof yes);
    // With port 0 the system chooses the port, and port_of reads back which one it chose.
    sockaddr_in address = loopback_address(0);
    // A backlog of 64 lets that many pending connections queue before accept is called.
    if (::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(socket, 64) != 0) {
        ::closesocket(socket);
        return no_socket;
    }
    *port = port_of(socket);
    return static_cast<Socket>(socket);
}

bool wait_readable(Socket socket, std::chrono::milliseconds timeout)
{
    // On a listening socket, POLLRDNORM signals that a connection is waiting to be accepted.
    WSAPOLLFD waiting{handle(socket), POLLRDNORM, 0};
    // A time-out (0) and an error (SOCKET_ERROR) both give false.
    return ::WSAPoll(&waiting, 1, static_cast<INT>(timeout.count())) > 0;
}

Socket accept(Socket listening)
{
    const SOCKET socket = ::accept(handle(listening), nullptr, nullptr);
    return socket == INVALID_SOCKET ? no_socket : static_cast<Socket>(socket);
}

Socket connect(int port)
{
    start_winsock();
    const SOCKET socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (socket == INVALID_SOCKET) return no_socket;
    sockaddr_in address = loopback_address(port);
    if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::closesocket(socket);
        return no_socket;
    }
    return static_cast<Socket>(socket);
}

long receive(Socket socket, char* buffer, std::size_t size)
{
    // Returns the byte count, 0 when the peer has closed its side, or SOCKET_ERROR (-1) on
    // failure.
    return ::recv(handle(socket), buffer, static_cast<int>(size), 0);
}

bool send_all(Socket socket, std::string_view data)
{
    while (!data.empty()) {
        // send may write fewer bytes than asked, so the loop keeps sending what is left; for
        // example, 10 bytes sent out of 25 leaves 15.
        const int n = ::send(handle(socket), data.data(), static_cast<int>(data.size()), 0);
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

void reset(Socket socket)
{
    // Linger on with a zero timeout makes the later closesocket abort the connection instead of
    // closing it gracefully.
    linger hard{1, 0};
    ::setsockopt(handle(socket), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&hard), sizeof hard);
    ::shutdown(handle(socket), SD_BOTH);
}

void shutdown_write(Socket socket) { ::shutdown(handle(socket), SD_SEND); }

void shutdown_both(Socket socket) { ::shutdown(handle(socket), SD_BOTH); }

void close(Socket socket) { ::closesocket(handle(socket)); }

int refused_port()
{
    start_winsock();
    const SOCKET socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (socket == INVALID_SOCKET) return 0;
    sockaddr_in address = loopback_address(0);
    // The port is bound but never listened on, and the socket is closed at once, so nothing
    // accepts on it afterwards; a connect to it is expected to be refused.
    const int port =
        ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ? port_of(socket) : 0;
    ::closesocket(socket);
    return port;
}

} // namespace pagora::testing::loopback

#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

// The few socket calls the test servers make, on 127.0.0.1 only. Each
// platform has its own file of them (loopback_socket_posix.cpp here), so the
// servers above stay the same everywhere.
namespace pagora::testing::loopback {

// Wide enough for a POSIX descriptor and for a Winsock SOCKET.
using Socket = std::intptr_t;
inline constexpr Socket no_socket = -1;

// A listening socket on 127.0.0.1 on a port the system picks; no_socket when
// that fails. The port goes to *port.
Socket listen(int* port);
// True when a connection waits on the listening socket within the time.
bool wait_readable(Socket socket, std::chrono::milliseconds timeout);
// The next waiting connection, or no_socket.
Socket accept(Socket listening);
// A connection to 127.0.0.1:port, or no_socket.
Socket connect(int port);

// Up to size bytes; 0 at the peer's end, negative on error.
long receive(Socket socket, char* buffer, std::size_t size);
// Writes all of data; false once the peer is gone (never a signal).
bool send_all(Socket socket, std::string_view data);
// Ends the connection with a TCP reset instead of an orderly close.
void reset(Socket socket);
// Ends writing (the peer reads its end); with both, wakes a blocked reader too.
void shutdown_write(Socket socket);
void shutdown_both(Socket socket);
void close(Socket socket);

// A port on 127.0.0.1 that was free a moment ago: nothing listens there.
int refused_port();

} // namespace pagora::testing::loopback

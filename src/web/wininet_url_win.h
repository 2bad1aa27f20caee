#pragma once

#include <windows.h>
#include <wininet.h>

#include <optional>
#include <string>

namespace pagora {

// An http or https address as WinINet cracks it, for the two clients of the
// Windows internet layer: the web page request and the page transfer.
struct WebTarget {
    bool secure = false;
    std::string host;
    INTERNET_PORT port = 0;
    std::string object; // path and query as written, without the fragment, starting with "/"
};

// Nothing for an address that is not http or https or has no host.
std::optional<WebTarget> crack_web_address(const std::string& address);

} // namespace pagora

#pragma once

#include "text/bytes.h"

#include <windows.h>
#include <wininet.h>

#include <optional>
#include <string>
#include <string_view>

// The one redirect loop of the two WinINet clients, the web page request and
// the page transfer. Both open their requests without WinINet's own redirects
// and follow them here: WinINet would carry every header line along to
// another server, and under Wine it follows a redirect loop without end. The
// loop keeps the cap and the redirect statuses of web/transfer_rules.h; each
// client says how it sends and whether and how it goes on to where a
// redirect points.
namespace pagora {

// Sends the request with its header lines (CR LF between them, none when
// empty) and body, and waits for the head of the answer: nothing when it
// came, else the WinINet error that tells why not. A send that succeeds
// without a status line fails with ERROR_INTERNET_CONNECTION_RESET: the
// server closed before a head arrived (WinINet under Wine lets such a send
// succeed).
std::optional<DWORD> send_for_head(HINTERNET request, std::string_view headers, const Bytes& body);

// An answer that sends the request on: a redirect status and the Location,
// as the server wrote it.
struct Redirect {
    DWORD status = 0;
    std::string location;
};

// What a client makes of a redirect.
enum class NextHop {
    follow,  // the request is ready to go to where it points
    stop,    // the redirect's answer stands as the answer
    fail,    // the client cannot go on (it keeps why)
};

// A client's side of the loop.
class RedirectingRequest {
public:
    // Sends the request as it stands (with send_for_head); false when no
    // answer's head came (the client keeps why).
    virtual bool send() = 0;
    // The request handle whose answer came last.
    virtual HINTERNET answered() const = 0;
    // Readies the request for where the redirect points, or says why not.
    virtual NextHop on_redirect(const Redirect& redirect) = 0;

protected:
    ~RedirectingRequest() = default;
};

enum class RedirectsEnd {
    answered, // the last answer stands: not a redirect, or one the client stopped at
    failed,   // a send failed, or the client could not go on
    too_many, // the answer after the most redirects a request follows was one more
};

// Sends, and while the answer is a redirect that the client follows, sends
// again: at most most_redirects times.
RedirectsEnd follow_redirects(RedirectingRequest& request);

} // namespace pagora

/*
 * Runs the redirect loop. follow_redirects sends through the client's RedirectingRequest and reads
 * the status of the answer. It hands each redirect that has a Location back to the client, until
 * an answer is not a redirect, a send fails, the client stops or fails, or the cap is passed.
 * send_for_head treats a successful send with no readable status as a connection reset.
 */
#include "web/wininet_redirects_win.h"

#include "web/transfer_rules.h"
#include "web/wininet_url_win.h"

namespace pagora {
namespace {

DWORD status_of(HINTERNET request)
{
    DWORD status = 0;
    DWORD size = sizeof status;
    // A failed status query gives 0, which send_for_head takes to mean no head arrived.
    if (!HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr)) return 0;
    return status;
}

// The redirect the request's answer asks for: a redirect status with a
// Location; nothing for any other answer.
std::optional<Redirect> redirect_of(HINTERNET request)
{
    Redirect redirect;
    redirect.status = status_of(request);
    if (!is_redirect_status(redirect.status)) return std::nullopt;
    redirect.location = header_text(request, HTTP_QUERY_LOCATION);
    // A redirect status without a Location is treated as the final answer.
    if (redirect.location.empty()) return std::nullopt;
    return redirect;
}

} // namespace

std::optional<DWORD> send_for_head(HINTERNET request, std::string_view headers, const Bytes& body)
{
    // Empty headers and an empty body are passed as null pointers with zero lengths.
    if (!HttpSendRequestA(request, headers.empty() ? nullptr : headers.data(), static_cast<DWORD>(headers.size()),
                          body.empty() ? nullptr : const_cast<std::uint8_t*>(body.data()),
                          static_cast<DWORD>(body.size())))
        return GetLastError();
    if (status_of(request) == 0) return ERROR_INTERNET_CONNECTION_RESET;
    return std::nullopt;
}

RedirectsEnd follow_redirects(RedirectingRequest& request)
{
    // followed counts the redirects already followed. With most_redirects at N, N redirects are
    // followed, and a redirect in the answer after them returns too_many. That answer is then the
    // one left on the handle.
    for (int followed = 0;; ++followed) {
        if (!request.send()) return RedirectsEnd::failed;
        const std::optional<Redirect> redirect = redirect_of(request.answered());
        if (!redirect) return RedirectsEnd::answered;
        if (followed == most_redirects) return RedirectsEnd::too_many;
        switch (request.on_redirect(*redirect)) {
        case NextHop::follow: break;
        case NextHop::stop: return RedirectsEnd::answered;
        case NextHop::fail: return RedirectsEnd::failed;
        }
    }
}

} // namespace pagora

#include "web/internet_api.h"

#include "web/transfer_limits.h"
#include "web/transfer_rules.h"
#include "web/url.h"
#include "web/wininet_redirects_win.h"
#include "web/wininet_url_win.h"

#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The internet layer over the system's own WinINet: each call is the WinINet
// call of the same name with the same values. What is added keeps the same
// limits as elsewhere: the transfer limits as WinINet's timeouts, a cap on the
// body kept, and header text that cannot smuggle a line break.
namespace pagora::internet {

static_assert(flag_reload == INTERNET_FLAG_RELOAD && flag_need_file == INTERNET_FLAG_NEED_FILE &&
              flag_no_cookies == INTERNET_FLAG_NO_COOKIES && flag_no_auto_redirect == INTERNET_FLAG_NO_AUTO_REDIRECT &&
              flag_secure == INTERNET_FLAG_SECURE &&
              flag_ignore_redirect_to_https == INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS &&
              flag_ignore_redirect_to_http == INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTP);
static_assert(static_cast<DWORD>(AccessType::direct) == INTERNET_OPEN_TYPE_DIRECT &&
              static_cast<DWORD>(AccessType::proxy) == INTERNET_OPEN_TYPE_PROXY &&
              static_cast<DWORD>(Service::http) == INTERNET_SERVICE_HTTP &&
              static_cast<DWORD>(QueryLevel::raw_headers_crlf) == HTTP_QUERY_RAW_HEADERS_CRLF);

struct Handle {
    HINTERNET handle = nullptr;
    // Connections and requests: the internet handle they were made through.
    HINTERNET session = nullptr;
    // Requests only: what they were opened with, for the requests that
    // follow a redirect; the connection of the latest one when it went to
    // another server; and what the body may still grow by and until when.
    std::string host;
    int port = 0;
    std::string verb;
    std::string object;
    std::string version;
    std::uint32_t flags = 0;
    std::uintptr_t context = 0;
    HINTERNET redirected_connection = nullptr;
    TransferLimits limits{};
    std::size_t body_read = 0;
    std::chrono::steady_clock::time_point sent_at{};
    std::chrono::steady_clock::time_point last_bytes_at{};
    bool sent = false;
};

namespace {

thread_local std::uint32_t last_error_number = 0;
thread_local TransferFault last_fault_value = TransferFault::none;

// Why the calling thread's request failed, as a fault and as its number.
void record(TransferFault fault, std::uint32_t number)
{
    last_fault_value = fault;
    last_error_number = number;
}

void record(TransferFault fault)
{
    record(fault, internet::error_number_of(fault));
}

// A failed WinINet call: the fault both WinINet clients read from its error,
// in the layer's own numbers (internet_api.h), or a handle error of this
// layer.
void record(DWORD error, std::chrono::steady_clock::time_point sent_at, const TransferLimits& limits)
{
    switch (error) {
    case ERROR_INVALID_HANDLE:
    case ERROR_INTERNET_INVALID_OPERATION:
    case ERROR_INTERNET_INCORRECT_HANDLE_TYPE: record(TransferFault::other, error_invalid_handle); break;
    default: record(send_fault(error, sent_at, limits)); break;
    }
}

Handle* wrap(HINTERNET handle)
{
    if (!handle) return nullptr;
    auto wrapper = std::make_unique<Handle>();
    wrapper->handle = handle;
    return wrapper.release();
}

// The header lines as WinINet takes them: joined by CR LF.
std::string header_block(const std::vector<std::string>& lines)
{
    std::string block;
    for (const std::string& line : lines) {
        if (!block.empty()) block += "\r\n";
        block += line;
    }
    return block;
}

const char* or_null(const std::string& text)
{
    return text.empty() ? nullptr : text.c_str();
}

// Where a redirect sends the request next.
struct NextAddress {
    bool secure = false;
    std::string host;
    int port = 0;
    std::string object;
    bool turns_into_get = false;
};

// Where the redirect sends the request, if the request's flags let it go
// there (http and https only).
std::optional<NextAddress> next_address(const Handle& request, const Redirect& redirect)
{
    const bool secure = (request.flags & flag_secure) != 0;
    const std::string base = std::string(secure ? "https://" : "http://") + request.host + ":" +
                             std::to_string(request.port != 0 ? request.port : secure ? 443 : 80) + request.object;
    const std::string combined = combine_web_address(base, redirect.location);
    if (combined.empty()) return std::nullopt;
    const std::optional<WebTarget> target = crack_web_address(combined);
    if (!target || !follows_redirect(request.flags, secure, target->secure)) return std::nullopt;
    NextAddress next;
    next.secure = target->secure;
    next.host = target->host;
    next.port = target->port;
    next.object = wire_address(GbkText(target->object));
    next.turns_into_get = redirect_turns_into_get(redirect.status, request.verb);
    return next;
}

// Replaces the request's WinINet request by one for the redirect's address,
// through the same internet handle (and so the same agent and proxy).
bool reopen(Handle& request, const NextAddress& next)
{
    HINTERNET connection = InternetConnectA(request.session, next.host.c_str(), static_cast<INTERNET_PORT>(next.port),
                                            nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, request.context);
    if (!connection) return false;
    set_timeouts(connection, request.limits);
    std::uint32_t flags = request.flags & ~(flag_secure);
    if (next.secure) flags |= flag_secure;
    const std::string verb = next.turns_into_get ? "GET" : request.verb;
    HINTERNET opened = HttpOpenRequestA(connection, verb.c_str(), next.object.c_str(), or_null(request.version),
                                        nullptr, nullptr, flags | INTERNET_FLAG_NO_AUTO_REDIRECT, request.context);
    if (!opened) {
        InternetCloseHandle(connection);
        return false;
    }
    set_timeouts(opened, request.limits);
    InternetCloseHandle(request.handle);
    if (request.redirected_connection) InternetCloseHandle(request.redirected_connection);
    request.handle = opened;
    request.redirected_connection = connection;
    request.host = next.host;
    request.port = next.port;
    request.verb = verb;
    request.object = next.object;
    request.flags = flags;
    return true;
}

// The body ended before the length its head announced (a HEAD request's, and
// an answer that has no body, announce a length they do not send).
bool ends_short_of_announced_length(const Handle& request)
{
    if (request.verb == "HEAD") return false;
    DWORD status = 0;
    DWORD announced = 0;
    DWORD size = sizeof status;
    if (!HttpQueryInfoA(request.handle, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr) ||
        status < 200 || status == 204 || status == 304)
        return false;
    size = sizeof announced;
    return HttpQueryInfoA(request.handle, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &announced, &size,
                          nullptr) &&
           request.body_read < announced;
}

// The request's side of the redirect loop: what it sends, and on to another
// address as the rules of the layer say (see send_request).
class FollowedRequest final : public RedirectingRequest {
public:
    FollowedRequest(Handle& request, std::vector<std::string> lines, Bytes body)
        : request_(request), lines_(std::move(lines)), body_(std::move(body))
    {
    }

    bool send() override
    {
        const auto sent_at = std::chrono::steady_clock::now();
        const std::optional<DWORD> error = send_for_head(request_.handle, header_block(lines_), body_);
        request_.sent = !error;
        if (error) record(*error, sent_at, request_.limits);
        request_.last_bytes_at = std::chrono::steady_clock::now();
        return request_.sent;
    }

    HINTERNET answered() const override { return request_.handle; }

    NextHop on_redirect(const Redirect& redirect) override
    {
        if (request_.flags & flag_no_auto_redirect) return NextHop::stop;
        const std::optional<NextAddress> next = next_address(request_, redirect);
        if (!next) return NextHop::stop;
        if (next->host != request_.host || next->port != request_.port) drop_host_bound_lines(lines_);
        if (next->turns_into_get) body_.clear();
        if (!reopen(request_, *next)) {
            record(GetLastError(), std::chrono::steady_clock::now(), request_.limits);
            return NextHop::fail;
        }
        return NextHop::follow;
    }

private:
    Handle& request_;
    std::vector<std::string> lines_;
    Bytes body_;
};

} // namespace

Handle* open(const GbkText& agent, AccessType access, const GbkText& proxy, const GbkText& proxy_bypass,
             std::uint32_t flags)
{
    if (access != AccessType::direct && access != AccessType::proxy) return nullptr;
    if (access == AccessType::proxy && proxy.empty()) return nullptr;
    const std::string name(one_line(agent.view()));
    HINTERNET internet = InternetOpenA(name.c_str(), static_cast<DWORD>(access),
                                       access == AccessType::proxy ? proxy.bytes().c_str() : "",
                                       proxy_bypass.bytes().c_str(), flags);
    if (internet) set_timeouts(internet, transfer_limits());
    return wrap(internet);
}

Handle* connect(Handle* internet, const GbkText& host, int port, const GbkText& user_name, const GbkText& password,
                Service service, std::uint32_t flags, std::uintptr_t context)
{
    if (!internet || host.empty() || port < 0 || port > 65535) return nullptr;
    Handle* connection = wrap(InternetConnectA(internet->handle, host.bytes().c_str(),
                                               static_cast<INTERNET_PORT>(port), user_name.bytes().c_str(),
                                               password.bytes().c_str(), static_cast<DWORD>(service), flags, context));
    if (connection) {
        set_timeouts(connection->handle, transfer_limits());
        connection->session = internet->handle;
        connection->host = host.bytes();
        connection->port = port;
    }
    return connection;
}

Handle* open_request(Handle* connection, const GbkText& verb, const GbkText& path, const GbkText& version,
                     const GbkText& referrer, std::uint32_t flags, std::uintptr_t context)
{
    if (!connection) return nullptr;
    // The path as every transfer puts it on the wire; a fragment is the
    // client's own and is not sent.
    std::string escaped = wire_address(path);
    escaped.resize(std::min(escaped.find('#'), escaped.size()));
    const std::string object = escaped.empty() || escaped.front() != '/' ? "/" + escaped : escaped;
    const std::string method = verb.empty() ? "GET" : std::string(one_line(verb.view()));
    // Redirects are followed here, not by WinINet (see send_request).
    Handle* request = wrap(HttpOpenRequestA(connection->handle, method.c_str(), object.c_str(),
                                            or_null(version.bytes()), or_null(referrer.bytes()), nullptr,
                                            flags | INTERNET_FLAG_NO_AUTO_REDIRECT, context));
    if (!request) return nullptr;
    request->session = connection->session;
    request->host = connection->host;
    request->port = connection->port;
    request->verb = method;
    request->object = object;
    request->version = version.bytes();
    request->flags = flags;
    request->context = context;
    request->limits = transfer_limits();
    set_timeouts(request->handle, request->limits);
    return request;
}

// Redirects are followed by the program's loop (wininet_redirects_win.h) with
// the rules of the layer on every platform, not left to WinINet: the cap and
// statuses of transfer_rules.h, http to https and back only as the flags
// allow, a 303 (and a 301 or 302 after a POST) turning the request into a GET
// without body, and the lines that belong to one server (Cookie,
// Authorization, Host) left behind on the way to another. After the last
// redirect it follows, its answer is the response.
bool send_request(Handle* request, const GbkText& headers, const Bytes& body)
{
    record(TransferFault::none, 0);
    if (!request) {
        record(TransferFault::other, error_invalid_handle);
        return false;
    }
    if (body.size() > MAXDWORD) {
        record(TransferFault::other, error_internal);
        return false;
    }
    request->body_read = 0;
    request->sent_at = std::chrono::steady_clock::now();
    FollowedRequest followed(*request, header_lines(headers.view()), body);
    switch (follow_redirects(followed)) {
    case RedirectsEnd::answered: return true;
    case RedirectsEnd::failed: return false;
    case RedirectsEnd::too_many:
        last_fault_value = TransferFault::too_many_redirects; // the last redirect is the response
        return true;
    }
    return false;
}

std::uint32_t last_error()
{
    return last_error_number;
}

TransferFault last_fault()
{
    return last_fault_value;
}

bool read_file(Handle* request, std::uint8_t* buffer, std::size_t size, std::size_t& count)
{
    count = 0;
    if (!request || !buffer) return false;
    // The body ends once the whole transfer has taken too long, and at the cap.
    if (std::chrono::steady_clock::now() - request->sent_at > request->limits.total_timeout) {
        record(TransferFault::timed_out);
        return false;
    }
    const std::size_t room = request->limits.max_body_bytes - request->body_read;
    if (room == 0) {
        // One byte past the cap tells a body of exactly the cap from a longer one.
        std::uint8_t past = 0;
        DWORD read = 0;
        if (InternetReadFile(request->handle, &past, 1, &read) && read > 0) record(TransferFault::too_large);
        return false;
    }
    DWORD read = 0;
    const DWORD wanted = static_cast<DWORD>(std::min({size, room, std::size_t(MAXDWORD)}));
    const bool ok = InternetReadFile(request->handle, buffer, wanted, &read) != FALSE;
    count = ok ? read : 0;
    request->body_read += count;
    if (count > 0) request->last_bytes_at = std::chrono::steady_clock::now();
    // A body that broke off is told as the other client tells it: cut short,
    // or timed out. WinINet ends one that broke off like a whole one, so the
    // announced length tells them apart.
    if (!ok || (count == 0 && ends_short_of_announced_length(*request)))
        record(broken_body_fault(request->last_bytes_at, request->limits));
    return ok;
}

bool query_info(Handle* request, QueryLevel level, char* buffer, std::size_t& length)
{
    // WinINet under Wine answers a request whose send failed with a header
    // block of one empty line; no response arrived, so there is none to give.
    if (!request || !request->sent) return false;
    DWORD size = static_cast<DWORD>(std::min(length, std::size_t(MAXDWORD)));
    const bool ok = HttpQueryInfoA(request->handle, static_cast<DWORD>(level), buffer, &size, nullptr) != FALSE;
    length = size;
    return ok;
}

bool close_handle(Handle* handle)
{
    if (!handle) return false;
    const bool closed = InternetCloseHandle(handle->handle) != FALSE;
    if (handle->redirected_connection) InternetCloseHandle(handle->redirected_connection);
    delete handle;
    return closed;
}

} // namespace pagora::internet

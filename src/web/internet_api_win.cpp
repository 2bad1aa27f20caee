#include "web/internet_api.h"

#include "web/transfer_limits.h"
#include "web/url.h"

#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <memory>
#include <string>
#include <string_view>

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
    // Requests only: what the body may still grow by and until when.
    TransferLimits limits{};
    std::size_t body_read = 0;
    std::chrono::steady_clock::time_point sent_at{};
    bool sent = false;
};

namespace {

Handle* wrap(HINTERNET handle)
{
    if (!handle) return nullptr;
    auto wrapper = std::make_unique<Handle>();
    wrapper->handle = handle;
    return wrapper.release();
}

DWORD milliseconds(std::chrono::milliseconds span)
{
    return static_cast<DWORD>(std::clamp<long long>(span.count(), 1, LONG_MAX));
}

void set_timeouts(HINTERNET internet, const TransferLimits& limits)
{
    DWORD connect = milliseconds(limits.connect_timeout);
    DWORD stall = milliseconds(limits.stall_timeout);
    InternetSetOptionA(internet, INTERNET_OPTION_CONNECT_TIMEOUT, &connect, sizeof connect);
    InternetSetOptionA(internet, INTERNET_OPTION_SEND_TIMEOUT, &stall, sizeof stall);
    InternetSetOptionA(internet, INTERNET_OPTION_RECEIVE_TIMEOUT, &stall, sizeof stall);
}

// One line of text: everything from the first line break on is dropped.
std::string one_line(const GbkText& text)
{
    return text.bytes().substr(0, text.bytes().find_first_of("\r\n"));
}

// The caller's header lines joined by CR LF: a lone CR or LF also ends a
// line, and blank lines are dropped, so no line can end the header block.
std::string header_block(std::string_view text)
{
    std::string block;
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t end = std::min(text.find_first_of("\r\n", at), text.size());
        const std::string_view line = text.substr(at, end - at);
        if (line.find_first_not_of(" \t") != std::string_view::npos) {
            if (!block.empty()) block += "\r\n";
            block += line;
        }
        at = end + 1;
    }
    return block;
}

const char* or_null(const std::string& text)
{
    return text.empty() ? nullptr : text.c_str();
}

} // namespace

Handle* open(const GbkText& agent, AccessType access, const GbkText& proxy, const GbkText& proxy_bypass,
             std::uint32_t flags)
{
    if (access != AccessType::direct && access != AccessType::proxy) return nullptr;
    if (access == AccessType::proxy && proxy.empty()) return nullptr;
    const std::string name = one_line(agent);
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
    return wrap(InternetConnectA(internet->handle, host.bytes().c_str(), static_cast<INTERNET_PORT>(port),
                                 user_name.bytes().c_str(), password.bytes().c_str(), static_cast<DWORD>(service),
                                 flags, context));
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
    const std::string method = verb.empty() ? "GET" : one_line(verb);
    Handle* request = wrap(HttpOpenRequestA(connection->handle, method.c_str(), object.c_str(),
                                            or_null(version.bytes()), or_null(referrer.bytes()), nullptr, flags,
                                            context));
    if (request) request->limits = transfer_limits();
    return request;
}

bool send_request(Handle* request, const GbkText& headers, const Bytes& body)
{
    if (!request || body.size() > MAXDWORD) return false;
    const std::string block = header_block(headers.view());
    request->body_read = 0;
    request->sent_at = std::chrono::steady_clock::now();
    request->sent = HttpSendRequestA(request->handle, block.empty() ? nullptr : block.c_str(),
                                     static_cast<DWORD>(block.size()),
                                     body.empty() ? nullptr : const_cast<std::uint8_t*>(body.data()),
                                     static_cast<DWORD>(body.size())) != FALSE;
    return request->sent;
}

bool read_file(Handle* request, std::uint8_t* buffer, std::size_t size, std::size_t& count)
{
    count = 0;
    if (!request || !buffer) return false;
    // The body ends at the cap and once the whole transfer has taken too long.
    const std::size_t room = request->limits.max_body_bytes - request->body_read;
    if (room == 0 || std::chrono::steady_clock::now() - request->sent_at > request->limits.total_timeout)
        return false;
    DWORD read = 0;
    const DWORD wanted = static_cast<DWORD>(std::min({size, room, std::size_t(MAXDWORD)}));
    const bool ok = InternetReadFile(request->handle, buffer, wanted, &read) != FALSE;
    count = ok ? read : 0;
    request->body_read += count;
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
    delete handle;
    return closed;
}

} // namespace pagora::internet

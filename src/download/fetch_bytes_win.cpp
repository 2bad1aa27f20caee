/*
 * Fetches one http or https address into memory through WinINet. fetch_checked turns the address
 * into its wire form and opens one session with the connect and stall limits from transfer_limits.
 * For each hop it splits the URL with crack, opens a connection and a GET request, and sends it. A
 * redirect with a Location sends it round again with the resolved address; any other answer has
 * its body read in 64 KiB chunks until the end, the size cap or the overall deadline. Any failure
 * before the body is read returns an empty FetchResult, and fetch_bytes keeps only the body.
 */
#include "download/fetch_bytes.h"

#include "web/codepage.h"
#include "web/transfer_limits.h"
#include "web/url.h"

#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// fetch_bytes over the system's WinINet: one GET with HTTP/1.0, the old agent
// name and "Accept: */*", direct, never answered from or written to the
// cache, https with the system's certificate checks. Redirects are followed
// here, not by WinINet, so that the cap on them and the rule that only http
// and https are followed hold as they do elsewhere.
namespace pagora {
namespace {

// The hop counter starts at 0, so ten redirects are followed and a redirect answer at hop 10 ends
// the fetch with nothing.
constexpr int most_redirects = 10;
constexpr const char* agent_name = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
// Most that an announced length makes us reserve ahead.
constexpr std::size_t most_reserved_ahead = std::size_t(32) << 20;

// Deleter that lets one unique_ptr<void> type close a session, a connection or a request handle
// when it leaves scope.
struct InternetClose {
    void operator()(void* handle) const { InternetCloseHandle(handle); }
};
using Internet = std::unique_ptr<void, InternetClose>;

// Both sides get bit 0x20 set, which makes ASCII capitals match their lower-case letters; the ':'
// and '/' of the prefixes already carry that bit.
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char a, char b) { return (a | 0x20) == (b | 0x20); });
}

bool is_http_or_https(std::string_view url)
{
    return starts_with_ignoring_case(url, "http://") || starts_with_ignoring_case(url, "https://");
}

// WinINet takes timeouts as a DWORD of milliseconds; the count is clamped to 1..LONG_MAX, so 0 ms
// becomes 1 and a span of 2^40 ms becomes 2147483647.
DWORD milliseconds(std::chrono::milliseconds span)
{
    return static_cast<DWORD>(std::clamp<long long>(span.count(), 1, LONG_MAX));
}

// The parts of an address that a connection and a request line need.
struct Target {
    bool secure = false;
    std::string host;
    INTERNET_PORT port = 0;
    std::string object; // path and query
};

std::optional<Target> crack(const std::string& url)
{
    std::array<char, INTERNET_MAX_HOST_NAME_LENGTH> host{};
    std::string path(url.size() + 1, '\0');
    std::string extra(url.size() + 1, '\0');
    URL_COMPONENTSA parts{};
    parts.dwStructSize = sizeof parts;
    parts.lpszHostName = host.data();
    parts.dwHostNameLength = static_cast<DWORD>(host.size());
    parts.lpszUrlPath = path.data();
    parts.dwUrlPathLength = static_cast<DWORD>(path.size());
    parts.lpszExtraInfo = extra.data();
    parts.dwExtraInfoLength = static_cast<DWORD>(extra.size());
    if (!InternetCrackUrlA(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts)) return std::nullopt;
    if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) return std::nullopt;
    Target target;
    target.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
    target.host.assign(host.data(), parts.dwHostNameLength);
    target.port = parts.nPort;
    target.object.assign(path.data(), parts.dwUrlPathLength);
    target.object.append(extra.data(), parts.dwExtraInfoLength);
    // find returns npos when there is no '#', and min then keeps the whole object.
    target.object.resize(std::min(target.object.find('#'), target.object.size())); // the client's own
    // A request line needs a path that starts with '/', so an object of "" or "?q" becomes "/" or
    // "/?q".
    if (target.object.empty() || target.object.front() != '/') target.object.insert(0, "/");
    if (target.host.empty()) return std::nullopt;
    return target;
}

// HTTP_QUERY_FLAG_NUMBER makes WinINet parse the value. A header that is missing or not numeric
// gives nothing, so a missing Content-Length is told apart from a zero one.
std::optional<DWORD> number_header(HINTERNET request, DWORD query)
{
    DWORD value = 0;
    DWORD size = sizeof value;
    if (!HttpQueryInfoA(request, query | HTTP_QUERY_FLAG_NUMBER, &value, &size, nullptr)) return std::nullopt;
    return value;
}

// The first query uses 2048 bytes. When that is too small, WinINet reports the size it needs, and
// the query is repeated once into that size plus one. Any other failure, a missing header too,
// gives an empty string.
std::string text_header(HINTERNET request, DWORD query)
{
    std::string value(2048, '\0');
    DWORD size = static_cast<DWORD>(value.size());
    if (!HttpQueryInfoA(request, query, value.data(), &size, nullptr)) {
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return {};
        value.assign(size + 1, '\0');
        if (!HttpQueryInfoA(request, query, value.data(), &size, nullptr)) return {};
    }
    value.resize(size);
    return value;
}

// The address a Location value names, relative ones taken against `base`.
std::string resolve(const std::string& base, const std::string& location)
{
    // The combined address is taken as UTF-8 and passed through utf8_to_gbk and wire_address, so
    // it gets the same wire form as the first address. A failed combine gives "", which the
    // caller's is_http_or_https check refuses.
    std::string combined(base.size() + location.size() + 64, '\0');
    DWORD size = static_cast<DWORD>(combined.size());
    if (!InternetCombineUrlA(base.c_str(), location.c_str(), combined.data(), &size, ICU_NO_ENCODE)) return {};
    combined.resize(size);
    return wire_address(utf8_to_gbk(combined));
}

// Only these statuses are followed; any other status, 300 and 304 among them, has its body read
// like an ordinary answer.
bool is_redirect(DWORD status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

Bytes fetch_bytes(const GbkText& address)
{
    return fetch_checked(address).body;
}

FetchResult fetch_checked(const GbkText& address)
{
    std::string url = wire_address(address);
    if (!is_http_or_https(url)) return {};

    const TransferLimits limits = transfer_limits();
    // One deadline covers every hop and the whole body. It is checked only between reads, so the
    // last read may run past it by up to the stall timeout.
    const auto deadline = std::chrono::steady_clock::now() + limits.total_timeout;
    const Internet session(InternetOpenA(agent_name, INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
    if (!session) return {};
    DWORD connect = milliseconds(limits.connect_timeout);
    // The stall limit serves as both the send and the receive timeout of the session.
    DWORD stall = milliseconds(std::chrono::duration_cast<std::chrono::milliseconds>(limits.stall_timeout));
    InternetSetOptionA(session.get(), INTERNET_OPTION_CONNECT_TIMEOUT, &connect, sizeof connect);
    InternetSetOptionA(session.get(), INTERNET_OPTION_SEND_TIMEOUT, &stall, sizeof stall);
    InternetSetOptionA(session.get(), INTERNET_OPTION_RECEIVE_TIMEOUT, &stall, sizeof stall);

    // Each hop opens a fresh connection and request, and both are closed when the iteration ends,
    // before the next address is cracked.
    for (int hop = 0;; ++hop) {
        const std::optional<Target> target = crack(url);
        if (!target) return {};
        const Internet connection(InternetConnectA(session.get(), target->host.c_str(), target->port, nullptr,
                                                   nullptr, INTERNET_SERVICE_HTTP, 0, 0));
        if (!connection) return {};
        DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_AUTO_REDIRECT |
                      INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_NO_UI | INTERNET_FLAG_NO_AUTH;
        if (target->secure) flags |= INTERNET_FLAG_SECURE;
        const Internet request(HttpOpenRequestA(connection.get(), "GET", target->object.c_str(), "HTTP/1.0",
                                                nullptr, nullptr, flags, 0));
        if (!request) return {};
        // Given with the send, the Accept line follows Host and User-Agent.
        static constexpr char accept[] = "Accept: */*";
        if (!HttpSendRequestA(request.get(), accept, sizeof accept - 1, nullptr, 0)) return {};

        // A status that cannot be read counts as 0. That is no redirect, so the body is read as
        // for any other answer.
        const DWORD status = number_header(request.get(), HTTP_QUERY_STATUS_CODE).value_or(0);
        if (is_redirect(status)) {
            const std::string location = text_header(request.get(), HTTP_QUERY_LOCATION);
            // A redirect status without a Location is not followed; its body is read and returned.
            if (!location.empty()) {
                // Too many redirects, or one to another scheme: nothing is
                // kept, as no page came.
                if (hop == most_redirects) return {};
                url = resolve(url, location);
                if (!is_http_or_https(url)) return {};
                continue;
            }
        }

        FetchResult result;
        // The announced length sizes the buffer once, and it also decides below whether the body
        // arrived whole.
        const std::optional<DWORD> announced = number_header(request.get(), HTTP_QUERY_CONTENT_LENGTH);
        if (announced && *announced > 0)
            result.body.reserve(std::min({std::size_t(*announced), limits.max_body_bytes, most_reserved_ahead}));
        std::array<std::uint8_t, 64 * 1024> chunk{};
        for (;;) {
            const std::size_t room = limits.max_body_bytes - result.body.size();
            if (room == 0 || std::chrono::steady_clock::now() > deadline) return result; // not complete
            DWORD read = 0;
            // No read asks for more than the room left, so the body never passes max_body_bytes:
            // with 10 bytes of room, 10 are asked for, not 65536.
            const DWORD wanted = static_cast<DWORD>(std::min(chunk.size(), room));
            // A failed read returns what has come so far, with complete never set to true.
            if (!InternetReadFile(request.get(), chunk.data(), wanted, &read)) return result;
            // A successful read of zero bytes marks the end of the body.
            if (read == 0) break;
            result.body.insert(result.body.end(), chunk.begin(), chunk.begin() + read);
        }
        // WinINet ends a body that broke off like a whole one: the announced
        // length tells them apart.
        result.complete = !announced || result.body.size() >= *announced;
        return result;
    }
}

} // namespace pagora

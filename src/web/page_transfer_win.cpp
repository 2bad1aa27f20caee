// The page transfer over the system's WinINet: one internet handle per
// PageTransfer, kept from one GET to the next. WinINet keeps a connection
// whose answer was read to its end in the pool of that handle, with its TLS
// session and name lookup, and takes it again for the next request to the
// same server; a pooled connection the server has closed is made again.
// Redirects are followed by the program's loop (wininet_redirects_win.h), not
// by WinINet, so that the cap on them and the rule that only http and https
// are followed hold as they do elsewhere.
#include "web/page_transfer.h"

#include "text/codepage.h"
#include "web/transfer_limits.h"
#include "web/transfer_rules.h"
#include "web/url.h"
#include "web/wininet_redirects_win.h"
#include "web/wininet_url_win.h"

#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace pagora {
namespace {

// Given with the send, the lines follow Host and User-Agent. HTTP/1.0 closes
// after each answer unless the request asks otherwise.
constexpr std::string_view request_headers = "Accept: */*\r\nConnection: keep-alive";

struct InternetClose {
    void operator()(void* handle) const { InternetCloseHandle(handle); }
};
using Internet = std::unique_ptr<void, InternetClose>;

std::optional<DWORD> number_header(HINTERNET request, DWORD query)
{
    DWORD value = 0;
    DWORD size = sizeof value;
    if (!HttpQueryInfoA(request, query | HTTP_QUERY_FLAG_NUMBER, &value, &size, nullptr)) return std::nullopt;
    return value;
}

// The address a Location value names, relative ones taken against `base`.
std::string resolve(const std::string& base, const std::string& location)
{
    const std::string combined = combine_web_address(base, location);
    if (combined.empty()) return {};
    return wire_address(utf8_to_gbk(combined));
}

TransferResult failed(TransferFault fault, Bytes body = {})
{
    TransferResult result;
    result.fault = fault;
    result.body = std::move(body);
    return result;
}

class WinInetPageTransfer final : public PageTransfer {
public:
    WinInetPageTransfer() : session_(InternetOpenA(page_agent_name, INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0))
    {
        // WinINet lets a few connections to one server run at once and queues
        // every further request: a download's transfers run side by side
        // (one per connection, up to the most a download uses), so the
        // session allows that many, to HTTP/1.1 and to HTTP/1.0 servers. A
        // WinINet that takes the limit for the whole process only gets it so.
        if (!session_) return;
        for (const DWORD option : {INTERNET_OPTION_MAX_CONNS_PER_SERVER, INTERNET_OPTION_MAX_CONNS_PER_1_0_SERVER}) {
            DWORD most = most_connections;
            if (!InternetSetOptionA(session_.get(), option, &most, sizeof most))
                InternetSetOptionA(nullptr, option, &most, sizeof most);
        }
    }

    TransferResult get(const GbkText& address) override
    {
        std::string url = wire_address(address);
        if (!is_web_address(url)) return failed(TransferFault::not_web_address);
        if (!session_) return failed(TransferFault::other);

        const TransferLimits limits = transfer_limits();
        const auto deadline = std::chrono::steady_clock::now() + limits.total_timeout;
        set_timeouts(session_.get(), limits);

        Hops hops(*this, std::move(url), limits, deadline);
        switch (follow_redirects(hops)) {
        case RedirectsEnd::failed: return failed(hops.fault());
        case RedirectsEnd::too_many: return failed(TransferFault::too_many_redirects);
        case RedirectsEnd::answered: break;
        }
        TransferResult result;
        result.status = static_cast<long>(number_header(hops.answered(), HTTP_QUERY_STATUS_CODE).value_or(0));
        result.retry_after = header_text(hops.answered(), HTTP_QUERY_RETRY_AFTER);
        read_body(hops.answered(), limits, deadline, result);
        return result;
    }

private:
    // One GET's side of the redirect loop: each hop a new request through the
    // kept session, to the server its address names; a redirect's answer read
    // to its end so its connection goes back to the pool for the next request;
    // on to http and https addresses only.
    class Hops final : public RedirectingRequest {
    public:
        Hops(WinInetPageTransfer& transfer, std::string url, const TransferLimits& limits,
             std::chrono::steady_clock::time_point deadline)
            : transfer_(transfer), url_(std::move(url)), limits_(limits), deadline_(deadline)
        {
        }

        bool send() override
        {
            request_.reset(); // the last hop's request is closed before the next is opened
            const std::optional<WebTarget> target = crack_web_address(url_);
            if (!target) return fail(TransferFault::not_web_address);
            HINTERNET connection = transfer_.connection_to(*target, limits_);
            if (!connection) return fail(transfer_fault_of(GetLastError()));
            // Never from or into the cache; redirects are followed by the loop.
            DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_AUTO_REDIRECT |
                          INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_NO_UI | INTERNET_FLAG_NO_AUTH;
            if (target->secure) flags |= INTERNET_FLAG_SECURE;
            request_.reset(
                HttpOpenRequestA(connection, "GET", target->object.c_str(), "HTTP/1.0", nullptr, nullptr, flags, 0));
            if (!request_) return fail(transfer_fault_of(GetLastError()));
            set_timeouts(request_.get(), limits_);
            const auto sent_at = std::chrono::steady_clock::now();
            if (const std::optional<DWORD> error = send_for_head(request_.get(), request_headers, {}))
                return fail(send_fault(*error, sent_at, limits_));
            return true;
        }

        HINTERNET answered() const override { return request_.get(); }

        NextHop on_redirect(const Redirect& redirect) override
        {
            TransferResult ignored;
            read_body(request_.get(), limits_, deadline_, ignored);
            url_ = resolve(url_, redirect.location);
            if (is_web_address(url_)) return NextHop::follow;
            fault_ = TransferFault::not_web_address;
            return NextHop::fail;
        }

        // Why the loop failed.
        TransferFault fault() const { return fault_; }

    private:
        bool fail(TransferFault fault)
        {
            fault_ = fault;
            return false;
        }

        WinInetPageTransfer& transfer_;
        std::string url_;
        const TransferLimits limits_;
        const std::chrono::steady_clock::time_point deadline_;
        Internet request_;
        TransferFault fault_ = TransferFault::none;
    };

    // The connection handle for the target's server, kept while the pages
    // come from there. (It names the server; the network connections under
    // it are WinINet's, pooled per internet handle.)
    HINTERNET connection_to(const WebTarget& target, const TransferLimits& limits)
    {
        if (!connection_ || target.host != host_ || target.port != port_) {
            connection_.reset(InternetConnectA(session_.get(), target.host.c_str(), target.port, nullptr, nullptr,
                                               INTERNET_SERVICE_HTTP, 0, 0));
            host_ = target.host;
            port_ = target.port;
        }
        if (connection_) set_timeouts(connection_.get(), limits);
        return connection_.get();
    }

    // Reads the body into the result, telling a whole one from one that
    // broke off, stalled, took too long or reached the cap.
    static void read_body(HINTERNET request, const TransferLimits& limits,
                          std::chrono::steady_clock::time_point deadline, TransferResult& result)
    {
        const std::optional<DWORD> announced = number_header(request, HTTP_QUERY_CONTENT_LENGTH);
        if (announced && *announced > 0)
            result.body.reserve(std::min({std::size_t(*announced), limits.max_body_bytes, most_reserved_ahead}));
        std::array<std::uint8_t, 64 * 1024> chunk{};
        auto last_bytes = std::chrono::steady_clock::now();
        for (;;) {
            if (std::chrono::steady_clock::now() > deadline) {
                result.fault = TransferFault::timed_out;
                return;
            }
            const std::size_t room = limits.max_body_bytes - result.body.size();
            // One byte past the cap tells a body of exactly the cap from a longer one.
            DWORD read = 0;
            const DWORD wanted = static_cast<DWORD>(std::min(chunk.size(), room + 1));
            if (!InternetReadFile(request, chunk.data(), wanted, &read)) {
                result.fault = broken_body_fault(last_bytes, limits);
                return;
            }
            if (read == 0) break;
            last_bytes = std::chrono::steady_clock::now();
            if (read > room) {
                result.body.insert(result.body.end(), chunk.begin(), chunk.begin() + room);
                result.fault = TransferFault::too_large;
                return;
            }
            result.body.insert(result.body.end(), chunk.begin(), chunk.begin() + read);
        }
        // WinINet ends a body that broke off like a whole one: the announced
        // length tells them apart.
        if (announced && result.body.size() < *announced)
            result.fault = broken_body_fault(last_bytes, limits);
    }

    Internet session_;
    Internet connection_;
    std::string host_;
    INTERNET_PORT port_ = 0;
};

} // namespace

std::unique_ptr<PageTransfer> make_page_transfer()
{
    return std::make_unique<WinInetPageTransfer>();
}

} // namespace pagora

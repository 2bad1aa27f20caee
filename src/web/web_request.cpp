/*
 * Builds and sends one HTTP request through the internet API, then reads back its body, headers
 * and cookies. The web_request_steps functions choose the verb, agent, proxy, flags and header
 * text. open_request uses them to open the session, connection and request, and OpenRequest closes
 * all three on every return. web_request then sends, reads the body in chunks, reads the raw
 * header block and derives cookies from it. It writes the error number and fault back into the
 * arguments at each stage.
 */
#include "web/web_request.h"

#include "text/cutting.h"
#include "text/text.h"
#include "web/cookies.h"
#include "web/internet_api.h"
#include "web/url.h"

#include <algorithm>
#include <array>
#include <string>

namespace pagora {
namespace web_request_steps {

GbkText verb(int verb_index)
{
    static const std::array<const char*, 8> verbs{"GET", "POST", "HEAD", "PUT", "OPTIONS", "DELETE", "TRACE",
                                                  "CONNECT"};
    // Out-of-range indexes fall back to GET, so the array is always indexed from 0 to 7.
    if (verb_index < 0 || verb_index > 7) verb_index = 0;
    return GbkText(verbs[static_cast<std::size_t>(verb_index)]);
}

bool is_secure_address(const GbkText& target_url)
{
    return text_lower(text_head(target_url, 8)) == "https://"_gbk;
}

GbkText agent_name(const GbkText& extra_headers)
{
    // With no User-Agent line, the built-in name is used. A CR LF is appended so that a User-Agent
    // line at the very end still has an end for text_between.
    if (text_find(extra_headers, "User-Agent:"_gbk, std::nullopt, true) == -1) return GbkText(default_agent_name);
    const GbkText exact = text_trim(text_between(extra_headers + "\r\n"_gbk, "User-Agent:"_gbk, "\r\n"_gbk));
    if (!exact.empty()) return exact;
    return header_value(extra_headers);
}

GbkText proxy_text(const GbkText& proxy_server, bool secure)
{
    return secure ? proxy_server : "http="_gbk + proxy_server;
}

std::uint32_t request_flags(bool cookies_present, bool block_redirect, bool secure)
{
    std::uint32_t flags = internet::flag_reload | internet::flag_need_file;
    // A present cookie text sets the no-cookies flag, so only the Cookie line composed by
    // compose_headers carries cookies.
    if (cookies_present) flags |= internet::flag_no_cookies;
    if (block_redirect) flags |= internet::flag_no_auto_redirect;
    flags |= secure ? internet::flag_secure : internet::flag_ignore_redirect_to_https;
    return flags;
}

GbkText compose_headers(GbkText headers, const GbkText& target_url, int verb_index,
                        const std::optional<GbkText>& cookies_to_send)
{
    // lacks searches the headers as they grow, so the checks run in order and each one appends at
    // most one line.
    const auto lacks = [&](const char* name) { return text_find(headers, GbkText(name)) == -1; };
    if (headers.empty())
        headers = "Accept: */*"_gbk;
    else if (lacks("Accept:"))
        headers += "\r\nAccept: */*"_gbk;
    if (lacks("Referer:")) headers += "\r\nReferer: "_gbk + target_url;
    if (lacks("Accept-Language:")) headers += "\r\nAccept-Language: zh-cn"_gbk;
    // Only POST (index 1) gets the form content type when the caller gives none.
    if (verb_index == 1 && lacks("Content-Type:"))
        headers += "\r\nContent-Type: application/x-www-form-urlencoded"_gbk;
    // A present but empty cookie text adds no line; a text that already holds "Cookie:" is
    // appended as a whole line.
    if (cookies_to_send && !cookies_to_send->empty()) {
        if (text_find(*cookies_to_send, "Cookie:"_gbk) != -1)
            headers += "\r\n"_gbk + *cookies_to_send;
        else
            headers += "\r\nCookie: "_gbk + *cookies_to_send;
    }
    return headers;
}

} // namespace web_request_steps

namespace {

// The three handles of one request, closed in reverse order however the
// request ends.
struct OpenRequest {
    // Each handle stays null until its open succeeds, so the destructor closes only the ones that
    // were opened.
    internet::Handle* session = nullptr;
    internet::Handle* connection = nullptr;
    internet::Handle* request = nullptr;

    OpenRequest() = default;
    OpenRequest(const OpenRequest&) = delete;
    OpenRequest& operator=(const OpenRequest&) = delete;
    ~OpenRequest()
    {
        // Closes the request first, then the connection, then the session.
        for (internet::Handle* handle : {request, connection, session})
            if (handle) internet::close_handle(handle);
    }
};

// Opens session, connection and request for the address; false when one of
// them cannot be had.
bool open_request(OpenRequest& open, const GbkText& target_url, const WebRequestArguments& arguments,
                  const GbkText& method, bool secure)
{
    using namespace web_request_steps;
    const GbkText agent = agent_name(arguments.extra_headers);
    open.session =
        arguments.proxy_server.empty()
            ? internet::open(agent, internet::AccessType::direct, {}, {}, 0)
            : internet::open(agent, internet::AccessType::proxy, proxy_text(arguments.proxy_server, secure), {}, 0);
    // Stops at the first failure; the handles opened so far stay in open for its destructor.
    if (!open.session) return false;
    open.connection = internet::connect(open.session, url_host(target_url), url_port(target_url), {}, {},
                                        internet::Service::http, 0, 0);
    if (!open.connection) return false;
    // The flag depends on has_value, not on emptiness: an empty but present cookie text still
    // turns the store off.
    const std::uint32_t flags = request_flags(arguments.cookies_to_send.has_value(), arguments.block_redirect, secure);
    open.request = internet::open_request(open.connection, method, url_path(target_url), "HTTP/1.1"_gbk, {}, flags, 0);
    return open.request != nullptr;
}

// The whole body, read piece by piece as far as it came.
Bytes read_body(internet::Handle* request)
{
    Bytes body;
    std::array<std::uint8_t, web_request_steps::read_chunk_size> chunk{};
    for (;;) {
        std::size_t count = 0;
        // The result of the read is not checked: a read of zero bytes ends the loop whether the
        // body ended or the read failed, and what came before stays in the body.
        internet::read_file(request, chunk.data(), chunk.size(), count);
        if (count == 0) break;
        body.insert(body.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(count));
    }
    return body;
}

// The final response's raw header block, or the buffer's spaces when none
// arrived or it does not fit.
GbkText read_raw_headers(internet::Handle* request)
{
    // Filled with spaces first, so a failed query returns 5000 spaces. Otherwise the text is cut
    // at its first NUL; when there is none, find gives npos and min keeps the whole buffer.
    std::string buffer(web_request_steps::raw_header_buffer_size, ' ');
    std::size_t length = buffer.size();
    internet::query_info(request, internet::QueryLevel::raw_headers_crlf, buffer.data(), length);
    buffer.resize(std::min(buffer.find('\0'), buffer.size()));
    return GbkText(std::move(buffer));
}

} // namespace

Bytes web_request(const GbkText& target_url, WebRequestArguments& arguments)
{
    using namespace web_request_steps;
    int verb_index = arguments.verb_index;
    // The range is checked here as well as in verb, because the GET branch and compose_headers
    // compare verb_index itself.
    if (verb_index < 0 || verb_index > 7) verb_index = 0;
    OpenRequest open;
    // Preset so that a failure to open leaves a nonzero error number and the other fault.
    arguments.error_number = internet::error_internal; // until a request is sent
    arguments.fault = TransferFault::other;
    if (!open_request(open, target_url, arguments, verb(verb_index), is_secure_address(target_url))) {
        // The fault is narrowed only when the address fails is_web_address.
        if (!is_web_address(target_url.view())) arguments.fault = TransferFault::not_web_address;
        return {};
    }

    arguments.extra_headers = compose_headers(arguments.extra_headers, target_url, verb_index, arguments.cookies_to_send);
    bool sent = false;
    // GET sends no body, even when body_bytes or body_text holds one.
    if (verb_index == 0) {
        sent = internet::send_request(open.request, arguments.extra_headers, {});
    } else {
        if (arguments.body_bytes.empty()) arguments.body_bytes = bytes_of(arguments.body_text.view());
        sent = internet::send_request(open.request, arguments.extra_headers, arguments.body_bytes);
    }
    arguments.error_number = sent ? 0 : internet::last_error();
    arguments.fault = internet::last_fault();
    Bytes body = read_body(open.request);
    // A send that succeeded left 0, so an error from the body reads can still show. An earlier
    // send error is kept, and the fault follows the same rule.
    if (arguments.error_number == 0) arguments.error_number = internet::last_error(); // the body broke off
    if (arguments.fault == TransferFault::none) arguments.fault = internet::last_fault();
    // The raw header block is read after the body, from the same request handle.
    arguments.raw_response_headers = read_raw_headers(open.request);

    arguments.cookies_received = collect_response_cookies(arguments.raw_response_headers);
    // Merging needs both the flag and a present cookie text; the merged result replaces what was
    // collected.
    if (arguments.merge_received_cookies && arguments.cookies_to_send)
        arguments.cookies_received = merge_cookies(*arguments.cookies_to_send, arguments.cookies_received);
    return body;
}

Bytes web_request(const GbkText& target_url)
{
    WebRequestArguments arguments;
    return web_request(target_url, arguments);
}

} // namespace pagora

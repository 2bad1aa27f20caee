/*
 * Implements the handle-based internet API on libcurl. open, connect and open_request only build
 * plain objects, each copying its parent's agent, proxy rules and target, so a later handle stands
 * alone and nothing touches the network until send_request. send_request builds the URL and runs
 * one libcurl transfer per hop, each with its own easy handle. It follows redirects itself under
 * the program's rules and leaves the last response, headers and the whole body up to the cap, in
 * the request handle. read_file and query_info then serve that stored response, and each thread's
 * last failure stays in thread-local state for last_error and last_fault.
 */
#include "web/internet_api.h"

#include "text/text.h"
#include "web/curl_setup.h"
#include "web/transfer_limits.h"
#include "web/transfer_rules.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pagora::internet {

// Handle is polymorphic, so dynamic_cast can tell a session, a connection and a request apart,
// turning a handle of the wrong kind into null, and close_handle deletes the right derived type.
struct Handle {
    virtual ~Handle() = default;
};

namespace {

// Lowers ASCII only and ignores the locale: 'Q' (81) becomes 'q' (113), and bytes outside
// 'A'..'Z', GBK bytes among them, pass unchanged.
char ascii_lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// Which proxy carries the requests of each scheme; empty means direct.
class ProxyRules {
public:
    // Entries are split at spaces, tabs or semicolons, and empty ones are skipped. "http=p:8080
    // https=q:443" gives two scheme entries, while "p:3128" sets the proxy for every scheme; when
    // several such entries occur, the last one wins.
    static ProxyRules parse(std::string_view text)
    {
        ProxyRules rules;
        std::size_t at = 0;
        while (at < text.size()) {
            const std::size_t end = std::min(text.find_first_of(" \t;", at), text.size());
            const std::string_view entry = text.substr(at, end - at);
            at = end + 1;
            if (entry.empty()) continue;
            const std::size_t equals = entry.find('=');
            // Only letters before the '=' make a scheme entry, so "a1=x" or "=x" is taken whole as
            // the proxy for every scheme.
            const bool scheme_entry =
                equals != std::string_view::npos && equals > 0 &&
                std::all_of(entry.begin(), entry.begin() + static_cast<std::ptrdiff_t>(equals),
                            [](char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; });
            if (scheme_entry) {
                std::string scheme(entry.substr(0, equals));
                std::transform(scheme.begin(), scheme.end(), scheme.begin(), ascii_lower);
                rules.by_scheme_.emplace_back(std::move(scheme), entry.substr(equals + 1));
            } else {
                rules.for_every_scheme_ = entry;
            }
        }
        return rules;
    }

    bool empty() const { return for_every_scheme_.empty() && by_scheme_.empty(); }

    // The first entry for a scheme wins over later duplicates. A scheme without an entry falls
    // back to the every-scheme proxy, which is empty for direct access.
    std::string for_scheme(std::string_view scheme) const
    {
        for (const auto& [name, proxy] : by_scheme_)
            if (name == scheme) return proxy;
        return for_every_scheme_;
    }

private:
    std::string for_every_scheme_;
    std::vector<std::pair<std::string, std::string>> by_scheme_;
};

struct InternetSession final : Handle {
    std::string agent;
    ProxyRules proxies;
};

struct ServerConnection final : Handle {
    std::string agent;
    ProxyRules proxies;
    std::string host;
    int port = 0;
};

// What one transfer brought back: the latest response's header block and body.
struct Response {
    bool transfer_ok = false;
    CURLcode code = CURLE_OK;
    long status = 0;
    std::string raw_headers;
    bool headers_complete = false;
    std::string body;
    std::size_t max_body_bytes = 0; // the body stops growing here and the transfer ends
    bool capped = false;            // and it did
    std::string redirect_url;
};

struct HttpRequest final : Handle {
    std::string agent;
    ProxyRules proxies;
    std::string host;
    int port = 0;
    std::string verb;
    std::string path;
    long http_version = CURL_HTTP_VERSION_1_1;
    std::uint32_t flags = 0;
    Response response;
    std::size_t read_offset = 0;
};

// Takes letters, digits, '.', '-' and '_' only. A bracketed address such as "[::1]", or a name
// with a space, counts as unresolvable, and no transfer is attempted.
bool is_host_name(std::string_view host)
{
    return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
        const char lower = ascii_lower(c);
        return (lower >= 'a' && lower <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
    });
}

// The path as a URL carries it; a path must begin with "/".
std::string escaped_path(const std::string& path)
{
    const std::string escaped = wire_address(GbkText(path));
    // An escaped "a/b" becomes "/a/b", and an empty path becomes "/".
    return escaped.empty() || escaped.front() != '/' ? "/" + escaped : escaped;
}

struct CurlUrlParts {
    std::string scheme;
    std::string host;
    std::string port;
};

// Uses libcurl's own parser, so hosts and ports compare the way libcurl connects; a URL it rejects
// yields all-empty parts.
CurlUrlParts parts_of(const std::string& url)
{
    CurlUrlParts parts;
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), curl_url_cleanup);
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return parts;
    const auto part = [&](CURLUPart which, unsigned int flags) {
        char* value = nullptr;
        std::string text;
        if (curl_url_get(handle.get(), which, &value, flags) == CURLUE_OK && value) text = value;
        curl_free(value);
        return text;
    };
    parts.scheme = part(CURLUPART_SCHEME, 0);
    parts.host = part(CURLUPART_HOST, 0);
    parts.port = part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
    return parts;
}

bool has_header(const std::vector<std::string>& lines, std::string_view name)
{
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return equal_ignoring_case(header_name(line), name); });
}

// The lines as libcurl takes them: a line with an empty value is written
// "Name;" so it is sent as it stands, and each header libcurl would add of
// its own accord is switched off unless the caller's text carries it, so the
// caller's lines are what goes on the wire.
std::vector<std::string> curl_header_entries(const std::vector<std::string>& lines)
{
    std::vector<std::string> entries;
    for (const std::string& line : lines) {
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) continue; // not a header line
        // libcurl reads a bare "Name:" as dropping that header; the "Name;" form sends the name
        // with an empty value instead.
        if (trim_blanks(std::string_view(line).substr(colon + 1)).empty())
            entries.push_back(line.substr(0, colon) + ";");
        else
            entries.push_back(line);
    }
    // An entry "Name:" with no value removes libcurl's own header of that name, so these headers
    // go out only when the caller wrote them.
    for (const char* own : {"Accept", "Expect", "Pragma", "Content-Type", "Proxy-Connection"})
        if (!has_header(lines, own)) entries.push_back(std::string(own) + ":");
    return entries;
}

// libcurl hands over one header line per call, the status line and the closing empty line
// included, for every response it reads; returning the full size lets it go on.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user)
{
    auto& response = *static_cast<Response*>(user);
    std::string_view line(data, size * count);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    // With an interim 100 Continue before a 200, the second "HTTP/" line wipes the first block, so
    // only the final response's head is kept.
    if (line.starts_with("HTTP/")) {
        // A new response (after an interim one) replaces what came before.
        response.raw_headers.clear();
        response.headers_complete = false;
    } else if (response.headers_complete) {
        return size * count; // trailers after a chunked body are not part of the block
    }
    response.raw_headers.append(line).append("\r\n");
    if (line.empty()) response.headers_complete = true;
    return size * count;
}

// With a cap of 1000, a body of 900 and a chunk of 300, 100 bytes are kept, capped is set and 0 is
// returned; libcurl then ends with CURLE_WRITE_ERROR, which transfer_fault_of reads as too_large.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user)
{
    auto& response = *static_cast<Response*>(user);
    const std::size_t length = size * count;
    const std::size_t kept = std::min(length, response.max_body_bytes - response.body.size());
    response.body.append(data, kept);
    if (kept == length) return length;
    response.capped = true;
    return 0; // returning less ends the transfer at the limit
}

using CurlEasy = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using CurlList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

// The header entries as a libcurl list; nothing when the list cannot be made.
std::optional<CurlList> header_list(const std::vector<std::string>& lines)
{
    // The list owns every entry appended so far; when an append fails, that list is still owned
    // and is freed on return.
    CurlList list(nullptr, curl_slist_free_all);
    for (const std::string& entry : curl_header_entries(lines)) {
        curl_slist* longer = curl_slist_append(list.get(), entry.c_str());
        if (!longer) return std::nullopt;
        // curl_slist_append returns the head of the same list, so the old pointer is released
        // rather than freed before being taken back.
        list.release();
        list.reset(longer);
    }
    return list;
}

// Where the request goes and how: address, version, agent, headers, the
// proxy for its scheme (never the environment's), and where the answer goes.
void set_request_options(CURL* c, const HttpRequest& request, const std::string& url, const std::string& proxy,
                         curl_slist* headers, Response& response)
{
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION, request.http_version);
    // libcurl never follows a redirect itself; send_request does, while CURLINFO_REDIRECT_URL
    // still reports where one would go.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, request.agent.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    // An empty proxy and "*" for no_proxy keep the environment's proxy out.
    curl_easy_setopt(c, CURLOPT_PROXY, proxy.c_str());
    curl_easy_setopt(c, CURLOPT_NOPROXY, proxy.empty() ? "*" : "");
    // Keeps a proxy's CONNECT reply out of on_header, so the block holds only the server's
    // response.
    curl_easy_setopt(c, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &response);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &response);
}

// The verb, and the body for the verbs that carry one. The body must live
// until the transfer ends.
void set_verb(CURL* c, const std::string& verb, const Bytes& body)
{
    static const char no_body[] = "";
    const char* body_data = body.empty() ? no_body : reinterpret_cast<const char*>(body.data());
    if (verb == "GET") {
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    } else if (verb == "HEAD") {
        curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    } else {
        // POST always carries a body, with length 0 when it is empty; any other verb, such as PUT,
        // carries one only when bytes were given.
        if (verb == "POST" || !body.empty()) {
            curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
            curl_easy_setopt(c, CURLOPT_POSTFIELDS, body_data);
        }
        if (verb != "POST") curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, verb.c_str());
    }
}

// One request and its response, without following a redirect.
Response transfer(const HttpRequest& request, const std::string& url, const std::string& scheme,
                  const std::string& verb, const std::vector<std::string>& lines, const Bytes& body)
{
    // A fresh easy handle for each hop means no option or state of an earlier hop carries over. If
    // the handle or the header list cannot be made, the response comes back with transfer_ok false
    // and no status.
    const TransferLimits limits = transfer_limits();
    Response response;
    response.max_body_bytes = limits.max_body_bytes;
    ensure_curl_initialised();
    CurlEasy curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) return response;
    const std::optional<CurlList> headers = header_list(lines);
    if (!headers) return response;
    CURL* c = curl.get();
    set_transfer_options(c, limits);
    set_request_options(c, request, url, request.proxies.for_scheme(scheme), headers->get(), response);
    set_verb(c, verb, body);

    response.code = curl_easy_perform(c);
    response.transfer_ok = response.code == CURLE_OK;
    // Read after a failure too: status stays 0 when no status line arrived, and the headers and
    // body received up to the break stay in the response.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
    char* location = nullptr;
    if (curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location)
        response.redirect_url = location;
    return response;
}

thread_local std::uint32_t last_error_number = 0;
thread_local TransferFault last_fault_value = TransferFault::none;

// Why the calling thread's request failed, as a fault and as its number.
void record(TransferFault fault, std::uint32_t number)
{
    last_fault_value = fault;
    last_error_number = number;
}

} // namespace

// Only direct and proxy access are accepted. With proxy access the text must yield at least one
// entry; "  " parses to nothing, so open returns null.
Handle* open(const GbkText& agent, AccessType access, const GbkText& proxy, const GbkText&,
             std::uint32_t)
{
    auto session = std::make_unique<InternetSession>();
    // The agent name is one header value: a line break would end the line.
    session->agent = one_line(agent.bytes());
    if (access == AccessType::proxy) {
        session->proxies = ProxyRules::parse(proxy.view());
        if (session->proxies.empty()) return nullptr;
    } else if (access != AccessType::direct) {
        return nullptr;
    }
    return session.release();
}

Handle* connect(Handle* internet, const GbkText& host, int port, const GbkText&, const GbkText&,
                Service service, std::uint32_t, std::uintptr_t)
{
    const auto* session = dynamic_cast<const InternetSession*>(internet);
    // Port 0 passes here and becomes 80 or 443 in send_request; the host's characters are checked
    // only there.
    if (!session || service != Service::http || host.empty() || port < 0 || port > 65535) return nullptr;
    auto connection = std::make_unique<ServerConnection>();
    connection->agent = session->agent;
    connection->proxies = session->proxies;
    connection->host = host.bytes();
    connection->port = port;
    return connection.release();
}

Handle* open_request(Handle* connection, const GbkText& verb, const GbkText& path,
                     const GbkText& version, const GbkText&, std::uint32_t flags, std::uintptr_t)
{
    const auto* server = dynamic_cast<const ServerConnection*>(connection);
    if (!server) return nullptr;
    auto request = std::make_unique<HttpRequest>();
    request->agent = server->agent;
    request->proxies = server->proxies;
    request->host = server->host;
    request->port = server->port;
    request->verb = verb.empty() ? "GET" : verb.bytes();
    request->path = path.bytes();
    // Only the exact text "HTTP/1.0" selects 1.0; an empty version, or any other, gives 1.1.
    request->http_version = version == GbkText("HTTP/1.0") ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1;
    request->flags = flags;
    return request.release();
}

bool send_request(Handle* handle, const GbkText& headers, const Bytes& body)
{
    // Clearing first means a success leaves last_error at 0 and last_fault at none, whatever an
    // earlier call recorded.
    record(TransferFault::none, 0);
    auto* request = dynamic_cast<HttpRequest*>(handle);
    if (!request) {
        record(TransferFault::other, error_invalid_handle);
        return false;
    }
    // A resent request starts from an empty response and reads its new body from the beginning.
    request->response = {};
    request->read_offset = 0;
    if (!is_host_name(request->host)) { // the name could not be resolved
        record(TransferFault::host_not_found, error_name_not_resolved);
        return false;
    }

    std::string scheme = (request->flags & flag_secure) ? "https" : "http";
    const int port = request->port != 0 ? request->port : (scheme == "https" ? 443 : 80);
    std::string url = scheme + "://" + request->host + ":" + std::to_string(port) + escaped_path(request->path);
    std::string verb = request->verb;
    std::vector<std::string> lines = header_lines(headers.view());
    Bytes sent_body = body;

    // hop counts the redirects already followed. With most_redirects at N, up to N are followed,
    // so at most N + 1 transfers run.
    for (int hop = 0;; ++hop) {
        request->response = transfer(*request, url, scheme, verb, lines, sent_body);
        const Response& response = request->response;
        if (!response.transfer_ok) {
            // The bytes received before the failure stay in the response, and capped lets a cut at
            // the cap read as too_large.
            const TransferFault fault = transfer_fault_of(response.code, response.capped);
            record(fault, error_number_of(fault));
            return false;
        }
        if ((request->flags & flag_no_auto_redirect) || !is_redirect_status(response.status) ||
            response.redirect_url.empty())
            return true;
        if (hop == most_redirects) {
            // last_error stays 0 because the call succeeded; only last_fault tells that following
            // stopped at the cap.
            last_fault_value = TransferFault::too_many_redirects; // the last redirect is the response
            return true;
        }
        const CurlUrlParts from = parts_of(url);
        const CurlUrlParts to = parts_of(response.redirect_url);
        // A redirect to another scheme, such as ftp, or across http and https without the flag for
        // that direction, ends the loop with the redirect as the response.
        if ((to.scheme != "http" && to.scheme != "https") ||
            !follows_redirect(request->flags, scheme == "https", to.scheme == "https"))
            return true;
        if (to.host != from.host || to.port != from.port) drop_host_bound_lines(lines);
        if (redirect_turns_into_get(response.status, verb)) {
            verb = "GET";
            sent_body.clear();
        }
        url = response.redirect_url;
        // The next hop's proxy and the next follows_redirect check both use the new scheme.
        scheme = to.scheme;
    }
}

std::uint32_t last_error()
{
    return last_error_number;
}

TransferFault last_fault()
{
    return last_fault_value;
}

bool read_file(Handle* handle, std::uint8_t* buffer, std::size_t size, std::size_t& count)
{
    count = 0;
    auto* request = dynamic_cast<HttpRequest*>(handle);
    if (!request || !buffer) return false;
    const std::string& body = request->response.body;
    // The whole body is already held after send_request, so a read only copies from read_offset
    // on. Before any send, or at the end, count is 0 and the call still succeeds.
    count = std::min(size, body.size() - request->read_offset);
    std::memcpy(buffer, body.data() + request->read_offset, count);
    request->read_offset += count;
    return true;
}

bool query_info(Handle* handle, QueryLevel level, char* buffer, std::size_t& length)
{
    const auto* request = dynamic_cast<const HttpRequest*>(handle);
    // Incomplete headers fail without touching length.
    if (!request || level != QueryLevel::raw_headers_crlf || !request->response.headers_complete) return false;
    const std::string& block = request->response.raw_headers;
    // A null or short buffer sets length to the block plus its NUL. "HTTP/1.1 200 OK\r\n\r\n" is
    // 19 bytes and needs 20; after a success, length is 19.
    if (!buffer || block.size() + 1 > length) {
        length = block.size() + 1;
        return false;
    }
    std::memcpy(buffer, block.c_str(), block.size() + 1);
    length = block.size();
    return true;
}

bool close_handle(Handle* handle)
{
    if (!handle) return false;
    // Closing a session leaves its connections and requests intact, since they hold copies of what
    // they need.
    delete handle;
    return true;
}

} // namespace pagora::internet

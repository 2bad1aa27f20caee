/*
 * Splits an address into host, port and path by cutting text, and turns an address into the
 * percent-encoded UTF-8 sent on the wire. url_port and url_path both call url_host first, so their
 * results depend on how it picks the host. Without extra_labels it cuts between the scheme and the
 * next slash; with it, it counts dots from the end. url_path then finds that host again in the
 * address to locate the path.
 */
#include "web/url.h"

#include "text/codepage.h"
#include "text/cutting.h"
#include "text/text.h"
#include "text/text_integer.h"

namespace pagora {
namespace {

GbkText host_after_scheme(GbkText u, bool main_domain)
{
    if (u.empty() || u.bytes().back() != '/') u += "/"_gbk;
    if (text_head(u, 8) == "https://"_gbk) {
        u = text_between(u, "https://"_gbk, "/"_gbk);
    } else {
        if (text_find(u, "http://"_gbk) == -1) u = "http://"_gbk + u;
        u = text_between(u, "http://"_gbk, "/"_gbk);
    }
    if (main_domain) {
        const TextArray labels = text_split(u, "."_gbk);
        if (labels.size() >= 2) u = labels[labels.size() - 2] + "."_gbk + labels.back();
    }
    return u;
}

// Each extra label moves the search start back to the previous dot, so a negative count runs no
// steps. With extra_labels 1, "a.b.c.com" gives "c.com" under main_domain and "b.c.com" otherwise.
GbkText host_by_label_count(GbkText u, bool main_domain, int extra_labels)
{
    u = text_replace(u, "http://"_gbk, {}, true);
    u = text_replace(u, "https://"_gbk, {}, true);
    if (text_find(u, "/"_gbk) != -1) u = text_before(u, "/"_gbk);

    const int length = static_cast<int>(u.size());
    int dot = length;
    for (int i = 0; i < extra_labels; ++i) dot = text_find_last(u, "."_gbk, dot);
    const int last_dot = text_find_last(u, "."_gbk, dot);
    if (main_domain) return text_tail(u, length - last_dot);
    if (last_dot != -1) {
        const int dot_before = text_find_last(u, "."_gbk, last_dot);
        if (dot_before != -1) return text_tail(u, length - dot_before);
    }
    return u;
}

} // namespace

GbkText url_host(const GbkText& address, const HostOptions& options)
{
    const GbkText lowered = text_lower(address);
    const GbkText host = options.extra_labels
                             ? host_by_label_count(lowered, options.main_domain, *options.extra_labels)
                             : host_after_scheme(lowered, options.main_domain);
    // The host is cut at its first colon unless keep_port asks for the whole text, as url_port
    // does.
    if (options.keep_port || text_find(host, ":"_gbk) == -1) return host;
    return text_before(host, ":"_gbk);
}

int url_port(const GbkText& address)
{
    // Reads the number after the last colon of the kept-port host, so "a.com:8080" gives 8080.
    const GbkText host = url_host(address, {.keep_port = true});
    const int colon = text_find_last(host, ":"_gbk);
    if (colon != -1) return read_integer(text_tail(host, static_cast<int>(host.size()) - colon));
    return text_head(text_lower(address), 5) == "https"_gbk ? 443 : 80;
}

GbkText url_path(const GbkText& address)
{
    const GbkText host = url_host(address);
    const int host_at = text_find(address, host, 1, true);
    const int slash = text_find(address, "/"_gbk, host_at, true);
    if (slash <= 0) return "/"_gbk;
    return text_tail(address, static_cast<int>(address.size()) - slash + 1);
}

std::string wire_address(const GbkText& address)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    const std::string text = gbk_to_utf8(address);
    std::string out;
    out.reserve(text.size());
    // Each UTF-8 byte is encoded on its own, and bytes 0x21 to 0x7E pass unchanged, so a "%"
    // already in the address goes out as it is.
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F) {
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

bool is_web_address(std::string_view address)
{
    for (const std::string_view scheme : {std::string_view("http://"), std::string_view("https://")})
        if (starts_with_ignoring_case(address, scheme)) return address.size() > scheme.size();
    return false;
}

} // namespace pagora

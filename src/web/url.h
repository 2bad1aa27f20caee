#pragma once

#include "text/gbk_text.h"

#include <optional>
#include <string>
#include <string_view>

// Takes an address apart as plain text: no escapes, user names or IPv6
// brackets are parsed, and an address without a scheme is accepted. Only
// "http://" and "https://" are recognised as schemes, in any letter case.
namespace pagora {

struct HostOptions {
    // Only the registrable part: the last two labels (scheme method) or one
    // label fewer than the label count keeps (label-counting method).
    bool main_domain = false;
    // Keep a ":port" suffix.
    bool keep_port = false;
    // Given: count labels from the end, keeping extra_labels + 2 of them
    // (negative counts as 0). Absent: cut the host out after the scheme.
    std::optional<int> extra_labels{};
};

// The host, lower case.
GbkText url_host(const GbkText& address, const HostOptions& options = {});
// The port after the host, else 443 for an "https" address and 80 otherwise.
int url_port(const GbkText& address);
// From the first "/" after the host to the end, query included; "/" when none.
GbkText url_path(const GbkText& address);

// True when the address begins with "http://" or "https://", in any letter
// case, and names something after it: the one test of a web address, for the
// book address, the image base address and every transfer.
bool is_web_address(std::string_view address);

// An address (or the path of one) as every transfer puts it on the wire: the
// text in UTF-8, as a browser sends the address of a page of the site, with
// the bytes a URL cannot carry as they are (controls, spaces, bytes of 0x80
// and above) percent-encoded, so no address can break the request line.
// "中" goes out as "%E4%B8%AD".
std::string wire_address(const GbkText& address);

} // namespace pagora

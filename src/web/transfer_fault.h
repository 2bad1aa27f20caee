#pragma once

namespace pagora {

// Why a transfer gave no whole response. Each platform's client maps its own
// error numbers onto these once (curl_setup.h, wininet_url_win.h), for the web
// page request and the page transfer alike; what is retried and what the user
// is told is decided by the portable code from them alone.
enum class TransferFault {
    none,               // a whole response arrived (whatever its status)
    not_web_address,    // empty, or not an http or https URL
    refused,            // the server refused the connection
    reset,              // the connection was reset or closed before an answer
    timed_out,          // no connection in time, or no byte for the stall time
    cut_short,          // the body broke off before its announced end
    host_not_found,     // the name could not be resolved
    untrusted,          // the server's certificate is not trusted
    tls_failed,         // the TLS handshake failed otherwise
    too_large,          // the body reached the cap of the transfer limits
    too_many_redirects, // redirects went round or on too long
    other,              // anything else
};

} // namespace pagora

/*
 * Sets up what every libcurl transfer shares: one process-wide global initialisation, the
 * protocol, signal and time options put on each easy handle, and how a finished transfer's
 * CURLcode reads as the program's TransferFault. A caller runs ensure_curl_initialised before
 * creating a handle, set_transfer_options on it before performing, and transfer_fault_of once the
 * transfer has ended.
 */
#include "web/curl_setup.h"

namespace pagora {

void ensure_curl_initialised()
{
    // A function-local static is initialised exactly once, even when threads race.
    [[maybe_unused]] static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
}

void set_transfer_options(CURL* handle, const TransferLimits& limits)
{
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect_timeout.count()));
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L); // ends when no byte arrived for the stall time
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.stall_timeout.count()));
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.total_timeout.count()));
}

TransferFault transfer_fault_of(CURLcode code, bool capped)
{
    // Several codes share one fault, and any code not listed here, such as
    // CURLE_ABORTED_BY_CALLBACK, falls to other.
    switch (code) {
    case CURLE_OK: return TransferFault::none;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT: return TransferFault::not_web_address;
    case CURLE_COULDNT_CONNECT: return TransferFault::refused;
    case CURLE_COULDNT_RESOLVE_HOST: return TransferFault::host_not_found;
    case CURLE_OPERATION_TIMEDOUT: return TransferFault::timed_out;
    case CURLE_PARTIAL_FILE: return TransferFault::cut_short;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING: return TransferFault::reset; // closed before an answer
    case CURLE_PEER_FAILED_VERIFICATION: return TransferFault::untrusted;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER: return TransferFault::tls_failed;
    // A write error means the body callback refused bytes; with capped set, that refusal was the
    // cap, so the fault is too_large.
    case CURLE_WRITE_ERROR: return capped ? TransferFault::too_large : TransferFault::other;
    case CURLE_TOO_MANY_REDIRECTS: return TransferFault::too_many_redirects;
    default: return TransferFault::other;
    }
}

} // namespace pagora

/*
 * Adapts WinINet's address cracking, address combining and header queries to std::string. It also
 * sets a handle's timeouts from the transfer limits and maps WinINet errors to transfer faults.
 * send_fault and broken_body_fault refine that mapping with elapsed time: both compare the time
 * since a reference point with nine tenths of the stall timeout.
 */
#include "web/wininet_url_win.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>

namespace pagora {

std::optional<WebTarget> crack_web_address(const std::string& address)
{
    std::array<char, INTERNET_MAX_HOST_NAME_LENGTH> host{};
    // The path and extra-info buffers are one byte longer than the whole address, so neither part
    // can overflow them.
    std::string path(address.size() + 1, '\0');
    std::string extra(address.size() + 1, '\0');
    URL_COMPONENTSA parts{};
    parts.dwStructSize = sizeof parts;
    parts.lpszHostName = host.data();
    parts.dwHostNameLength = static_cast<DWORD>(host.size());
    parts.lpszUrlPath = path.data();
    parts.dwUrlPathLength = static_cast<DWORD>(path.size());
    parts.lpszExtraInfo = extra.data();
    parts.dwExtraInfoLength = static_cast<DWORD>(extra.size());
    // On success, the length fields hold the lengths WinINet wrote, which the assigns below read.
    if (!InternetCrackUrlA(address.c_str(), static_cast<DWORD>(address.size()), 0, &parts)) return std::nullopt;
    if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) return std::nullopt;
    WebTarget target;
    target.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
    target.host.assign(host.data(), parts.dwHostNameLength);
    target.port = parts.nPort;
    target.object.assign(path.data(), parts.dwUrlPathLength);
    target.object.append(extra.data(), parts.dwExtraInfoLength);
    target.object.resize(std::min(target.object.find('#'), target.object.size())); // the client's own
    if (target.object.empty() || target.object.front() != '/') target.object.insert(0, "/");
    if (target.host.empty()) return std::nullopt;
    return target;
}

std::string combine_web_address(const std::string& base, const std::string& location)
{
    // Leaves 64 bytes beyond both inputs; if the result needs more, the call fails and the result
    // is empty. ICU_NO_ENCODE keeps unsafe characters as written.
    std::string combined(base.size() + location.size() + 64, '\0');
    DWORD size = static_cast<DWORD>(combined.size());
    if (!InternetCombineUrlA(base.c_str(), location.c_str(), combined.data(), &size, ICU_NO_ENCODE)) return {};
    // size now holds the length written, without the terminator.
    combined.resize(size);
    return combined;
}

std::string header_text(HINTERNET request, DWORD query)
{
    // A 2048-byte first try. On ERROR_INSUFFICIENT_BUFFER, size holds the length needed, and one
    // byte more is allocated for the retry. Any other failure, such as a missing header, gives
    // empty text.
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

namespace {

DWORD milliseconds(std::chrono::milliseconds span)
{
    // A zero or negative limit becomes 1 ms, and a span too long for a LONG is capped at LONG_MAX
    // before the DWORD conversion.
    return static_cast<DWORD>(std::clamp<long long>(span.count(), 1, LONG_MAX));
}

} // namespace

void set_timeouts(HINTERNET handle, const TransferLimits& limits)
{
    DWORD connect = milliseconds(limits.connect_timeout);
    DWORD stall = milliseconds(limits.stall_timeout);
    // The stall timeout serves both for sending and for receiving.
    InternetSetOptionA(handle, INTERNET_OPTION_CONNECT_TIMEOUT, &connect, sizeof connect);
    InternetSetOptionA(handle, INTERNET_OPTION_SEND_TIMEOUT, &stall, sizeof stall);
    InternetSetOptionA(handle, INTERNET_OPTION_RECEIVE_TIMEOUT, &stall, sizeof stall);
}

TransferFault transfer_fault_of(DWORD error)
{
    switch (error) {
    case ERROR_SUCCESS: return TransferFault::none;
    case ERROR_INTERNET_TIMEOUT: return TransferFault::timed_out;
    case ERROR_INTERNET_NAME_NOT_RESOLVED: return TransferFault::host_not_found;
    case ERROR_INTERNET_CANNOT_CONNECT: return TransferFault::refused;
    case ERROR_INTERNET_CONNECTION_ABORTED:
    case ERROR_INTERNET_CONNECTION_RESET:
    case ERROR_HTTP_INVALID_SERVER_RESPONSE: // closed before a whole head arrived
        return TransferFault::reset;
    case ERROR_INTERNET_INVALID_CA:
    case ERROR_INTERNET_SEC_CERT_CN_INVALID:
    case ERROR_INTERNET_SEC_CERT_DATE_INVALID:
    case ERROR_INTERNET_SEC_CERT_REVOKED:
    case ERROR_INTERNET_SEC_CERT_ERRORS:
    case ERROR_INTERNET_SEC_INVALID_CERT: return TransferFault::untrusted;
    case ERROR_INTERNET_SECURITY_CHANNEL_ERROR:
    case ERROR_INTERNET_SEC_CERT_REV_FAILED: return TransferFault::tls_failed;
    case ERROR_INTERNET_UNRECOGNIZED_SCHEME:
    case ERROR_INTERNET_INVALID_URL: return TransferFault::not_web_address;
    default: return TransferFault::other;
    }
}

namespace {

// For a 30 s stall, the threshold is 30000 ms * 9 / 10 = 27000 ms after since.
bool waited_a_stall(std::chrono::steady_clock::time_point since, const TransferLimits& limits)
{
    // In milliseconds: nine tenths of a stall of whole seconds must not round down.
    return std::chrono::steady_clock::now() - since >= std::chrono::milliseconds(limits.stall_timeout) * 9 / 10;
}

} // namespace

TransferFault send_fault(DWORD error, std::chrono::steady_clock::time_point sent_at, const TransferLimits& limits)
{
    const TransferFault fault = transfer_fault_of(error);
    // Only reset and timed_out are judged again by the clock; every other fault stands. With a 30
    // s stall, a send that failed after 28 s is timed out, and one that failed after 2 s is reset.
    if (fault != TransferFault::reset && fault != TransferFault::timed_out) return fault;
    return waited_a_stall(sent_at, limits) ? TransferFault::timed_out : TransferFault::reset;
}

TransferFault broken_body_fault(std::chrono::steady_clock::time_point last_bytes_at, const TransferLimits& limits)
{
    // No error is consulted: only the time since the last bytes decides.
    return waited_a_stall(last_bytes_at, limits) ? TransferFault::timed_out : TransferFault::cut_short;
}

} // namespace pagora

/*
 * Translates between TransferFault values and the internet layer's error numbers. Both directions
 * read the one table below, so each pair converts the same way back and forth, and zero stands for
 * no fault either way.
 */
#include "web/internet_api.h"

#include <algorithm>
#include <array>
#include <utility>

namespace pagora::internet {
namespace {

constexpr std::array<std::pair<TransferFault, std::uint32_t>, 8> numbers{{
    {TransferFault::not_web_address, error_unrecognized_scheme},
    {TransferFault::refused, error_cannot_connect},
    {TransferFault::reset, error_connection_reset},
    {TransferFault::timed_out, error_timeout},
    {TransferFault::cut_short, error_connection_aborted},
    {TransferFault::host_not_found, error_name_not_resolved},
    {TransferFault::untrusted, error_invalid_ca},
    {TransferFault::tls_failed, error_secure_failure},
}};

} // namespace

std::uint32_t error_number_of(TransferFault fault)
{
    if (fault == TransferFault::none) return 0;
    const auto row = std::find_if(numbers.begin(), numbers.end(), [&](const auto& r) { return r.first == fault; });
    // Faults without a row (too_large, too_many_redirects, other) become error_internal.
    return row != numbers.end() ? row->second : error_internal;
}

TransferFault fault_of(std::uint32_t error_number)
{
    if (error_number == 0) return TransferFault::none;
    const auto row =
        std::find_if(numbers.begin(), numbers.end(), [&](const auto& r) { return r.second == error_number; });
    // Any other nonzero number becomes other.
    return row != numbers.end() ? row->first : TransferFault::other;
}

} // namespace pagora::internet

/*
 * Decides how one page image is asked for again after a failure. try_page sends one request
 * through the RequestGate, calling enter before it and leave after it, even when the transfer
 * throws. It then sorts the answer into whole, failed or again, and for again picks a pause from
 * the shared retry waits or the server's Retry-After. fetch_page repeats try_page, pausing in the
 * gate between tries, until the page is whole, fails for good or the gate stops. The retry waits
 * are shared by all threads behind a mutex and copied each time one is used.
 */
#include "download/page_fetch.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <mutex>
#include <string>

namespace pagora {
namespace {

using namespace std::chrono_literals;

// set_retry_waits may change current_waits while fetches read it on other threads; retry_waits
// hands back a copy, so no lock is held during a pause.
std::mutex waits_mutex;
RetryWaits current_waits;

RetryWaits retry_waits()
{
    std::lock_guard lock(waits_mutex);
    return current_waits;
}

bool is_transient_status(long status)
{
    static constexpr std::array<long, 6> transient{408, 429, 500, 502, 503, 504};
    return std::find(transient.begin(), transient.end(), status) != transient.end();
}

bool is_transient_fault(TransferFault fault)
{
    switch (fault) {
    case TransferFault::refused:
    case TransferFault::reset:
    case TransferFault::timed_out:
    case TransferFault::cut_short: return true;
    default: return false;
    }
}

std::string_view trim(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// "Sun, 06 Nov 1994 08:49:37 GMT", the one date form servers send today.
std::optional<std::chrono::system_clock::time_point> parse_http_date(std::string_view text)
{
    static constexpr std::array<std::string_view, 12> months{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const auto comma = text.find(", ");
    if (comma == std::string_view::npos) return std::nullopt;
    text.remove_prefix(comma + 2);
    // "06 Nov 1994 08:49:37 GMT"
    if (text.size() != 24 || text.substr(20) != " GMT") return std::nullopt;
    // A field counts only when from_chars uses all its characters, so "6 " as a day fails.
    const auto number = [&](std::size_t at, std::size_t length, int& out) {
        const char* first = text.data() + at;
        const auto [end, error] = std::from_chars(first, first + length, out);
        return error == std::errc() && end == first + length;
    };
    int day = 0, year = 0, hour = 0, minute = 0, second = 0;
    if (!number(0, 2, day) || !number(7, 4, year) || !number(12, 2, hour) || !number(15, 2, minute) ||
        !number(18, 2, second))
        return std::nullopt;
    const auto month = std::find(months.begin(), months.end(), text.substr(3, 3));
    if (month == months.end()) return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year(year),
                                           std::chrono::month(static_cast<unsigned>(month - months.begin() + 1)),
                                           std::chrono::day(static_cast<unsigned>(day))};
    // date.ok() rejects days such as 30 Feb, and a second of 60 is let through for a leap second.
    if (!date.ok() || hour > 23 || minute > 59 || second > 60) return std::nullopt;
    // sys_days counts from the epoch in UTC, which is the GMT the text ends with.
    return std::chrono::sys_days(date) + std::chrono::hours(hour) + std::chrono::minutes(minute) +
           std::chrono::seconds(second);
}

} // namespace

std::optional<std::chrono::seconds> parse_retry_after(std::string_view value,
                                                      std::chrono::system_clock::time_point now)
{
    value = trim(value);
    if (value.empty()) return std::nullopt;
    // Example: "120" gives 120 s. A number too large for long long becomes seconds::max, which is
    // beyond longest_retry_after, so the page fails at once. A signed value such as "-5" is no run
    // of digits, so it is tried as a date and fails.
    if (std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        long long seconds = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
        if (error == std::errc::result_out_of_range) return std::chrono::seconds::max();
        if (error != std::errc() || end != value.data() + value.size()) return std::nullopt;
        return std::chrono::seconds(seconds);
    }
    const auto date = parse_http_date(value);
    if (!date) return std::nullopt;
    // A date already past gives no pause. A future one is rounded up: 1.2 s ahead waits 2 s.
    if (*date <= now) return 0s;
    return std::chrono::ceil<std::chrono::seconds>(*date - now);
}

PageTry try_page(PageTransfer& transfer, const GbkText& address, int page, int tries_before, RequestGate& gate)
{
    PageTry outcome;
    // outcome.end starts as stopped, so a gate that refuses entry returns a try with no failure of
    // its own.
    if (!gate.enter(page)) return outcome; // stopped
    TransferResult result;
    try {
        result = transfer.get(address);
    } catch (...) {
        gate.leave(result);
        throw;
    }
    gate.leave(result);
    // Tries are numbered from 1; when attempt reaches most_tries (4), no further try is asked for.
    const int attempt = tries_before + 1;
    outcome.fault = result.fault;
    outcome.status = result.status;
    if (result.fault == TransferFault::none && result.status >= 200 && result.status < 300) {
        outcome.body = std::move(result.body);
        outcome.end = PageTry::End::whole;
        return outcome;
    }
    const bool transient = result.fault == TransferFault::none ? is_transient_status(result.status)
                                                               : is_transient_fault(result.fault);
    outcome.end = PageTry::End::failed;
    if (!transient || attempt >= most_tries) return outcome;

    // attempt is at most 3 here, so the index is 0..2: the pauses after tries 1, 2 and 3 are 1 s,
    // 2 s and 4 s by default.
    outcome.wait = retry_waits().steps[static_cast<std::size_t>(attempt - 1)];
    // Retry-After counts only with an answer and no fault; a value that does not parse leaves the
    // default pause in place.
    if (result.fault == TransferFault::none) {
        if (const auto asked = parse_retry_after(result.retry_after, std::chrono::system_clock::now())) {
            // A server that asks for a longer pause than we would wait will
            // not have the page sooner: give up now, keep the pages fetched
            // so far, and let the user try again later.
            if (*asked > longest_retry_after) return outcome;
            outcome.wait = *asked;
        }
    }
    outcome.end = PageTry::End::again;
    return outcome;
}

PageFetch fetch_page(PageTransfer& transfer, const GbkText& address, int page, RequestGate& gate)
{
    PageFetch outcome;
    for (int tries = 0;; ++tries) {
        PageTry tried = try_page(transfer, address, page, tries, gate);
        if (tried.end == PageTry::End::stopped) {
            outcome.end = PageFetch::End::stopped;
            return outcome;
        }
        // tries counts only the tries that went out, so a gate stop before the first one leaves 0.
        outcome.tries = tries + 1;
        outcome.fault = tried.fault;
        outcome.status = tried.status;
        if (tried.end == PageTry::End::whole) {
            outcome.body = std::move(tried.body);
            outcome.end = PageFetch::End::whole;
            return outcome;
        }
        // fault and status come from the last try, so a page that uses up its tries reports how
        // the fourth one ended.
        outcome.end = PageFetch::End::failed;
        if (tried.end == PageTry::End::failed) return outcome;
        // A stop during the pause is reported as stopped, not failed, even though the last fault
        // and status stay recorded.
        if (!gate.pause(tried.wait)) {
            outcome.end = PageFetch::End::stopped;
            return outcome;
        }
    }
}

// Fetches read the waits only when they pause, so a wait already under way is not changed.
void set_retry_waits(const RetryWaits& waits)
{
    std::lock_guard lock(waits_mutex);
    current_waits = waits;
}

} // namespace pagora

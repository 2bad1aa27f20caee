#include "web/wininet_url_win.h"

#include <algorithm>
#include <array>

namespace pagora {

std::optional<WebTarget> crack_web_address(const std::string& address)
{
    std::array<char, INTERNET_MAX_HOST_NAME_LENGTH> host{};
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
    std::string combined(base.size() + location.size() + 64, '\0');
    DWORD size = static_cast<DWORD>(combined.size());
    if (!InternetCombineUrlA(base.c_str(), location.c_str(), combined.data(), &size, ICU_NO_ENCODE)) return {};
    combined.resize(size);
    return combined;
}

std::string header_text(HINTERNET request, DWORD query)
{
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

bool is_redirect_status(DWORD status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace pagora

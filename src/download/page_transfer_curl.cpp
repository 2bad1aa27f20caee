// The page transfer on libcurl: one easy handle per PageTransfer, kept from one
// GET to the next, so its connection cache, TLS session cache and name cache
// carry the whole book over one connection.
#include "download/page_transfer.h"

#include "web/curl_setup.h"
#include "web/transfer_limits.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <curl/curl.h>
#include <memory>
#include <string>
#include <string_view>

namespace pagora {
namespace {

constexpr long most_redirects = 10;

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

struct Sink {
    CURL* handle;
    Bytes body;
    std::size_t limit;
    bool sized = false;
    bool capped = false;
};

// Most that an announced length makes us reserve ahead: a server's claim is
// not trusted further; beyond it the buffer grows as the bytes come.
constexpr std::size_t most_reserved_ahead = std::size_t(32) << 20;

// Room for the whole body at its first bytes, when the response announces its
// length: an image is then copied once, not once per growth of the buffer.
void reserve_announced_length(Sink& sink)
{
    sink.sized = true;
    curl_off_t announced = -1;
    if (curl_easy_getinfo(sink.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) != CURLE_OK) return;
    if (announced > 0)
        sink.body.reserve(std::min({static_cast<std::size_t>(announced), sink.limit, most_reserved_ahead}));
}

std::size_t keep_body(char* data, std::size_t size, std::size_t count, void* user)
{
    auto& sink = *static_cast<Sink*>(user);
    if (!sink.sized) reserve_announced_length(sink);
    const std::size_t length = size * count;
    const std::size_t room = sink.limit - sink.body.size();
    const std::size_t kept = std::min(length, room);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
    sink.body.insert(sink.body.end(), bytes, bytes + kept);
    if (kept == length) return length;
    sink.capped = true;
    return 0; // returning less aborts the transfer at the cap
}

TransferFault fault_of(CURLcode code, const Sink& sink)
{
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
    case CURLE_GOT_NOTHING: return TransferFault::reset;
    case CURLE_PEER_FAILED_VERIFICATION: return TransferFault::untrusted;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER: return TransferFault::tls_failed;
    case CURLE_WRITE_ERROR: return sink.capped ? TransferFault::too_large : TransferFault::other;
    case CURLE_TOO_MANY_REDIRECTS: return TransferFault::too_many_redirects;
    default: return TransferFault::other;
    }
}

struct EasyFree {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

class CurlPageTransfer final : public PageTransfer {
public:
    CurlPageTransfer()
    {
        ensure_curl_initialised();
        easy_.reset(curl_easy_init());
        curl_slist* headers = curl_slist_append(nullptr, "Accept: */*");
        // HTTP/1.0 closes after each answer unless the request asks otherwise.
        if (headers) headers_.reset(curl_slist_append(headers, "Connection: keep-alive"));
        if (!headers_) curl_slist_free_all(headers);
    }

    TransferResult get(const GbkText& address) override
    {
        const std::string url = wire_address(address);
        if (!starts_with_ignoring_case(url, "http://") && !starts_with_ignoring_case(url, "https://"))
            return {{}, 0, TransferFault::not_web_address, {}};
        if (!easy_ || !headers_) return {{}, 0, TransferFault::other, {}};

        CURL* handle = easy_.get();
        const TransferLimits limits = transfer_limits();
        Sink sink{handle, {}, limits.max_body_bytes};
        curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
        set_transfer_options(handle, limits);
        curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(handle, CURLOPT_MAXREDIRS, most_redirects);
        curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
        curl_easy_setopt(handle, CURLOPT_USERAGENT, "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)");
        curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers_.get());
        // An empty proxy turns off every proxy, those named in the environment too.
        curl_easy_setopt(handle, CURLOPT_PROXY, "");
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, keep_body);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, &sink);
        const CURLcode code = curl_easy_perform(handle);

        TransferResult result;
        result.fault = fault_of(code, sink);
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &result.status);
        curl_header* retry_after = nullptr;
        if (result.status != 0 &&
            curl_easy_header(handle, "Retry-After", 0, CURLH_HEADER, -1, &retry_after) == CURLHE_OK)
            result.retry_after = retry_after->value;
        result.body = std::move(sink.body);
        // The sink points into this call's frame; leave no dangling pointer.
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, nullptr);
        return result;
    }

private:
    std::unique_ptr<CURL, EasyFree> easy_;
    std::unique_ptr<curl_slist, ListFree> headers_;
};

} // namespace

std::unique_ptr<PageTransfer> make_page_transfer()
{
    return std::make_unique<CurlPageTransfer>();
}

} // namespace pagora

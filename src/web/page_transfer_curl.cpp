// The page transfer on libcurl: one easy handle per PageTransfer, kept from one
// GET to the next, so its connection cache, TLS session cache and name cache
// carry the whole book over one connection.
#include "web/page_transfer.h"

#include "web/curl_setup.h"
#include "web/transfer_limits.h"
#include "web/transfer_rules.h"
#include "web/url.h"

#include <algorithm>
#include <cstdint>
#include <curl/curl.h>
#include <memory>
#include <string>

namespace pagora {
namespace {

struct Sink {
    CURL* handle;
    Bytes body;
    std::size_t limit;
    bool sized = false;
    bool capped = false;
};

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
        if (!is_web_address(url)) return {{}, 0, TransferFault::not_web_address, {}};
        if (!easy_ || !headers_) return {{}, 0, TransferFault::other, {}};

        CURL* handle = easy_.get();
        const TransferLimits limits = transfer_limits();
        Sink sink{handle, {}, limits.max_body_bytes};
        curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
        set_transfer_options(handle, limits);
        // libcurl follows redirects itself: every 3xx answer with a Location.
        curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(handle, CURLOPT_MAXREDIRS, static_cast<long>(most_redirects));
        curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
        curl_easy_setopt(handle, CURLOPT_USERAGENT, page_agent_name);
        curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers_.get());
        // An empty proxy turns off every proxy, those named in the environment too.
        curl_easy_setopt(handle, CURLOPT_PROXY, "");
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, keep_body);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, &sink);
        const CURLcode code = curl_easy_perform(handle);

        TransferResult result;
        result.fault = transfer_fault_of(code, sink.capped);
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

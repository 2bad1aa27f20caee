#pragma once

#include "text/bytes.h"
#include "text/gbk_text.h"

namespace pagora {

// One GET of an address, the body returned as bytes whatever the status; the
// bytes received so far when the transfer breaks off; empty bytes when nothing
// arrived (an empty or non-http(s) address, no connection, an empty body).
// HTTP/1.0, never through a proxy, never from a cache, redirects followed (to
// http and https only), certificates checked for https. The transfer limits
// of web/transfer_limits.h apply: a body is cut at their cap. A one-off
// PageTransfer (download/page_transfer.h); the download keeps one for the book.
Bytes fetch_bytes(const GbkText& address);

} // namespace pagora

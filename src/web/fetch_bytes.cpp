/*
 * Performs one GET through a fresh page transfer and returns its body.
 */
#include "web/fetch_bytes.h"

#include "web/page_transfer.h"

namespace pagora {

Bytes fetch_bytes(const GbkText& address)
{
    return make_page_transfer()->get(address).body;
}

} // namespace pagora

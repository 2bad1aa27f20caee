#pragma once

#include "images/image_problem.h"
#include "web/transfer_fault.h"

namespace pagora {

// Why a page could not be had or placed, as it happened: what its transfer
// came to, or why its body is no page. Nothing is worded here; the download's
// message words it (download_texts::failed_at_page).
struct PageFailure {
    TransferFault fault = TransferFault::none; // the transfer broke off, or
    long status = 0;                            // a whole answer of this status
    ImageProblem image = ImageProblem::none;    // or the body is no page

    // False when nothing is known about why (the message then names no reason).
    bool known() const { return fault != TransferFault::none || status != 0 || image != ImageProblem::none; }
};

} // namespace pagora

#pragma once

#include "images/image_problem.h"
#include "web/transfer_fault.h"

namespace pagora {

// Why a page could not be had or placed, as it happened. Nothing is worded
// here, and nothing here takes memory, so a fetcher can tell it when memory
// has run out; the download's message words it.
struct PageFailure {
    enum class Cause {
        unknown,
        transfer,      // the transfer's fault, or with none a whole answer of `status`
        image,         // the body is no page: `image` says why
        not_kept,      // the page could not be kept on disk
        out_of_memory, // memory ran out while the page was fetched or kept
    };
    Cause cause = Cause::unknown;
    TransferFault fault = TransferFault::none;
    long status = 0;
    ImageProblem image = ImageProblem::none;

    static PageFailure of_transfer(TransferFault fault, long status) noexcept
    {
        return {Cause::transfer, fault, status, ImageProblem::none};
    }
    static PageFailure of_image(ImageProblem problem) noexcept
    {
        return {Cause::image, TransferFault::none, 0, problem};
    }
    static PageFailure because(Cause cause) noexcept { return {cause, TransferFault::none, 0, ImageProblem::none}; }

    // False when nothing is known about why (the message then names no reason).
    bool known() const noexcept { return cause != Cause::unknown; }
};

} // namespace pagora

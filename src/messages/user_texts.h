#pragma once

#include "images/image_problem.h"
#include "text/gbk_text.h"
#include "web/transfer_fault.h"

// Every text of the core that the user reads: the download's messages, the
// reasons they give and the load's hint. They are written once, as UTF-8, in
// user_texts.cpp, where a reader sees them as they show and a translator finds
// them all; the window receives them in code page 936, converted once, the
// first time any of them is asked for.
namespace pagora {

enum class UserText {
    message_caption,        // the caption of every message box
    download_done,          // the download ended with the PDF saved
    download_failed,        // the start of every message of a failed download
    at_page,                // which page failed; {} is its number
    reason,                 // why, after the page; {} is the reason
    no_pages,               // the page count is below 1; {} is the count
    image_address_not_web,  // the image base address is no web address
    cannot_write,           // the PDF could not be written; {} is the file
    cannot_create_document, // no document could be made (memory exhausted)
    out_of_memory,          // the download or the load ran out of memory
    internal_error,         // the download or the load stopped on an error of the program's own
    cannot_start,           // no thread could be started for the download
    loading,                // the load's hint while the book page is on its way
    not_loaded,             // the start of the load's hint when no book was found
    no_book_on_page,        // the page came, but holds no book
    http_status,            // a whole answer whose status is no success; {} is the status
    download_interrupted,   // the download was stopped before its end (the pages fetched are kept)
};

// The text as the window takes it.
const GbkText& user_text(UserText which);
// The text with its "{}" replaced by `filler`.
GbkText user_text(UserText which, const GbkText& filler);

// The error table: why a transfer gave nothing to use, in the same words for
// the load's hint and the download's message, on every platform. A fault
// names itself ("连接被拒绝"); a whole answer (no fault) is named by its
// status ("HTTP 404").
GbkText transfer_reason(TransferFault fault, long status);
// The rows of the table on their own: a fault's words (empty for none), and a
// status's.
GbkText transfer_fault_reason(TransferFault fault);
GbkText http_status_reason(long status);

// Why a body could not become a page ("不是图片"); empty for none.
GbkText image_problem_reason(ImageProblem problem);

} // namespace pagora

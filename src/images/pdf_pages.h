#pragma once

#include "images/page_image.h"
#include "text/bytes.h"

#include <hpdf.h>

#include <cstdint>
#include <span>

namespace pagora {

// The document's error callback: does nothing, and leaves the error recorded so
// that the document refuses every later operation.
void HPDF_STDCALL pdf_error_handler(HPDF_STATUS error_number, HPDF_STATUS detail_number, void* user_data);

// The page a picture of width x height pixels gets, in points: one pixel to
// one point within the library's limits of 3 to 14400 points a side. A longer
// side is scaled down to 14400 with the aspect kept; a side below 3 (also after
// that scaling) becomes 3. The picture is always drawn over the whole page.
struct PageSize {
    HPDF_REAL width = 0;
    HPDF_REAL height = 0;
};
PageSize page_size_for(int width, int height);

// Puts the page image (JPEG, PNG or WebP, told by its bytes) on the document's
// current page at (x, y) and sizes the page to it. A JPEG is embedded
// unchanged, a PNG or lossless WebP without loss, a lossy WebP re-encoded once
// as a JPEG; alpha becomes a soft mask. False when the image could not be
// placed (no current page, a body that is no image the program takes, an error
// of the library, memory running out: too_large); the document is then in its
// error state, nothing is done to an absent page or image, and `problem`, when
// given, says why.
bool add_image_page(HPDF_Doc document, const Bytes& image_bytes, HPDF_REAL x, HPDF_REAL y,
                    ImageProblem* problem = nullptr);

// What a row's predictor is chosen by, as PNG encoders choose it: the sum of
// the filtered bytes taken as signed magnitudes (0x01 and 0xFF both cost 1).
std::uint64_t predicted_row_cost(std::span<const std::uint8_t> filtered);

} // namespace pagora

#pragma once

namespace pagora {

// Why a body cannot become a page. Told by the decoders and the PDF assembly;
// worded only where a message is made of it.
enum class ImageProblem {
    none,
    no_data,        // the body is empty
    not_an_image,   // text, such as a web page the server sent instead
    unknown_format, // bytes of no format the program takes
    damaged,        // a format the program takes, but the decoder refuses it
    too_large,      // more pixels than a page may have
};

} // namespace pagora

#pragma once

#include <cstddef>

namespace pagora {

// Length of the UTF-8 sequence that starts at `in`, or 0 when it is malformed
// (a stray continuation byte, a lead byte that no sequence starts with, a
// sequence cut short), so the converters of every platform replace the same
// bytes: an unconvertible but well-formed character whole, a malformed one
// byte by byte.
inline std::size_t utf8_sequence_length(const unsigned char* in, std::size_t left)
{
    const unsigned char lead = in[0];
    std::size_t length = 0;
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4;
    else return 0;
    if (left < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((in[i] & 0xC0) != 0x80) return 0;
    }
    return length;
}

} // namespace pagora

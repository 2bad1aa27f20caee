#include "text/codepage.h"

#include "text/utf8_sequence.h"

#include <cerrno>
#include <cstddef>
#include <iconv.h>

namespace pagora {
namespace {

// Runs iconv over the whole input; at every byte it cannot take, `skip` says how
// many input bytes to drop and `replacement` what to emit instead.
template <typename SkipRule>
std::string convert(const char* to, const char* from, std::string_view input,
                    std::string_view replacement, SkipRule skip)
{
    std::string output;
    if (input.empty()) return output;
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return output;

    output.resize(input.size() * 2 + 16);
    auto* in = const_cast<char*>(input.data());
    std::size_t in_left = input.size();
    std::size_t written = 0;
    while (in_left > 0) {
        char* out = output.data() + written;
        std::size_t out_left = output.size() - written;
        const std::size_t result = iconv(cd, &in, &in_left, &out, &out_left);
        written = output.size() - out_left;
        if (result != static_cast<std::size_t>(-1)) break;
        if (errno == E2BIG) {
            output.resize(output.size() * 2);
            continue;
        }
        // EILSEQ or EINVAL: an input sequence the target cannot hold or that is
        // malformed or cut short at the end.
        std::size_t drop = skip(reinterpret_cast<const unsigned char*>(in), in_left);
        if (drop == 0 || drop > in_left) drop = 1;
        in += drop;
        in_left -= drop;
        if (output.size() - written < replacement.size()) output.resize(output.size() * 2);
        output.replace(written, replacement.size(), replacement);
        written += replacement.size();
    }
    iconv_close(cd);
    output.resize(written);
    return output;
}

} // namespace

GbkText utf8_to_gbk(std::string_view utf8)
{
    if (const auto nul = utf8.find('\0'); nul != std::string_view::npos) utf8 = utf8.substr(0, nul);
    return GbkText(convert("CP936", "UTF-8", utf8, "?", utf8_sequence_length));
}

GbkText utf8_to_gbk(const Bytes& body)
{
    return utf8_to_gbk(as_chars(body));
}

std::string gbk_to_utf8(const GbkText& text)
{
    // A malformed pair is dropped one byte at a time, so one bad lead byte does
    // not swallow the ASCII byte after it.
    return convert("UTF-8", "CP936", text.view(), "\xEF\xBF\xBD",
                   [](const unsigned char*, std::size_t) { return std::size_t{1}; });
}

} // namespace pagora

#include "cli/terminal.h"

#include <cerrno>
#include <clocale>
#include <iconv.h>
#include <langinfo.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

namespace pagora::cli::terminal {
namespace {

// The terminal's encoding when it is not UTF-8 (a zh_CN.GB18030 locale, say);
// empty for UTF-8. The C locale is taken as UTF-8: it names no encoding the
// user chose, and today's terminals show UTF-8.
std::string foreign_encoding;

int descriptor(Stream stream)
{
    return stream == Stream::output ? STDOUT_FILENO : STDERR_FILENO;
}

void write_all(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return; // a closed pipe: nothing more to say there
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

std::string in_encoding(std::string_view utf8, const std::string& encoding)
{
    const iconv_t converter = ::iconv_open((encoding + "//TRANSLIT").c_str(), "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1)) return std::string(utf8);
    std::string out(utf8.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(utf8.data());
    std::size_t in_left = utf8.size();
    char* to = out.data();
    std::size_t to_left = out.size();
    while (in_left > 0) {
        if (::iconv(converter, &in, &in_left, &to, &to_left) != static_cast<std::size_t>(-1)) break;
        if (errno == E2BIG) break;
        // A character the encoding lacks, or a broken sequence: "?" for it.
        ++in;
        --in_left;
        if (to_left > 0) {
            *to++ = '?';
            --to_left;
        }
        while (in_left > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80) {
            ++in;
            --in_left;
        }
    }
    ::iconv_close(converter);
    out.resize(out.size() - to_left);
    return out;
}

} // namespace

void prepare()
{
    std::setlocale(LC_CTYPE, "");
    const std::string codeset = ::nl_langinfo(CODESET);
    if (codeset != "UTF-8" && codeset != "utf8" && codeset != "ANSI_X3.4-1968" && codeset != "ASCII")
        foreign_encoding = codeset;
}

bool is_terminal(Stream stream)
{
    return ::isatty(descriptor(stream)) == 1;
}

int width(Stream stream)
{
    winsize size{};
    if (::ioctl(descriptor(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

void write(Stream stream, std::string_view utf8)
{
    if (!foreign_encoding.empty() && is_terminal(stream)) {
        write_all(descriptor(stream), in_encoding(utf8, foreign_encoding));
        return;
    }
    write_all(descriptor(stream), utf8);
}

} // namespace pagora::cli::terminal

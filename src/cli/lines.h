#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The lines the terminal program writes, made of UTF-8 text.
namespace pagora::cli {

// How far one book's download has come.
struct Progress {
    std::string name;        // the book's name, as its PDF is named
    int placed = 0;          // the last page placed in the PDF (the progress label)
    int page_count = 0;      // the page count box
    int percent = 0;         // the progress bar
    std::uint64_t bytes = 0; // the images placed so far
    double rate = 0;         // bytes a second fetched by this run; 0 while unknown
    std::optional<double> seconds_left;
};

// "name  3/12 页  25%  1.2 MB  850 KB/s  剩余 0:02": the amounts of a
// download, without the name when `with_name` is false.
std::string progress_line(const Progress& progress, bool with_name = true);

// Text from the web (a title, an address) made safe to print: control
// characters, which could move the cursor or change the terminal's settings,
// become "?".
std::string printable(std::string_view utf8);

// The line fitted into `columns` terminal columns: whole characters cut from
// its end, "…" in their place.
std::string fit_to_width(std::string_view utf8, int columns);
// The columns a terminal gives the text: two for East Asian wide and
// full-width characters, one for the others.
int display_width(std::string_view utf8);

// "512 B", "1.2 KB", "34.5 MB", "1.1 GB" (powers of 1024).
std::string format_bytes(std::uint64_t bytes);
// The same, a second: "850 KB/s".
std::string format_rate(double bytes_per_second);
// "0:05", "12:34", "1:02:03".
std::string format_duration(double seconds);

} // namespace pagora::cli

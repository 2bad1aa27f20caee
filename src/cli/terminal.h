#pragma once

#include <string>
#include <string_view>

// The terminal program's standard output and standard error, as the system
// has them (terminal_posix.cpp, terminal_windows.cpp).
namespace pagora::cli::terminal {

enum class Stream { output, error };

// Learns what the streams are; called once, before anything is written.
void prepare();
// Whether the stream is a terminal (a console on Windows), where a line may
// be redrawn in place.
bool is_terminal(Stream stream);
// The terminal's width in columns; 80 when it cannot be told.
int width(Stream stream);
// Writes UTF-8 text as the stream wants it: in the terminal's encoding (on
// Windows a console gets UTF-16, whatever its code page), UTF-8 when the
// stream is a file or a pipe.
void write(Stream stream, std::string_view utf8);

} // namespace pagora::cli::terminal

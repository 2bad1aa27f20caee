/*
 * Reads a list file's whole content, from standard input for "-" or from a UTF-8 path, and reports
 * why it failed. The text is returned unparsed, for `addresses_in_list`.
 */
#include "cli/list_file.h"

#include "disk/safe_name.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace pagora::cli {

std::optional<std::string> read_list_file(const std::string& name, std::string& why)
{
    std::ostringstream content;
    if (name == "-") {
        // Nothing is copied from an empty input: inserting a stream buffer that yields no
        // characters sets failbit on `content`.
        if (std::cin.peek() != std::char_traits<char>::eof()) content << std::cin.rdbuf();
        if (std::cin.bad()) {
            why = "无法读取";
            return std::nullopt;
        }
        return content.str();
    }
    const std::filesystem::path path = path_from_utf8(name);
    std::error_code error;
    // An error while checking also yields false here, and is reported as a missing file.
    if (!std::filesystem::exists(path, error)) {
        why = "文件不存在";
        return std::nullopt;
    }
    if (std::filesystem::is_directory(path, error)) {
        why = "是文件夹";
        return std::nullopt;
    }
    // Binary, so CR LF line ends reach `addresses_in_list` unchanged and are trimmed there.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        why = "无法打开";
        return std::nullopt;
    }
    if (file.peek() != std::char_traits<char>::eof()) content << file.rdbuf();
    if (file.bad()) {
        why = "无法读取";
        return std::nullopt;
    }
    return content.str();
}

} // namespace pagora::cli

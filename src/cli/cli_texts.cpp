/*
 * Builds the terminal program's messages, usage text and summary from fixed UTF-8 literals and the
 * values they are given. The static check refuses to compile unless the literals keep their UTF-8
 * bytes, which the terminal output relies on.
 */
#include "cli/cli_texts.h"

#include "pagora_config.h"

namespace pagora::cli::texts {

// The literals below are UTF-8 in the program as in this file.
static_assert(std::string_view("页") == "\xE9\xA1\xB5", "compile with UTF-8 as the execution character set");

std::string usage()
{
    return "用法：pagora-cli [选项] 地址...\n"
           "把网上的翻页书一本接一本存为 PDF：载入和下载都与 Pagora 的窗口相同。\n"
           "\n"
           "  -i 文件     从文件读取地址，每行一个（\"-\" 为标准输入；空行和以 # 开头的行跳过）\n"
           "  -o 目录     存放的目录：每本书存为 目录/书名/书名.pdf（默认为当前目录）\n"
           "  -j 数目     连接数，同窗口的线程数：1 到 16（默认 10）\n"
           "  -q          只显示错误\n"
           "  --help      显示此帮助\n"
           "  --version   显示版本\n"
           "\n"
           "退出状态：0 每本书都已保存；1 有书失败；2 用法错误；130 被中断。\n"
           "中断（Ctrl-C）后已下载的页保留，再运行同一命令只下载缺少的页。\n";
}

std::string version()
{
    // `PAGORA_VERSION` is a string literal from the build configuration, appended after the
    // program name.
    return std::string("pagora-cli ") + PAGORA_VERSION + "\n";
}

std::string unknown_option(std::string_view option)
{
    return "未知选项 " + std::string(option);
}

std::string option_needs_value(std::string_view option)
{
    return "选项 " + std::string(option) + " 需要一个值";
}

std::string connections_not_a_number(std::string_view value)
{
    return "-j 的值不是整数：" + std::string(value);
}

std::string no_address()
{
    return "没有给出地址";
}

std::string unreadable_list(std::string_view file, std::string_view why)
{
    // The file name and reason are inserted as given, between full-width parentheses.
    return "无法读取地址列表 " + std::string(file) + "（" + std::string(why) + "）";
}

std::string error_prefix()
{
    return "pagora-cli：";
}

const std::string_view pages_unit = "页";
const std::string_view time_left = "剩余";
const std::string_view name_separator = "：";

std::string summary(int saved, int failed, int skipped)
{
    // Each count is printed in decimal, for example summary(2, 1, 0) gives "完成 2 本，失败 1 本，跳过 0 本".
    return "完成 " + std::to_string(saved) + " 本，失败 " + std::to_string(failed) + " 本，跳过 " +
           std::to_string(skipped) + " 本";
}

} // namespace pagora::cli::texts

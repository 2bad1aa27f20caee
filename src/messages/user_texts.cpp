/*
 * Gives every user-facing text in code page 936. The UTF-8 tables below are converted once, on
 * first use, into arrays indexed by enumeration value. The lookups read those arrays, and the
 * filler overload and the reason functions build on that lookup.
 */
#include "messages/user_texts.h"

#include "text/codepage.h"
#include "text/text.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace pagora {
namespace {

// The literals below are UTF-8 in the program as in this file.
static_assert(std::string_view("信") == "\xE4\xBF\xA1", "compile with UTF-8 as the execution character set");

// A table's rows stand in the order of its enumeration, every value once.
template <typename Key, std::size_t size>
constexpr bool in_order(const std::array<std::pair<Key, std::string_view>, size>& table)
{
    // Each row's key must equal its index, so that `row` can index the converted array by the
    // key's value.
    for (std::size_t i = 0; i < size; ++i)
        if (static_cast<std::size_t>(table[i].first) != i) return false;
    return true;
}

constexpr std::array<std::pair<UserText, std::string_view>, 17> texts{{
    {UserText::message_caption, "信息："},
    {UserText::download_done, "下载完成！"},
    {UserText::download_failed, "下载失败："},
    {UserText::at_page, "第 {} 页"},
    {UserText::reason, "（{}）"},
    {UserText::no_pages, "没有可下载的页（页数 {}）"},
    {UserText::image_address_not_web, "图片地址不是网址"},
    {UserText::cannot_write, "无法写入 {}"},
    {UserText::cannot_create_document, "无法创建文档"},
    {UserText::out_of_memory, "内存不足"},
    {UserText::internal_error, "内部错误"},
    {UserText::cannot_start, "无法启动下载"},
    {UserText::loading, "正在载入…"},
    {UserText::not_loaded, "未能载入："},
    {UserText::no_book_on_page, "页面中没有书的信息"},
    {UserText::http_status, "HTTP {}"},
    {UserText::download_interrupted, "下载已中断"},
}};
// Together with `in_order`, the size check proves the table has exactly one row per enumerator up
// to the last one, so adding an enumerator without its text fails to compile.
static_assert(in_order(texts) && texts.size() == std::size_t(UserText::download_interrupted) + 1);

// The error table.
constexpr std::array<std::pair<TransferFault, std::string_view>, 12> fault_reasons{{
    {TransferFault::none, ""},
    {TransferFault::not_web_address, "不是网址"},
    {TransferFault::refused, "连接被拒绝"},
    {TransferFault::reset, "连接被重置"},
    {TransferFault::timed_out, "连接超时"},
    {TransferFault::cut_short, "传输中断"},
    {TransferFault::host_not_found, "找不到服务器"},
    {TransferFault::untrusted, "证书不受信任"},
    {TransferFault::tls_failed, "安全连接失败"},
    {TransferFault::too_large, "文件过大"},
    {TransferFault::too_many_redirects, "重定向过多"},
    {TransferFault::other, "网络错误"},
}};
static_assert(in_order(fault_reasons) && fault_reasons.size() == std::size_t(TransferFault::other) + 1);

constexpr std::array<std::pair<ImageProblem, std::string_view>, 6> image_reasons{{
    {ImageProblem::none, ""},
    {ImageProblem::no_data, "没有收到数据"},
    {ImageProblem::not_an_image, "不是图片"},
    {ImageProblem::unknown_format, "不支持的图片格式"},
    {ImageProblem::damaged, "图片已损坏"},
    {ImageProblem::too_large, "图片太大"},
}};
static_assert(in_order(image_reasons) && image_reasons.size() == std::size_t(ImageProblem::too_large) + 1);

// Builds the converted table in the same order as its source, so index i still belongs to key i;
// this runs at run time, since `utf8_to_gbk` is no constexpr function.
template <typename Key, std::size_t size>
std::array<GbkText, size> converted(const std::array<std::pair<Key, std::string_view>, size>& table)
{
    std::array<GbkText, size> out;
    for (std::size_t i = 0; i < size; ++i) out[i] = utf8_to_gbk(table[i].second);
    return out;
}

struct GbkTexts {
    std::array<GbkText, texts.size()> of_texts = converted(texts);
    std::array<GbkText, fault_reasons.size()> of_faults = converted(fault_reasons);
    std::array<GbkText, image_reasons.size()> of_image_problems = converted(image_reasons);
};

// Converted once, whichever thread asks first.
const GbkTexts& gbk_texts()
{
    // A function-local static is initialised once even when threads race, so the conversion cost
    // is paid only on the first request.
    static const GbkTexts all;
    return all;
}

// The row of a key; the empty text for a key the table lacks.
template <typename Key, std::size_t size>
const GbkText& row(const std::array<GbkText, size>& table, Key key)
{
    // Returned by reference for any key outside the table, such as a value cast from an
    // out-of-range integer, so callers always get a valid object.
    static const GbkText none;
    const auto at = static_cast<std::size_t>(key);
    return at < size ? table[at] : none;
}

} // namespace

const GbkText& user_text(UserText which)
{
    return row(gbk_texts().of_texts, which);
}

GbkText user_text(UserText which, const GbkText& filler)
{
    // Every "{}" in the text is replaced; for example, at_page with filler "7" gives "第 7 页".
    return text_replace(user_text(which), "{}"_gbk, filler);
}

GbkText transfer_reason(TransferFault fault, long status)
{
    // With no fault, the status names the answer: status 404 gives "HTTP 404".
    return fault == TransferFault::none ? http_status_reason(status) : transfer_fault_reason(fault);
}

GbkText transfer_fault_reason(TransferFault fault)
{
    return row(gbk_texts().of_faults, fault);
}

GbkText http_status_reason(long status)
{
    return user_text(UserText::http_status, GbkText(std::to_string(status)));
}

GbkText image_problem_reason(ImageProblem problem)
{
    return row(gbk_texts().of_image_problems, problem);
}

} // namespace pagora

// The texts the user reads, compared as the bytes the window receives (code
// page 936, written out here byte by byte), so a slip in the UTF-8 source or in
// its conversion shows.
#include "download/download_book.h"
#include "messages/user_texts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace pagora {
namespace {

TEST(UserTexts, EachReachesTheWindowInCodePage936)
{
    const struct {
        UserText text;
        GbkText bytes;
    } rows[] = {
        {UserText::message_caption, GbkText("\xD0\xC5\xCF\xA2\xA3\xBA")},               // 信息：
        {UserText::download_done, GbkText("\xCF\xC2\xD4\xD8\xCD\xEA\xB3\xC9\xA3\xA1")}, // 下载完成！
        {UserText::download_failed, GbkText("\xCF\xC2\xD4\xD8\xCA\xA7\xB0\xDC\xA3\xBA")}, // 下载失败：
        {UserText::at_page, GbkText("\xB5\xDA {} \xD2\xB3")},                          // 第 {} 页
        {UserText::reason, GbkText("\xA3\xA8{}\xA3\xA9")},                             // （{}）
        // 没有可下载的页（页数 {}）
        {UserText::no_pages, GbkText("\xC3\xBB\xD3\xD0\xBF\xC9\xCF\xC2\xD4\xD8\xB5\xC4\xD2\xB3\xA3\xA8\xD2\xB3\xCA\xFD {}\xA3\xA9")},
        // 图片地址不是网址
        {UserText::image_address_not_web, GbkText("\xCD\xBC\xC6\xAC\xB5\xD8\xD6\xB7\xB2\xBB\xCA\xC7\xCD\xF8\xD6\xB7")},
        {UserText::cannot_write, GbkText("\xCE\xDE\xB7\xA8\xD0\xB4\xC8\xEB {}")},               // 无法写入 {}
        {UserText::cannot_create_document, GbkText("\xCE\xDE\xB7\xA8\xB4\xB4\xBD\xA8\xCE\xC4\xB5\xB5")}, // 无法创建文档
        {UserText::out_of_memory, GbkText("\xC4\xDA\xB4\xE6\xB2\xBB\xD7\xE3")},                 // 内存不足
        {UserText::internal_error, GbkText("\xC4\xDA\xB2\xBF\xB4\xED\xCE\xF3")},                // 内部错误
        {UserText::cannot_start, GbkText("\xCE\xDE\xB7\xA8\xC6\xF4\xB6\xAF\xCF\xC2\xD4\xD8")}, // 无法启动下载
        {UserText::loading, GbkText("\xD5\xFD\xD4\xDA\xD4\xD8\xC8\xEB\xA1\xAD")},                // 正在载入…
        {UserText::not_loaded, GbkText("\xCE\xB4\xC4\xDC\xD4\xD8\xC8\xEB\xA3\xBA")},               // 未能载入：
        // 页面中没有书的信息
        {UserText::no_book_on_page, GbkText("\xD2\xB3\xC3\xE6\xD6\xD0\xC3\xBB\xD3\xD0\xCA\xE9\xB5\xC4\xD0\xC5\xCF\xA2")},
        {UserText::http_status, GbkText("HTTP {}")},
        {UserText::download_interrupted, GbkText("\xCF\xC2\xD4\xD8\xD2\xD1\xD6\xD0\xB6\xCF")}, // 下载已中断
    };
    for (const auto& row : rows) EXPECT_EQ(user_text(row.text), row.bytes) << static_cast<int>(row.text);
}

TEST(UserTexts, TheFillerTakesThePlaceOfTheBraces)
{
    EXPECT_EQ(user_text(UserText::at_page, "12"_gbk), GbkText("\xB5\xDA 12 \xD2\xB3"));
    // A filler is put in as it is, even one that holds braces itself.
    EXPECT_EQ(user_text(UserText::cannot_write, "a{}b"_gbk), GbkText("\xCE\xDE\xB7\xA8\xD0\xB4\xC8\xEB a{}b"));
    EXPECT_EQ(user_text(UserText::http_status, {}), "HTTP "_gbk);
    // A text without braces stays as it is.
    EXPECT_EQ(user_text(UserText::download_done, "x"_gbk), user_text(UserText::download_done));
}

// The error table: one row per outcome of a transfer, the same words for the
// load's hint and the download's message.
TEST(ErrorTable, EachOutcomeHasItsWords)
{
    const struct {
        TransferFault fault;
        long status;
        GbkText words;
    } rows[] = {
        {TransferFault::not_web_address, 0, GbkText("\xB2\xBB\xCA\xC7\xCD\xF8\xD6\xB7")},           // 不是网址
        {TransferFault::refused, 0, GbkText("\xC1\xAC\xBD\xD3\xB1\xBB\xBE\xDC\xBE\xF8")},           // 连接被拒绝
        {TransferFault::reset, 0, GbkText("\xC1\xAC\xBD\xD3\xB1\xBB\xD6\xD8\xD6\xC3")},             // 连接被重置
        {TransferFault::timed_out, 0, GbkText("\xC1\xAC\xBD\xD3\xB3\xAC\xCA\xB1")},                 // 连接超时
        {TransferFault::cut_short, 200, GbkText("\xB4\xAB\xCA\xE4\xD6\xD0\xB6\xCF")},               // 传输中断
        {TransferFault::host_not_found, 0, GbkText("\xD5\xD2\xB2\xBB\xB5\xBD\xB7\xFE\xCE\xF1\xC6\xF7")}, // 找不到服务器
        {TransferFault::untrusted, 0, GbkText("\xD6\xA4\xCA\xE9\xB2\xBB\xCA\xDC\xD0\xC5\xC8\xCE")},      // 证书不受信任
        {TransferFault::tls_failed, 0, GbkText("\xB0\xB2\xC8\xAB\xC1\xAC\xBD\xD3\xCA\xA7\xB0\xDC")},     // 安全连接失败
        {TransferFault::too_large, 200, GbkText("\xCE\xC4\xBC\xFE\xB9\xFD\xB4\xF3")},               // 文件过大
        {TransferFault::too_many_redirects, 302, GbkText("\xD6\xD8\xB6\xA8\xCF\xF2\xB9\xFD\xB6\xE0")}, // 重定向过多
        {TransferFault::other, 0, GbkText("\xCD\xF8\xC2\xE7\xB4\xED\xCE\xF3")},                     // 网络错误
        // A whole answer is named by its status.
        {TransferFault::none, 404, "HTTP 404"_gbk},
        {TransferFault::none, 503, "HTTP 503"_gbk},
        {TransferFault::none, 0, "HTTP 0"_gbk},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.fault));
        EXPECT_EQ(transfer_reason(row.fault, row.status), row.words);
        if (row.fault != TransferFault::none) {
            EXPECT_EQ(transfer_fault_reason(row.fault), row.words);
        }
    }
    EXPECT_EQ(transfer_fault_reason(TransferFault::none), GbkText());
    EXPECT_EQ(http_status_reason(429), "HTTP 429"_gbk);
}

TEST(ErrorTable, EachImageProblemHasItsWords)
{
    const struct {
        ImageProblem problem;
        GbkText words;
    } rows[] = {
        {ImageProblem::none, GbkText()},
        {ImageProblem::no_data, GbkText("\xC3\xBB\xD3\xD0\xCA\xD5\xB5\xBD\xCA\xFD\xBE\xDD")},             // 没有收到数据
        {ImageProblem::not_an_image, GbkText("\xB2\xBB\xCA\xC7\xCD\xBC\xC6\xAC")},                       // 不是图片
        {ImageProblem::unknown_format, GbkText("\xB2\xBB\xD6\xA7\xB3\xD6\xB5\xC4\xCD\xBC\xC6\xAC\xB8\xF1\xCA\xBD")}, // 不支持的图片格式
        {ImageProblem::damaged, GbkText("\xCD\xBC\xC6\xAC\xD2\xD1\xCB\xF0\xBB\xB5")},                    // 图片已损坏
        {ImageProblem::too_large, GbkText("\xCD\xBC\xC6\xAC\xCC\xAB\xB4\xF3")},                          // 图片太大
    };
    for (const auto& row : rows) {
        EXPECT_EQ(image_problem_reason(row.problem), row.words) << static_cast<int>(row.problem);
        EXPECT_EQ(download_texts::image_problem_text(row.problem), row.words) << static_cast<int>(row.problem);
    }
}

// The messages of the download as they are put together from the texts.
TEST(DownloadTexts, MessagesAsTheWindowReceivesThem)
{
    using namespace download_texts;
    const GbkText failed_bytes("\xCF\xC2\xD4\xD8\xCA\xA7\xB0\xDC\xA3\xBA"); // 下载失败：
    const struct {
        GbkText message;
        GbkText bytes;
    } rows[] = {
        // 下载失败：第 3 页（HTTP 503）
        {failed_at_page(3, "HTTP 503"_gbk), failed_bytes + GbkText("\xB5\xDA 3 \xD2\xB3\xA3\xA8HTTP 503\xA3\xA9")},
        // 下载失败：第 7 页, no reason known
        {failed_at_page(7), failed_bytes + GbkText("\xB5\xDA 7 \xD2\xB3")},
        // 下载失败：没有可下载的页（页数 -1）
        {failed_no_pages(-1),
         failed_bytes + GbkText("\xC3\xBB\xD3\xD0\xBF\xC9\xCF\xC2\xD4\xD8\xB5\xC4\xD2\xB3\xA3\xA8\xD2\xB3\xCA\xFD -1\xA3\xA9")},
        // 下载失败：图片地址不是网址
        {failed_no_image_address(), failed_bytes + GbkText("\xCD\xBC\xC6\xAC\xB5\xD8\xD6\xB7\xB2\xBB\xCA\xC7\xCD\xF8\xD6\xB7")},
        // 下载失败：无法写入 book.pdf
        {failed_to_write(std::filesystem::path("book.pdf")), failed_bytes + GbkText("\xCE\xDE\xB7\xA8\xD0\xB4\xC8\xEB book.pdf")},
        // 下载失败：无法创建文档
        {failed_to_create_document(), failed_bytes + GbkText("\xCE\xDE\xB7\xA8\xB4\xB4\xBD\xA8\xCE\xC4\xB5\xB5")},
        {done, GbkText("\xCF\xC2\xD4\xD8\xCD\xEA\xB3\xC9\xA3\xA1")}, // 下载完成！
        {caption, GbkText("\xD0\xC5\xCF\xA2\xA3\xBA")},               // 信息：
    };
    for (const auto& row : rows) EXPECT_EQ(row.message, row.bytes);
}

} // namespace
} // namespace pagora

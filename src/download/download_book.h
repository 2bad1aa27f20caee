#pragma once

#include "disk/save_directory.h"
#include "download/page_failure.h"
#include "images/image_problem.h"
#include "messages/user_texts.h"
#include "text/gbk_text.h"
#include "ui/window.h"

#include <string_view>

namespace pagora {

// The download worker: fetches page images 1 to N (N read from the page count
// box), as many at once as the thread count box says (1 to 16), each over a
// connection of its own, trying again while a fault may pass; puts each on a
// PDF page of its own size in page order, moves the progress label and bar
// after every page placed, saves "<save folder>/<title>.pdf" and tells the
// user how it went. Reads the boxes at the moment it needs them. Every page fetched
// is kept beside the PDF until it is saved whole under the book's name, so
// the next press of 下载 for the same book fetches only what is missing; a
// page that cannot be kept ends the download ("下载失败：无法写入 …"). Once a
// page has failed for good nothing more is asked for and the failure is told
// as soon as the pages on the wire have come. Nothing to download (page count
// below 1, no web address for the images) writes no PDF and says why.
void download_book(Window& window, SaveDirectory& save_directory);

// The places on the worker's thread where memory is taken (allocation_point).
// Running out of it there ends the download with "下载失败：内存不足"; the
// pages kept so far stay for the next try.
namespace worker_places {
inline constexpr std::string_view pages = "worker: pages";     // a page taken in hand
inline constexpr std::string_view message = "worker: message"; // the words of a failure
} // namespace worker_places

// The texts the worker shows, in code page 936 (written in user_texts.cpp).
namespace download_texts {
// 信息：
inline const GbkText& caption = user_text(UserText::message_caption);
// 下载完成！
inline const GbkText& done = user_text(UserText::download_done);
// 下载失败：
inline const GbkText& failed = user_text(UserText::download_failed);
// "下载失败：第 <n> 页", with the reason in full-width brackets when one is
// known: page n could not be had or placed. The reason is what
// transfer_fault_reason, http_status_reason or image_problem_text give.
GbkText failed_at_page(int page, const GbkText& reason = {});
// The same, worded from what happened to the page: a fault's words ("连接超时"),
// a status ("HTTP 404"), why the body is no page ("不是图片"), or "内存不足".
// (A page that could not be kept is told as failed_to_write of the PDF.)
GbkText failed_at_page(int page, const PageFailure& failure);
// Why a body could not become a page, e.g. "不是图片" (not a picture).
GbkText image_problem_text(ImageProblem problem);
// "下载失败：没有可下载的页（页数 <n>）": the page count is below 1.
GbkText failed_no_pages(int page_count);
// "下载失败：图片地址不是网址": the image base address is no http(s) address.
GbkText failed_no_image_address();
// "下载失败：无法写入 <file>": the PDF file could not be written.
GbkText failed_to_write(const std::filesystem::path& file);
// "下载失败：无法创建文档": no document could be made (memory exhausted).
GbkText failed_to_create_document();
// "下载失败：内存不足": the download ran out of memory.
GbkText failed_out_of_memory();
// "下载失败：内部错误": the download stopped on an error of the program's own.
GbkText failed_internally();
// "下载失败：无法启动下载": no thread could be started for the download.
GbkText failed_to_start();
// 下载已中断: the window's download_stop() ended the download before its end.
inline const GbkText& interrupted = user_text(UserText::download_interrupted);
} // namespace download_texts

} // namespace pagora

#pragma once

#include "disk/save_directory.h"
#include "ui/window.h"

#include <string_view>

namespace pagora {

// Handler of the download button: starts a launcher thread, which starts one
// download worker, and returns at once. Every press starts one more worker,
// whatever the thread-count box holds. The window and the folder must outlive
// the workers (they live as long as the program).
void on_download_clicked(Window& window, SaveDirectory& save_directory);

// The launcher: starts the worker, pauses 10 ms while dispatching its own
// messages, dispatches once more and ends. Nothing escapes it: a worker that
// cannot be started is told ("下载失败：无法启动下载", or "下载失败：内存不足").
void launch_download(Window& window, SaveDirectory& save_directory) noexcept;

// The place on the launcher's thread where memory is taken (allocation_point).
namespace launcher_places {
inline constexpr std::string_view worker = "launcher: worker"; // the worker's thread
} // namespace launcher_places

} // namespace pagora

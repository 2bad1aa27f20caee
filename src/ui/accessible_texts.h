#pragma once

#include <string_view>

// What a screen reader says of the controls that have no label of their own
// beside them, and how a book is loaded; UTF-8, the same in both windows. The
// boxes with a label beside them are named after it by each toolkit's own
// means (the label's buddy in Qt, the label made right before its box in
// Win32).
namespace pagora::accessible {

inline constexpr std::string_view cover_name = "封面";
inline constexpr std::string_view progress_bar_name = "下载进度";
inline constexpr std::string_view source_box_name = "源代码";
inline constexpr std::string_view image_base_box_name = "图片地址";
// The page counter between "下载完成：" and "个" is read as its number.
inline constexpr std::string_view progress_label_description = "下载完成的页数";

inline constexpr std::string_view book_address_description =
    "按 Enter 载入框中的地址（可输入，或按 Ctrl+V 粘贴）；双击则粘贴剪贴板中的地址并载入";

} // namespace pagora::accessible

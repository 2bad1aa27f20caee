#pragma once

#include "disk/save_directory.h"
#include "fake_book_site.h"
#include "memory_window.h"
#include "temporary_folder.h"
#include "ui/controls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace pagora::testing {

// A fake book site, an in-memory window whose boxes point at its images
// (title "Sample Book"), and an empty output folder of its own.
class DownloadFixture : public ::testing::Test {
protected:
    DownloadFixture()
    {
        save_directory_.set(folder_.path());
        window_.set_text(control::image_base_box, GbkText(site_.image_base()));
        window_.set_text(control::title_box, "Sample Book"_gbk);
    }

    void set_page_count(std::string_view text) { window_.set_text(control::page_count_box, GbkText(text)); }
    std::filesystem::path pdf_path(std::string_view name = "Sample Book.pdf") const { return folder_ / name; }

    std::vector<std::string> captions_written() const
    {
        std::vector<std::string> out;
        for (const auto& w : window_.writes_to(control::progress_label)) out.push_back(w.text.bytes());
        return out;
    }
    std::vector<int> positions_written() const
    {
        std::vector<int> out;
        for (const auto& w : window_.writes_to(control::progress_bar)) out.push_back(w.position);
        return out;
    }
    // Every file in the output folder, so leftovers of a save show up.
    std::vector<std::string> files_in_folder() const
    {
        std::vector<std::string> out;
        for (const auto& entry : std::filesystem::directory_iterator(folder_.path()))
            out.push_back(entry.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    TemporaryFolder folder_{"download"};
    MemoryWindow window_;
    SaveDirectory save_directory_;
    FakeBookSite site_; // last: stops before the window goes away
};

} // namespace pagora::testing

#include "disk/output_folder.h"

#include <system_error>

namespace pagora {

std::filesystem::path choose_program_folder(const std::filesystem::path& application_folder,
                                            const std::filesystem::path& download_folder)
{
    if (!application_folder.empty() && output_folder::can_write_in(application_folder) &&
        !output_folder::is_system_folder(application_folder))
        return application_folder;
    std::error_code ignored; // a folder that cannot be made shows when the save fails
    std::filesystem::create_directories(download_folder, ignored);
    return download_folder;
}

} // namespace pagora

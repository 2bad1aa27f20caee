// Where the output goes: the program's own folder when it may write there,
// otherwise the user's download folder.
#include "disk/output_folder.h"

#include "temporary_folder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace pagora {
namespace {

namespace fs = std::filesystem;

TEST(OutputFolder, IsTheProgramsFolderWhenItIsWritable)
{
    const testing::TemporaryFolder program("program");
    const testing::TemporaryFolder home("home");
    EXPECT_EQ(choose_program_folder(program.path(), home / "Downloads"), program.path());
    EXPECT_FALSE(fs::exists(home / "Downloads")) << "the download folder is made only when it is used";
}

TEST(OutputFolder, FallsBackToTheDownloadFolderMadeIfNeedBe)
{
    const testing::TemporaryFolder home("home");
    const fs::path downloads = home / "Downloads" / "deeper";
    for (const fs::path& program : {home / "missing", fs::path(), home / "a-file"}) {
        SCOPED_TRACE(program.string());
        if (program.filename() == "a-file") std::ofstream(program) << "x";
        EXPECT_EQ(choose_program_folder(program, downloads), downloads);
        EXPECT_TRUE(fs::is_directory(downloads));
    }
}

} // namespace
} // namespace pagora

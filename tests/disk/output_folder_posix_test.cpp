// The POSIX side of the output folder: which folders are the system's, and a
// folder the program may not write in.
#include "disk/output_folder.h"

#include "temporary_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace pagora {
namespace {

namespace fs = std::filesystem;

TEST(OutputFolder, TellsTheSystemsFoldersFromTheUsersOwn)
{
    const std::pair<const char*, bool> cases[] = {
        {"/usr/bin", true},       {"/usr/local/bin", true}, {"/opt/pagora/bin", true}, {"/bin", true},
        {"/sbin", true},          {"/snap/pagora/12", true}, {"/usr", true},           {"/usr/", true},
        {"/home/u/../../usr/bin", true},
        {"/usrlocal", false},     {"/home/u/usr/bin", false}, {"/tmp/opt", false},     {"/usr/../home/u", false},
        {"/", false},             {"relative/usr", false},
    };
    for (const auto& [folder, system] : cases) EXPECT_EQ(output_folder::is_system_folder(folder), system) << folder;
}

// Run as root, /usr/bin is writable; books still must not land there.
TEST(OutputFolder, AnInstalledProgramUsesTheDownloadFolder)
{
    const testing::TemporaryFolder home("home");
    for (const char* installed : {"/usr/bin", "/usr/local/bin", "/opt/pagora/bin", "/bin"})
        EXPECT_EQ(choose_program_folder(installed, home.path()), home.path()) << installed;
}

TEST(OutputFolder, FallsBackToTheDownloadFolderWhenTheProgramsFolderIsReadOnly)
{
    if (::geteuid() == 0) GTEST_SKIP() << "root may write into a read-only folder";
    const testing::TemporaryFolder program("program");
    const testing::TemporaryFolder home("home");
    ASSERT_EQ(::chmod(program.path().c_str(), 0555), 0);
    EXPECT_FALSE(output_folder::can_write_in(program.path()));
    EXPECT_EQ(choose_program_folder(program.path(), home.path()), home.path());
    ::chmod(program.path().c_str(), 0755);
}

} // namespace
} // namespace pagora

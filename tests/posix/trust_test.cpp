#include <gtest/gtest.h>

#include "pc/posix/files.h"
#include "tests/support/support.h"
#include "pc/posix/trust.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

// The layer's messages go out through its sysWrite, which brings in the layer's start;
// that start's program is not run here.
int16_t programMain(int16_t, char **) { return 0; }

namespace {

struct stat record(uid_t owner, mode_t mode)
{
    struct stat s;
    memset(&s, 0, sizeof s);
    s.st_uid = owner;
    s.st_mode = mode;
    return s;
}

struct JudgeCase {
    const char *name;
    uid_t caller, owner;
    mode_t file, folder;
    TrustVerdict verdict;
};

void PrintTo(const JudgeCase &c, std::ostream *out) { *out << c.name; }

const uid_t me = 1000, other = 1001;

const JudgeCase judgeCases[] = {
    {"OwnFile", me, me, S_IFREG | 0644, S_IFDIR | 0755, trustGranted},
    {"RootsFile", me, 0, S_IFREG | 0644, S_IFDIR | 0755, trustGranted},
    {"AnotherUsersFile", me, other, S_IFREG | 0644, S_IFDIR | 0755, trustOwnedByAnother},
    {"AnotherUsersReadOnlyFile", me, other, S_IFREG | 0444, S_IFDIR | 0700, trustOwnedByAnother},
    // Root does not take an ordinary user's file either.
    {"UsersFileForRoot", 0, me, S_IFREG | 0644, S_IFDIR | 0755, trustOwnedByAnother},
    {"WorldWritableOwnFile", me, me, S_IFREG | 0666, S_IFDIR | 0755, trustWritableByOthers},
    {"WorldWritableRootsFile", me, 0, S_IFREG | 0646, S_IFDIR | 0755, trustWritableByOthers},
    {"GroupWritableFile", me, me, S_IFREG | 0664, S_IFDIR | 0755, trustGranted},
    {"InAWorldWritableFolder", me, me, S_IFREG | 0644, S_IFDIR | 0777, trustFolderWritableByOthers},
    {"InAStickyWorldWritableFolder", me, me, S_IFREG | 0644, S_IFDIR | 01777, trustGranted},
    {"RootsFileInAStickyFolder", me, 0, S_IFREG | 0644, S_IFDIR | 01777, trustGranted},
    {"AnotherUsersFileInAStickyFolder", me, other, S_IFREG | 0644, S_IFDIR | 01777, trustOwnedByAnother},
    {"InAGroupWritableFolder", me, me, S_IFREG | 0644, S_IFDIR | 0775, trustGranted},
    // A link that leads nowhere is judged as itself: its rwxrwxrwx means nothing.
    {"OwnDanglingLink", me, me, S_IFLNK | 0777, S_IFDIR | 0755, trustGranted},
    {"AnotherUsersDanglingLink", me, other, S_IFLNK | 0777, S_IFDIR | 01777, trustOwnedByAnother},
    {"WorldWritablePipe", me, me, S_IFIFO | 0666, S_IFDIR | 0755, trustWritableByOthers},
};

class Judge : public ::testing::TestWithParam<JudgeCase> {};

TEST_P(Judge, Verdict)
{
    const JudgeCase &c = GetParam();
    struct stat file = record(c.owner, c.file), folder = record(0, c.folder);
    EXPECT_EQ(trustJudge(&file, &folder, c.caller), c.verdict);
}

INSTANTIATE_TEST_SUITE_P(Trust, Judge, ::testing::ValuesIn(judgeCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Trust, EveryRefusalHasItsWords)
{
    EXPECT_STREQ(trustReason(trustOwnedByAnother), "owned by another user");
    EXPECT_STREQ(trustReason(trustWritableByOthers), "writable by others");
    EXPECT_STREQ(trustReason(trustFolderWritableByOthers), "in a folder writable by others");
}

// A folder of the test's own, for files that the layer opens and judges.
class TrustFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = support::makeTempFolder("trust");
        chmod(dir.c_str(), 0755);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string write(const std::string &name, const std::string &text, mode_t mode = 0644)
    {
        std::string path = dir + "/" + name;
        std::ofstream(path) << text;
        chmod(path.c_str(), mode);
        return path;
    }
    static std::string readAll(int fd)
    {
        std::string text;
        char buffer[256];
        ssize_t n;
        while ((n = read(fd, buffer, sizeof buffer)) > 0)
            text.append(buffer, (size_t)n);
        return text;
    }
    std::string dir;
};

TEST_F(TrustFiles, ListedByFullPathNameOnly)
{
    std::string path = write("shared.dat", "x\n");
    struct stat file;
    ASSERT_EQ(stat(path.c_str(), &file), 0);
    EXPECT_FALSE(trustListed(nullptr, &file));
    EXPECT_FALSE(trustListed("", &file));
    EXPECT_FALSE(trustListed("/nonexistent/shared.dat", &file));
    EXPECT_TRUE(trustListed(path.c_str(), &file));
    EXPECT_TRUE(trustListed(("/nonexistent::" + path + ":").c_str(), &file));
    // The same file under another name (a link to it) is the same file.
    std::string link = dir + "/link.dat";
    ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
    EXPECT_TRUE(trustListed(("/usr:" + link).c_str(), &file));
    // A relative name would name another file in every folder: it counts for nothing.
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    EXPECT_FALSE(trustListed("shared.dat", &file));
    EXPECT_FALSE(trustListed("./shared.dat", &file));
    ASSERT_EQ(chdir(here), 0);
}

// The open that follows the search (openForReading, the layer's fileOpenRead) reads the
// file that was judged, even when another file has taken its name in between.
TEST_F(TrustFiles, TheOpenTakesTheJudgedFile)
{
    std::string path = write("vt7100.dat", "judged\n");
    ASSERT_TRUE(trustCandidateExists(path.c_str(), "menu"));
    std::string swapped = write("swapped.dat", "swapped in\n", 0666);
    ASSERT_EQ(rename(swapped.c_str(), path.c_str()), 0);
    int fd = openForReading(path.c_str());
    ASSERT_GE(fd, 0);
    EXPECT_EQ(readAll(fd), "judged\n");
    close(fd);
    // Opened afresh, the world-writable file that now has the name is refused.
    EXPECT_EQ(openForReading(path.c_str()), -1);
    EXPECT_FALSE(trustCandidateExists(path.c_str(), "menu"));
}

TEST_F(TrustFiles, WhatTheSearchFinds)
{
    std::string own = write("own.dat", "x\n");
    std::string open = write("open.dat", "x\n", 0666);
    std::string unreadable = write("unreadable.dat", "x\n", 0);
    std::string dangling = dir + "/dangling.dat";
    ASSERT_EQ(symlink((dir + "/gone").c_str(), dangling.c_str()), 0);
    std::string folder = dir + "/folder.dat";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);

    EXPECT_FALSE(trustCandidateExists((dir + "/missing.dat").c_str(), "menu"));
    EXPECT_TRUE(trustCandidateExists(own.c_str(), "menu"));
    EXPECT_FALSE(trustCandidateExists(open.c_str(), "menu"));
    // There, but nothing to read: the search ends on them and the file reads as empty.
    for (const std::string &path : {dangling, folder}) {
        EXPECT_TRUE(trustCandidateExists(path.c_str(), "menu")) << path;
        EXPECT_EQ(openForReading(path.c_str()), -1) << path;
    }
    if (geteuid() != 0) {
        EXPECT_TRUE(trustCandidateExists(unreadable.c_str(), "menu"));
        EXPECT_EQ(openForReading(unreadable.c_str()), -1);
    }
    // A relative name is judged in the folder it leads to.
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    EXPECT_TRUE(trustCandidateExists("own.dat", "menu"));
    int fd = openForReading("own.dat");
    EXPECT_GE(fd, 0);
    close(fd);
    ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
    EXPECT_FALSE(trustCandidateExists("own.dat", "menu"));
    ASSERT_EQ(chmod(dir.c_str(), 01777), 0);
    EXPECT_TRUE(trustCandidateExists("own.dat", "menu"));
    ASSERT_EQ(chdir(here), 0);
}

}  // namespace

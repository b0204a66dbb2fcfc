#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "support/SaveFailure.h"
#include "support/TempPath.h"
#include "voq/foundation/FileStream.h"
#include "voq/foundation/Token.h"

namespace fs = std::filesystem;
using voqtest::FileBytes;
using voqtest::FolderNames;

namespace {

class FileSaveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = ProcessTempPath("save_" +
                               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override
    {
        SetAppendOnly(dir_, false);
        fs::remove_all(dir_);
    }

    // Writes text through the library's save; false when any step failed.
    static bool Save(const fs::path& p, const std::string& text)
    {
        VOQ::COutFile os;
        if (!VOQ::OpenFileStream(os, p.wstring(), std::ios::binary)) return false;
        os << text;
        return VOQ::FinishFileWrite(os, p.wstring().c_str(), "[test]");
    }

    static bool SetAppendOnly(const fs::path& d, bool on)
    {
        const int fd = open(d.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0) return false;
        int flags = 0;
        bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? (flags | FS_APPEND_FL) : (flags & ~FS_APPEND_FL);
            ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        close(fd);
        return ok;
    }

    fs::path dir_;
};

} // namespace

TEST_F(FileSaveTest, OurOwnWriterKeepsWhatWasThere)
{
    const std::string text(20000, 'x');
    voqtest::ExpectSaveKeepsWhatWasThere(
        dir_, "a.txt", [&](const std::wstring& p) { return Save(p, text); }, 4096);
}

TEST_F(FileSaveTest, FailureNamesTheFailingCallsReason)
{
    const fs::path p = dir_ / "big.txt";
    {
        voqtest::CFileSizeLimit guard(4096);
        ASSERT_TRUE(guard.Set());
        EXPECT_FALSE(Save(p, std::string(20000, 'x')));
    }
    EXPECT_EQ(VOQ::WriteFailureReason(p.wstring().c_str()), "File too large");
    // A later good save of the same file forgets the failure.
    EXPECT_TRUE(Save(p, "small"));
    EXPECT_EQ(VOQ::WriteFailureReason(p.wstring().c_str()), "");

    EXPECT_FALSE(Save(dir_ / "no" / "x.txt", "a"));
    EXPECT_EQ(VOQ::WriteFailureReason((dir_ / "no" / "x.txt").wstring().c_str()),
              "No such file or directory");
    EXPECT_FALSE(Save(dir_, "a"));
    EXPECT_EQ(VOQ::WriteFailureReason(dir_.wstring().c_str()), "Is a directory");
    EXPECT_EQ(FolderNames(dir_), (std::set<std::string>{"big.txt"}));
}

// Asked about a path it has no failed save of, the probe makes, opens for
// writing and removes nothing: another program's file at that path stays.
TEST_F(FileSaveTest, ProbeMakesAndRemovesNothing)
{
    EXPECT_EQ(VOQ::WriteFailureReason((dir_ / "no/dir/x.stl").wstring().c_str()),
              "No such file or directory");
    EXPECT_EQ(VOQ::WriteFailureReason(dir_.wstring().c_str()), "Is a directory");
    EXPECT_EQ(VOQ::WriteFailureReason(L""), "No such file or directory");
    EXPECT_EQ(VOQ::WriteFailureReason((dir_ / "new.stl").wstring().c_str()), "");
    EXPECT_TRUE(FolderNames(dir_).empty());
    voqtest::PutBytes(dir_ / "old.stl", "kept");
    EXPECT_EQ(VOQ::WriteFailureReason((dir_ / "old.stl").wstring().c_str()), "");
    EXPECT_EQ(FileBytes(dir_ / "old.stl"), "kept");
    // A pipe is asked, not opened: a reader waiting on it keeps waiting.
    ASSERT_EQ(mkfifo((dir_ / "pipe").c_str(), 0600), 0);
    EXPECT_EQ(VOQ::WriteFailureReason((dir_ / "pipe").wstring().c_str()), "");
}

// A writer that marks its stream bad for a reason of its own leaves no stale
// reason of some other call behind.
TEST_F(FileSaveTest, FailureOfTheWritersOwnTellsNoOtherReason)
{
    const fs::path p = dir_ / "a.txt";
    VOQ::COutFile os;
    ASSERT_TRUE(VOQ::OpenFileStream(os, p.wstring()));
    os << "some";
    struct stat st;
    EXPECT_NE(stat((dir_ / "missing").c_str(), &st), 0); // leaves ENOENT in errno
    os.setstate(std::ios::badbit);
    EXPECT_FALSE(VOQ::FinishFileWrite(os, p.wstring().c_str(), "[test]"));
    EXPECT_EQ(VOQ::WriteFailureReason(p.wstring().c_str()), "");
    EXPECT_TRUE(FolderNames(dir_).empty());
}

// The new file keeps the old one's owner, group and every mode bit, set-id
// bits too, and only its owner may read it while it is being written.
TEST_F(FileSaveTest, ReplacedFileKeepsOwnerAndMode)
{
    if (geteuid() != 0) GTEST_SKIP() << "giving a file to another owner needs root";
    const fs::path p = dir_ / "tool";
    voqtest::PutBytes(p, "old");
    ASSERT_EQ(chown(p.c_str(), 1234, 5000), 0);
    ASSERT_EQ(chmod(p.c_str(), 06750), 0);
    VOQ::COutFile os;
    ASSERT_TRUE(VOQ::OpenFileStream(os, p.wstring()));
    struct stat st;
    ASSERT_EQ(stat(os.Save().WritePath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    os << "new";
    ASSERT_TRUE(VOQ::FinishFileWrite(os, p.wstring().c_str(), "[test]"));
    ASSERT_EQ(stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 1234u);
    EXPECT_EQ(st.st_gid, 5000u);
    EXPECT_EQ(st.st_mode & 07777, 06750u);
    EXPECT_EQ(FileBytes(p), "new");
}

// Names of open descriptors lead to no name a file could be made beside: the
// descriptor's file is written directly, as the open would, also when it is a
// file that no longer has a name.
TEST_F(FileSaveTest, DescriptorNamesAreWrittenDirectly)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    EXPECT_TRUE(Save("/proc/self/fd/" + std::to_string(ends[1]), "through"));
    close(ends[1]);
    EXPECT_EQ(FileBytes("/proc/self/fd/" + std::to_string(ends[0])), "through");
    close(ends[0]);

    const fs::path gone = dir_ / "gone.txt";
    voqtest::PutBytes(gone, "old");
    const int fd = open(gone.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(unlink(gone.c_str()), 0);
    EXPECT_TRUE(Save("/dev/fd/" + std::to_string(fd), "new"));
    EXPECT_TRUE(FolderNames(dir_).empty());
    char got[8] = {};
    EXPECT_EQ(pread(fd, got, sizeof got, 0), 3);
    EXPECT_STREQ(got, "new");
    close(fd);
}

// A file mounted over another cannot be renamed over: it is written in place.
TEST_F(FileSaveTest, MountedFileIsWrittenDirectly)
{
    voqtest::PutBytes(dir_ / "src", "source");
    voqtest::PutBytes(dir_ / "target", "old");
    if (mount((dir_ / "src").c_str(), (dir_ / "target").c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "this user or sandbox cannot bind-mount a file";
    const bool saved = Save(dir_ / "target", "new");
    umount((dir_ / "target").c_str());
    EXPECT_TRUE(saved);
    EXPECT_EQ(FileBytes(dir_ / "src"), "new");
    EXPECT_EQ(FolderNames(dir_), (std::set<std::string>{"src", "target"}));
}

// Names may be added to an append-only folder but not removed or replaced:
// the file there is written directly, and asking why a save failed leaves no
// file behind.
TEST_F(FileSaveTest, AppendOnlyFolderIsWrittenDirectly)
{
    voqtest::PutBytes(dir_ / "old.txt", "old");
    if (!SetAppendOnly(dir_, true))
        GTEST_SKIP() << "this file system or user cannot mark a folder append-only";
    EXPECT_EQ(VOQ::WriteFailureReason((dir_ / "probe.txt").wstring().c_str()), "");
    EXPECT_EQ(FolderNames(dir_), (std::set<std::string>{"old.txt"}));
    EXPECT_TRUE(Save(dir_ / "new.txt", "new"));
    EXPECT_EQ(FileBytes(dir_ / "new.txt"), "new");
    EXPECT_EQ(FolderNames(dir_), (std::set<std::string>{"old.txt", "new.txt"}));
    SetAppendOnly(dir_, false);
}

// A link keeps pointing where it did and its target gets the content; a
// failed save through it leaves both as they were.
TEST_F(FileSaveTest, LinkKeepsPointingAtItsTarget)
{
    fs::create_directories(dir_ / "real");
    voqtest::PutBytes(dir_ / "real" / "model.stl", "old");
    fs::create_symlink("real/model.stl", dir_ / "link.stl");
    ASSERT_TRUE(Save(dir_ / "link.stl", "new content"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.stl"));
    EXPECT_EQ(fs::read_symlink(dir_ / "link.stl"), "real/model.stl");
    EXPECT_EQ(FileBytes(dir_ / "real" / "model.stl"), "new content");
    {
        voqtest::CFileSizeLimit guard(4096);
        ASSERT_TRUE(guard.Set());
        EXPECT_FALSE(Save(dir_ / "link.stl", std::string(20000, 'x')));
    }
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.stl"));
    EXPECT_EQ(FileBytes(dir_ / "real" / "model.stl"), "new content");
    EXPECT_EQ(FolderNames(dir_ / "real"), (std::set<std::string>{"model.stl"}));
    // A dangling link is followed to the name it points to.
    fs::create_symlink("real/later.stl", dir_ / "dangling.stl");
    ASSERT_TRUE(Save(dir_ / "dangling.stl", "made"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "dangling.stl"));
    EXPECT_EQ(FileBytes(dir_ / "real" / "later.stl"), "made");
}

// What is not a regular file is written directly, as a pipe's reader and a
// device expect.
TEST_F(FileSaveTest, PipeAndDeviceAreWrittenDirectly)
{
    const fs::path fifo = dir_ / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string got;
    std::thread reader([&] { got = FileBytes(fifo); });
    const bool saved = Save(fifo, "through the pipe");
    reader.join();
    EXPECT_TRUE(saved);
    EXPECT_EQ(got, "through the pipe");
    EXPECT_EQ(FolderNames(dir_), (std::set<std::string>{"pipe"}));
    EXPECT_TRUE(Save("/dev/null", std::string(100000, 'x')));
    EXPECT_TRUE(fs::exists("/dev/null"));
}

// A stream dropped before it was finished (an early return) abandons the
// save: the old file stays and no other name is left.
TEST_F(FileSaveTest, AbandonedSaveLeavesTheOldFile)
{
    voqtest::PutBytes(dir_ / "a.txt", "old");
    {
        VOQ::COutFile os;
        ASSERT_TRUE(VOQ::OpenFileStream(os, (dir_ / "a.txt").wstring()));
        os << "half";
    }
    EXPECT_EQ(FileBytes(dir_ / "a.txt"), "old");
    EXPECT_EQ(FolderNames(dir_), (std::set<std::string>{"a.txt"}));
}

TEST_F(FileSaveTest, TokenSaveKeepsWhatWasThere)
{
    VOQ::CToken tk;
    for (int i = 0; i < 2000; ++i) tk.AddLine("line " + std::to_string(i) + " of a token file");
    voqtest::ExpectSaveKeepsWhatWasThere(
        dir_, "t.txt", [&](const std::wstring& p) { return tk.Save(p.c_str()); }, 4096);
}

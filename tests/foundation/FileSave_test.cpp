#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

#include "support/SaveFailure.h"
#include "support/TempPath.h"
#include "voq/foundation/FileStream.h"
#include "voq/foundation/Token.h"
#include "voq/foundation/detail/SaveSync.h"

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

namespace {

ino_t Inode(const fs::path& p)
{
    struct stat st;
    return stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Writes text through a save and closes it, leaving the commit to the caller.
bool WriteUncommitted(VOQ::COutFile* os, const fs::path& p, const std::string& text)
{
    if (!VOQ::OpenFileStream(*os, p.wstring(), std::ios::binary)) return false;
    *os << text;
    int err = 0;
    return VOQ::CloseFileWrite(*os, &err);
}

// An access list in the kernel's own form, as setfacl gives it: mode 0640
// with read and write for the user nobody (whose mask, rw, the group bits
// then show).
std::string AccessListForNobody()
{
    std::string acl;
    auto put16 = [&](unsigned v) {
        acl.push_back(static_cast<char>(v & 0xff));
        acl.push_back(static_cast<char>(v >> 8));
    };
    auto put32 = [&](unsigned v) {
        put16(v & 0xffff);
        put16(v >> 16);
    };
    put32(2);                                               // version
    const unsigned entries[][3] = {{0x01, 6, 0xffffffffu},  // owner rw
                                   {0x02, 6, 65534},        // nobody rw
                                   {0x04, 4, 0xffffffffu},  // group r
                                   {0x10, 6, 0xffffffffu},  // mask rw
                                   {0x20, 0, 0xffffffffu}}; // others none
    for (const auto& e : entries) {
        put16(e[0]);
        put16(e[1]);
        put32(e[2]);
    }
    return acl;
}

std::string Attribute(const fs::path& p, const char* name)
{
    char buf[256];
    const ssize_t n = getxattr(p.c_str(), name, buf, sizeof buf);
    return n < 0 ? std::string("<none>") : std::string(buf, static_cast<size_t>(n));
}

// Runs f in a child process and gives back its exit status (-1 when it did
// not exit normally).
template <class F> int InChild(F&& f)
{
    const pid_t pid = fork();
    if (pid == 0) _exit(f());
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Unmounts a file system mounted by a test when the test ends.
struct SUnmount {
    fs::path at;
    ~SUnmount() { umount2(at.c_str(), MNT_DETACH); }
};

} // namespace

// Two programs saving one file over and over while a third reads it: every
// read finds one whole content, and no save is turned into a direct write by
// the other's rename.
TEST_F(FileSaveTest, TwoProgramsSavingOneFileNeverTruncateIt)
{
    const fs::path p = dir_ / "shared.txt";
    const std::string contents[] = {std::string(48 * 1024, 'a'), std::string(80 * 1024, 'b')};
    voqtest::PutBytes(p, contents[0]);
    constexpr int kSaves = 150;
    pid_t writers[2];
    for (int w = 0; w < 2; ++w) {
        writers[w] = fork();
        ASSERT_GE(writers[w], 0);
        if (writers[w] == 0) {
            int code = 0;
            for (int i = 0; i < kSaves; ++i) {
                VOQ::COutFile os;
                if (!VOQ::OpenFileStream(os, p.wstring(), std::ios::binary)) code |= 1;
                if (os.Save().Direct()) code |= 2;
                os << contents[w];
                if (!VOQ::FinishFileWrite(os, p.wstring().c_str(), "[test]")) code |= 1;
            }
            _exit(code);
        }
    }
    int reads = 0, wrong = 0, running = 2;
    int codes[2] = {-1, -1};
    while (running > 0) {
        const std::string got = FileBytes(p);
        ++reads;
        if (got != contents[0] && got != contents[1]) ++wrong;
        for (int w = 0; w < 2; ++w) {
            int status = 0;
            if (writers[w] > 0 && waitpid(writers[w], &status, WNOHANG) == writers[w]) {
                codes[w] = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                writers[w] = 0;
                --running;
            }
        }
    }
    EXPECT_EQ(codes[0], 0) << "1: a save failed, 2: a save wrote the file directly";
    EXPECT_EQ(codes[1], 0) << "1: a save failed, 2: a save wrote the file directly";
    EXPECT_EQ(wrong, 0) << "of " << reads << " reads";
    EXPECT_EQ(FolderNames(dir_), (std::set<std::string>{"shared.txt"}));
}

// A file that cannot have a new name beside it is written in place, as it
// was before saves made one: a path at the longest length a path may have
// (whose new name would be longer), and a file system out of inodes.
TEST_F(FileSaveTest, WhereNoNameFitsBesideTheFileItIsWrittenInPlace)
{
    for (const size_t length : {4086, 4090, 4095}) {
        SCOPED_TRACE("a path of " + std::to_string(length) + " bytes");
        // Folders up to six bytes short of the length, then a short name:
        // no new name fits beside it, not even one without the file's name.
        fs::path folder = dir_ / std::to_string(length);
        for (size_t rest; (rest = length - 6 - folder.string().size()) > 0;)
            folder /= std::string(rest > 250 ? 200 : rest - 1, 'd');
        fs::create_directories(folder);
        const fs::path p = folder / "f.txt";
        ASSERT_EQ(p.string().size(), length);
        ASSERT_TRUE(Save(p, "first"));
        EXPECT_EQ(FileBytes(p), "first");
        ASSERT_TRUE(Save(p, "second, longer"));
        EXPECT_EQ(FileBytes(p), "second, longer");
        EXPECT_EQ(FolderNames(folder), (std::set<std::string>{p.filename().string()}));
    }

    if (geteuid() != 0) GTEST_SKIP() << "mounting a file system needs root";
    const fs::path mnt = dir_ / "mnt";
    fs::create_directories(mnt);
    if (mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=1m,nr_inodes=8") != 0)
        GTEST_SKIP() << "this sandbox cannot mount a small file system";
    SUnmount unmount{mnt};
    voqtest::PutBytes(mnt / "kept.txt", "old");
    for (int i = 0; i < 100; ++i) {
        const int fd = open((mnt / ("fill" + std::to_string(i))).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0) break;
        close(fd);
    }
    struct statvfs vfs;
    ASSERT_EQ(statvfs(mnt.c_str(), &vfs), 0);
    ASSERT_EQ(vfs.f_ffree, 0u);
    const std::set<std::string> before = FolderNames(mnt);
    EXPECT_TRUE(Save(mnt / "kept.txt", "new content"));
    EXPECT_EQ(FileBytes(mnt / "kept.txt"), "new content");
    // A new file needs an inode all the same.
    EXPECT_FALSE(Save(mnt / "new.txt", "x"));
    EXPECT_EQ(VOQ::WriteFailureReason((mnt / "new.txt").wstring().c_str()), "No space left on device");
    EXPECT_EQ(FolderNames(mnt), before);
}

// The file a save replaces keeps its access list, its extended attributes
// and its mode (the group bits showing the list's mask, not widened), after a
// save and after a save failed half-way; a file without an access list gets
// none from its folder's default.
TEST_F(FileSaveTest, ReplacedFileKeepsAccessListAndAttributes)
{
    const std::string acl = AccessListForNobody();
    const struct {
        const char* what;
        bool list, attribute, folderDefault;
    } cases[] = {{"an attribute", false, true, false},
                 {"an access list", true, false, false},
                 {"both", true, true, false},
                 {"neither, in a folder with a default list", false, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path d = dir_ / c.what;
        fs::create_directories(d);
        const fs::path p = d / "a.txt";
        voqtest::PutBytes(p, "old");
        ASSERT_EQ(chmod(p.c_str(), 0640), 0);
        if (c.attribute && setxattr(p.c_str(), "user.origin", "scanner 7", 9, 0) != 0)
            GTEST_SKIP() << "this file system keeps no user attributes: " << strerror(errno);
        if (c.list && setxattr(p.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
            GTEST_SKIP() << "this file system keeps no access lists: " << strerror(errno);
        if (c.folderDefault &&
            setxattr(d.c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0) != 0)
            GTEST_SKIP() << "this file system keeps no access lists: " << strerror(errno);
        const unsigned mode = voqtest::FileMode(p);
        EXPECT_EQ(mode, c.list ? 0660u : 0640u);
        const std::string list = Attribute(p, "system.posix_acl_access");
        const std::string origin = Attribute(p, "user.origin");
        auto expectKept = [&]() {
            EXPECT_EQ(voqtest::FileMode(p), mode);
            EXPECT_EQ(Attribute(p, "system.posix_acl_access"), list);
            EXPECT_EQ(Attribute(p, "user.origin"), origin);
            EXPECT_EQ(FolderNames(d), (std::set<std::string>{"a.txt"}));
        };
        ASSERT_TRUE(Save(p, "new"));
        EXPECT_EQ(FileBytes(p), "new");
        expectKept();
        {
            voqtest::CFileSizeLimit guard(4096);
            ASSERT_TRUE(guard.Set());
            EXPECT_FALSE(Save(p, std::string(20000, 'x')));
        }
        EXPECT_EQ(FileBytes(p), "new");
        expectKept();
    }
}

// Every name of a file with a second hard link keeps showing one file: a save
// through either name writes that file, and a save failed half-way leaves the
// old bytes under both.
TEST_F(FileSaveTest, HardLinkedFileStaysOneFile)
{
    const struct {
        const char* what;
        const char* through;
        size_t bytes; // of the new content; past the limit, the save fails
    } cases[] = {{"saved", "a.txt", 100},
                 {"saved through the other name", "b.txt", 100},
                 {"failed half-way", "a.txt", 20000},
                 {"failed half-way through the other name", "b.txt", 20000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path d = dir_ / c.what;
        fs::create_directories(d);
        const std::string old(684, 'o');
        voqtest::PutBytes(d / "a.txt", old);
        ASSERT_EQ(link((d / "a.txt").c_str(), (d / "b.txt").c_str()), 0);
        const ino_t inode = Inode(d / "a.txt");
        const std::string text(c.bytes, 'n');
        bool saved = false;
        {
            voqtest::CFileSizeLimit guard(4096);
            ASSERT_TRUE(guard.Set());
            saved = Save(d / c.through, text);
        }
        EXPECT_EQ(saved, c.bytes < 4096);
        EXPECT_EQ(VOQ::WriteFailureReason((d / c.through).wstring().c_str()), saved ? "" : "File too large");
        const std::string expected = saved ? text : old;
        EXPECT_EQ(FileBytes(d / "a.txt"), expected);
        EXPECT_EQ(FileBytes(d / "b.txt"), expected);
        EXPECT_EQ(Inode(d / "a.txt"), inode);
        EXPECT_EQ(Inode(d / "b.txt"), inode);
        EXPECT_EQ(FolderNames(d), (std::set<std::string>{"a.txt", "b.txt"}));
    }
}

// A name of an open descriptor, given or reached through a link, is written
// directly: the descriptor's file gets the content, no file replaces it.
TEST_F(FileSaveTest, OpenFileNamedByItsDescriptorKeepsItsFile)
{
    const fs::path p = dir_ / "open.txt";
    voqtest::PutBytes(p, "old");
    const int fd = open(p.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    const ino_t inode = Inode(p);
    fs::create_directory_symlink("/dev/fd", dir_ / "fds");
    const std::string n = std::to_string(fd);
    const std::string names[] = {"/dev/fd/" + n, "/proc/self/fd/" + n,
                                 "/proc/" + std::to_string(getpid()) + "/fd/" + n,
                                 (dir_ / "fds" / n).string()};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(Save(name, "through " + name));
        EXPECT_EQ(Inode(p), inode);
        EXPECT_EQ(FileBytes(p), "through " + name);
        EXPECT_EQ(FolderNames(dir_), (std::set<std::string>{"open.txt", "fds"}));
    }
    close(fd);
    // The standard output sent to a file, as a shell's redirection does.
    const int code = InChild([&] {
        const int out = open(p.c_str(), O_WRONLY);
        if (out < 0 || dup2(out, 1) < 0) return 3;
        return Save("/dev/stdout", "to the standard output") ? 0 : 4;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Inode(p), inode);
    EXPECT_EQ(FileBytes(p), "to the standard output");
    EXPECT_EQ(FolderNames(dir_), (std::set<std::string>{"open.txt", "fds"}));
}

// A save that replaces a file syncs the new one before renaming it; a new
// file, and a file written in place, have no rename to wait for.
TEST_F(FileSaveTest, SaveOverAnExistingFileSyncsIt)
{
    voqtest::PutBytes(dir_ / "old.txt", "old");
    voqtest::PutBytes(dir_ / "linked.txt", "old");
    ASSERT_EQ(link((dir_ / "linked.txt").c_str(), (dir_ / "other.txt").c_str()), 0);
    const struct {
        const char* name;
        unsigned long syncs;
    } cases[] = {{"new.txt", 0}, {"old.txt", 1}, {"linked.txt", 0}, {"/dev/null", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const unsigned long before = VOQ::detail::SavesSynced();
        ASSERT_TRUE(Save(c.name[0] == '/' ? fs::path(c.name) : dir_ / c.name, "new"));
        EXPECT_EQ(VOQ::detail::SavesSynced() - before, c.syncs);
    }
    // Files saved together are all synced before the first rename: the
    // second here, whose rename then fails, too.
    fs::create_directories(dir_ / "sub");
    voqtest::PutBytes(dir_ / "sub" / "b.txt", "old b");
    const unsigned long before = VOQ::detail::SavesSynced();
    VOQ::COutFile a, b;
    ASSERT_TRUE(WriteUncommitted(&a, dir_ / "old.txt", "newer"));
    ASSERT_TRUE(WriteUncommitted(&b, dir_ / "sub" / "b.txt", "newer"));
    EXPECT_EQ(VOQ::detail::SavesSynced(), before);
    fs::rename(dir_ / "sub", dir_ / "moved");
    EXPECT_FALSE(VOQ::CFileSave::CommitAll({&a.Save(), &b.Save()}));
    EXPECT_EQ(VOQ::detail::SavesSynced() - before, 2u);
    EXPECT_EQ(FileBytes(dir_ / "old.txt"), "new");
}

// Files saved together go in place all or none: when one cannot, the files
// put in place before it get back what they replaced, the very file, and a
// file that was new goes again.
TEST_F(FileSaveTest, FilesSavedTogetherGoInPlaceAllOrNone)
{
    const struct {
        const char* what;
        bool firstExisted;
        // 0 none, 1 the second's folder moved away, 2 the second's write
        // failed, 3 the first file removed meanwhile by another program, 4
        // another program's file put where the first was new, then 1
        int fault;
    } cases[] = {{"all go in place", true, 0},
                 {"all go in place, the first new", false, 0},
                 {"the last rename fails", true, 1},
                 {"the last rename fails, the first new", false, 1},
                 {"a write failed", true, 2},
                 {"the first removed meanwhile", true, 3},
                 {"the last rename fails, another file made where the first was new", false, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path d1 = dir_ / c.what / "one", d2 = dir_ / c.what / "two";
        fs::create_directories(d1);
        fs::create_directories(d2);
        if (c.firstExisted) voqtest::PutBytes(d1 / "a.txt", "old a");
        voqtest::PutBytes(d2 / "b.txt", "old b");
        const ino_t inode = Inode(d1 / "a.txt");
        VOQ::COutFile a, b;
        ASSERT_TRUE(WriteUncommitted(&a, d1 / "a.txt", "new a"));
        ASSERT_TRUE(WriteUncommitted(&b, d2 / "b.txt", "new b"));
        if (c.fault == 3) fs::remove(d1 / "a.txt");
        if (c.fault == 4) voqtest::PutBytes(d1 / "a.txt", "another's a");
        if (c.fault == 1 || c.fault == 4) fs::rename(d2, dir_ / c.what / "moved");
        if (c.fault == 2) b.Save().Commit(false, EIO);
        const bool saved = VOQ::CFileSave::CommitAll({&a.Save(), &b.Save()});
        EXPECT_EQ(saved, c.fault == 0 || c.fault == 3);
        if (saved) {
            EXPECT_EQ(FileBytes(d1 / "a.txt"), "new a");
            EXPECT_EQ(FileBytes(d2 / "b.txt"), "new b");
            EXPECT_EQ(FolderNames(d2), (std::set<std::string>{"b.txt"}));
        } else if (c.firstExisted) {
            EXPECT_EQ(FileBytes(d1 / "a.txt"), "old a");
            EXPECT_EQ(Inode(d1 / "a.txt"), inode);
        } else if (c.fault == 4) {
            EXPECT_EQ(FileBytes(d1 / "a.txt"), "another's a");
        }
        EXPECT_EQ(FolderNames(d1), saved || c.firstExisted || c.fault == 4 ? std::set<std::string>{"a.txt"}
                                                                           : std::set<std::string>{});
        if (c.fault == 2) { EXPECT_EQ(FolderNames(d2), (std::set<std::string>{"b.txt"})); }
    }
}

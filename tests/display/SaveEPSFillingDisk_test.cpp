// SaveEPS of a picture with a drawing over it on a disk that fills while the
// file is written: the save fails with its message, the earlier file stays
// byte for byte, no other name is left, and nothing is thrown.
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "image/ImageTestUtil.h"
#include "support/SaveFailure.h"
#include "voq/display/DispMgr.h"
#include "voq/display/SaveEPS.h"
#include "voq/foundation/FileStream.h"
#include "voq/geometry2d/Line2D.h"
#include "voq/image/FltImg.h"

namespace fs = std::filesystem;
using imgtest::CerrCapture;
using imgtest::TempDir;
using voqtest::FileBytes;
using voqtest::FolderNames;
using voqtest::PutBytes;

namespace {

// A picture whose body passes several file buffers, with lines over it.
void MakePictureAndDrawing(VOQ::CFltImg* img, VOQ::CDispMgr* mgr)
{
    *img = VOQ::CFltImg(160, 128);
    for (int i = 0; i < 160 * 128; ++i) img->Data()[i] = static_cast<float>((i * 37) % 256);
    mgr->SetCanvSize(160.0, 128.0);
    for (int i = 0; i < 40; ++i)
        mgr->AddLine(VOQ::CLine2D<double>(i, 0.0, 160.0 - i, 128.0), VOQ::SColor(255, i * 6, 0), true);
}

// Runs SaveEPS of the picture and the drawing over path; any exception it
// lets through fails the test with its type named.
bool SaveOver(const fs::path& path, VOQ::CFltImg* img, VOQ::CDispMgr* mgr, std::string* messages)
{
    CerrCapture cap;
    bool saved = true;
    try {
        saved = VOQ::SaveEPS(path.wstring().c_str(), img, mgr);
    } catch (const std::exception& e) {
        ADD_FAILURE() << "SaveEPS threw " << typeid(e).name() << ": " << e.what();
    } catch (...) {
        ADD_FAILURE() << "SaveEPS threw";
    }
    *messages = cap.Text();
    return saved;
}

} // namespace

// The file-size limit cuts the new file at points before, on and after the
// file buffer's edges, within the picture and within the drawing.
TEST(SaveEPSFillingDisk, EveryCutFailsCleanly)
{
    TempDir dir;
    VOQ::CFltImg img;
    VOQ::CDispMgr mgr;
    MakePictureAndDrawing(&img, &mgr);
    ASSERT_TRUE(VOQ::SaveEPS(dir.WPath("whole.eps").c_str(), &img, &mgr));
    const rlim_t whole = fs::file_size(dir.Path("whole.eps"));
    ASSERT_GT(whole, 4 * 8192u);

    const std::string earlier(5000, 'e');
    for (const rlim_t cut : {rlim_t(0), rlim_t(100), rlim_t(4095), rlim_t(8191), rlim_t(8192), rlim_t(8193),
                             rlim_t(12000), whole / 2, whole - 1500, whole - 200, whole - 1}) {
        SCOPED_TRACE("cut at " + std::to_string(cut) + " of " + std::to_string(whole));
        const fs::path sub = dir.Path("cut" + std::to_string(cut));
        fs::create_directories(sub);
        PutBytes(sub / "pic.eps", earlier);
        const std::set<std::string> before = FolderNames(sub);
        std::string messages;
        bool saved = true;
        {
            voqtest::CFileSizeLimit limit(cut);
            ASSERT_TRUE(limit.Set());
            saved = SaveOver(sub / "pic.eps", &img, &mgr, &messages);
        }
        EXPECT_FALSE(saved);
        EXPECT_EQ(messages, "[SaveEPS] Failed to save: " + (sub / "pic.eps").string() + "\n");
        EXPECT_EQ(VOQ::WriteFailureReason((sub / "pic.eps").wstring().c_str()), "File too large");
        EXPECT_EQ(FileBytes(sub / "pic.eps"), earlier);
        EXPECT_EQ(FolderNames(sub), before);
    }
}

// A small file system holding an earlier save of the same picture, filled
// but for a few KB: no room for a second copy.
TEST(SaveEPSFillingDisk, NearlyFullFileSystemKeepsTheEarlierFile)
{
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    TempDir dir;
    const fs::path mnt = dir.Path("mnt");
    fs::create_directories(mnt);
    if (mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "this sandbox cannot mount a file system";
    struct Unmount {
        fs::path at;
        ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
    } unmount{mnt};

    VOQ::CFltImg img;
    VOQ::CDispMgr mgr;
    MakePictureAndDrawing(&img, &mgr);
    const fs::path path = mnt / "pic.eps";
    ASSERT_TRUE(VOQ::SaveEPS(path.wstring().c_str(), &img, &mgr));
    const std::string earlier = FileBytes(path);
    ASSERT_GT(earlier.size(), 8192u);

    struct statvfs vfs;
    ASSERT_EQ(statvfs(mnt.c_str(), &vfs), 0);
    const uint64_t room = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_bsize;
    ASSERT_GT(room, 4096u);
    PutBytes(mnt / "filler", std::string(room - 4096, 'f'));
    ASSERT_EQ(fs::file_size(mnt / "filler"), room - 4096);
    const std::set<std::string> before = FolderNames(mnt);

    std::string messages;
    EXPECT_FALSE(SaveOver(path, &img, &mgr, &messages));
    EXPECT_EQ(messages, "[SaveEPS] Failed to save: " + path.string() + "\n");
    EXPECT_EQ(VOQ::WriteFailureReason(path.wstring().c_str()), "No space left on device");
    EXPECT_EQ(FileBytes(path), earlier);
    EXPECT_EQ(FolderNames(mnt), before);
}

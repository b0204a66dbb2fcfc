/*
 * Tests the reader of recordings whose text header of RES_ keys names a separate raw data file
 * beside it. CFltImg::Open and OpenSW produce one float image, and ImgReadSW fills a
 * CImg3D<unsigned char> volume from all frames. Helpers build the header text and the data bytes:
 * 8-bit frames whose bytes give the frame number, little-endian 16-bit samples, and WindowValue, a
 * reference value for an RF pixel computed from 31 samples with the two tap tables. The tests
 * cover which frame is picked, whole volumes, RF windows and their byte scaling, refused headers
 * and data, and which raw reader reports a data file fault.
 */
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "ImageTestUtil.h"
#include "voq/image/FltImg.h"
#include "voq/image/SWFile.h"

using namespace imgtest;
using VOQ::CFltImg;
using VOQ::CImg3D;

namespace {

// The keys are written in a fixed order, one per line. The default name, data.raw, is the file
// each test writes into the same folder.
std::string Header(int w, int h, int frames, int samples, int vectors, const std::string& rf,
                   const std::string& name = "data.raw")
{
    return "RES_BUF_WIDTH " + std::to_string(w) + "\nRES_BUF_HEIGHT " + std::to_string(h) +
           "\nRES_BUF_FRAMES " + std::to_string(frames) + "\nRES_RF_SAMPLES " + std::to_string(samples) +
           "\nRES_RF_VECTORS " + std::to_string(vectors) + "\nRES_BIN_IM_FILENAME " + name + "\nRES_BUF_RF " +
           rf + "\n";
}

// 8-bit frames whose every byte is the frame number times 10 plus one.
std::string ByteFrames(int w, int h, int frames)
{
    std::string s;
    for (int f = 0; f < frames; ++f)
        s += std::string(static_cast<size_t>(w) * h, static_cast<char>(10 * f + 1));
    return s;
}

// Writes samples * vectors * frames copies of value, two bytes each with the low byte first.
std::string ShortFrames(int samples, int vectors, int frames, short value)
{
    std::string s;
    for (int i = 0; i < samples * vectors * frames; ++i) {
        s.push_back(static_cast<char>(value & 0xFF));
        s.push_back(static_cast<char>((value >> 8) & 0xFF));
    }
    return s;
}

// These two 31-entry tables are the filters WindowValue applies; the RF tests also use kTapA,
// divided by 8, as a test signal.
const int kTapA[31] = {258,   874,   1408, 1168,  52,    -1017, -905, 236,   532,   -1907, -6443,
                       -9356, -6631, 1995, 11728, 15988, 11728, 1995, -6631, -9356, -6443, -1907,
                       532,   236,   -905, -1017, 52,    1168,  1408, 874,   258};
const int kTapB[31] = {-225,  -259,   334,    1370,   1942,  1330,  101,   -110,  1553, 3503,  2513,
                       -3067, -10644, -14515, -10493, 0,     10493, 14515, 10644, 3067, -2513, -3503,
                       -1553, 110,    -101,   -1330,  -1942, -1370, -334,  259,   225};

// Each sample becomes two bytes, low byte first, matching ShortFrames.
std::string Samples16(const std::vector<short>& v)
{
    std::string s;
    for (short x : v) {
        s.push_back(static_cast<char>(x & 0xFF));
        s.push_back(static_cast<char>((x >> 8) & 0xFF));
    }
    return s;
}

// The value of one window, computed as the recording's demodulation defines it.
float WindowValue(const short* x)
{
    float I = 0.f, Q = 0.f;
    for (int k = 0; k < 31; ++k) {
        I += (static_cast<float>(kTapA[k]) / 65536.0f) * static_cast<float>(x[k]);
        Q += (static_cast<float>(kTapB[k]) / 65536.0f) * static_cast<float>(x[k]);
    }
    Q = -Q;
    const float P = I * I + Q * Q;
    // P at or below 1 gives 0, so all-zero samples give 0; otherwise the result is log(P) squared,
    // for example 1 when P = e.
    return P > 1.f ? std::log(P) * std::log(P) : 0.f;
}

} // namespace

TEST(SWFile, EightBitFramesPickTheMiddleOne)
{
    TempDir dir;
    // The middle frame is frames / 2: 5 frames pick frame 2 (byte 21), 4 frames also pick frame 2,
    // and 1 frame picks frame 0 (byte 1).
    for (int frames : {5, 4, 1}) {
        SCOPED_TRACE(frames);
        WriteBytes(dir.Path("a.sw"), Header(3, 2, frames, 1, 1, "1"));
        WriteBytes(dir.Path("data.raw"), ByteFrames(3, 2, frames));
        CFltImg img;
        ASSERT_TRUE(img.Open(wxString(dir.WPath("a.sw"))));
        ASSERT_EQ(img.Width(), 3);
        ASSERT_EQ(img.Height(), 2);
        // Pixel 5 is the last pixel of the 3x2 frame.
        EXPECT_EQ(img.Data()[5], 10.f * (frames / 2) + 1);
    }

    // Keys in any order, extra lines, TRUE/true only for RF.
    WriteBytes(dir.Path("b.sw"),
               "comment line\nRES_BUF_RF no\nRES_RF_VECTORS 1\nRES_BIN_IM_FILENAME data.raw\n"
               "RES_BUF_FRAMES 1\nRES_RF_SAMPLES 1\nRES_BUF_HEIGHT 2\nRES_BUF_WIDTH 3\n");
    WriteBytes(dir.Path("data.raw"), ByteFrames(3, 2, 1));
    CImg3D<unsigned char> vol;
    // The RF value "no" reads as 8-bit data, and the single frame gives a volume of depth 1.
    ASSERT_TRUE(VOQ::ImgReadSW(dir.WPath("b.sw").c_str(), &vol));
    EXPECT_EQ(vol.Size(), VOQ::CSize3D<int>(3, 2, 1));
    EXPECT_EQ(vol[0], 1);
}

TEST(SWFile, VolumeOfAllFrames)
{
    TempDir dir;
    WriteBytes(dir.Path("v.sw"), Header(2, 2, 3, 1, 1, "false"));
    WriteBytes(dir.Path("data.raw"), ByteFrames(2, 2, 3));
    // The volume starts as 5x5x5, so the size check shows the reader resizes it to the recording.
    CImg3D<unsigned char> vol(5, 5, 5, 9);
    vol.SetZSpacing(2.5); // the reader replaces the voxels, not the spacings
    ASSERT_TRUE(VOQ::ImgReadSW(dir.WPath("v.sw").c_str(), &vol));
    EXPECT_EQ(vol.Size(), VOQ::CSize3D<int>(2, 2, 3));
    EXPECT_EQ(vol.ZSpacing(), 2.5);
    // Each 2x2 frame holds 4 voxels, so index 4 is the first voxel of frame 1 (11) and index 11 is
    // the last voxel of frame 2 (21).
    EXPECT_EQ(vol[4], 11);
    EXPECT_EQ(vol[11], 21);
}

TEST(SWFile, RadioFrequencyFrames)
{
    TempDir dir;
    // Zeros give zeros (P = 0 is not above 1).
    WriteBytes(dir.Path("rf.sw"), Header(4, 3, 1, 40, 2, "TRUE"));
    WriteBytes(dir.Path("data.raw"), ShortFrames(40, 2, 1, 0));
    CFltImg img;
    ASSERT_TRUE(img.Open(wxString(dir.WPath("rf.sw"))));
    ASSERT_EQ(img.Width(), 4);
    // All 12 pixels must be 0.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(img.Data()[i], 0.f);

    // A signal shaped like the in-phase filter, in the last window of the
    // vector: row 1 of 2 starts at sample (51 - 31) / 1 = 20.
    std::vector<short> vec(51, 0);
    // Samples 20 to 30 of the 51 hold the in-phase taps divided by 8; the rest stay 0.
    for (int k = 0; k < 31; ++k) vec[20 + k] = static_cast<short>(kTapA[k] / 8);
    const float expect = WindowValue(vec.data() + 20);
    ASSERT_GT(expect, 0.f);
    WriteBytes(dir.Path("c.sw"), Header(1, 2, 1, 51, 1, "true"));
    WriteBytes(dir.Path("data.raw"), Samples16(vec));
    ASSERT_TRUE(img.Open(wxString(dir.WPath("c.sw"))));
    ASSERT_EQ(img.Height(), 2);
    EXPECT_FLOAT_EQ(img.Data()[1], expect);
    // Row 0's window starts at sample 0, so it sees 20 zeros followed by the first 11 taps.
    EXPECT_FLOAT_EQ(img.Data()[0], WindowValue(vec.data()));

    // The volume maps 0..400 onto bytes.
    std::vector<short> frames;
    // Four copies of the 31-sample window give 31 samples for each of 2 vectors in each of 2
    // frames.
    for (int i = 0; i < 4; ++i) frames.insert(frames.end(), vec.begin() + 20, vec.end());
    WriteBytes(dir.Path("cv.sw"), Header(2, 1, 2, 31, 2, "true"));
    WriteBytes(dir.Path("data.raw"), Samples16(frames));
    CImg3D<unsigned char> vol;
    ASSERT_TRUE(VOQ::ImgReadSW(dir.WPath("cv.sw").c_str(), &vol));
    EXPECT_EQ(vol.Size(), VOQ::CSize3D<int>(2, 1, 2));
    // Values are clamped to 400, scaled by 255/400 and truncated: 400 gives 255 and 200 gives 127.
    EXPECT_EQ(vol[3], static_cast<int>(std::min(expect, 400.f) * (255.f / 400.f)));
}

TEST(SWFile, HostileRecordingsFail)
{
    TempDir dir;
    struct Case {
        const char* name;
        std::string header;
        std::string data;
        const char* message; // part of the message, "" for a silent header failure
    };
    // An empty message marks a header refused without a word. substr(16) drops "RES_BUF_WIDTH 3\n"
    // so the lower-case key replaces it. 50000 * 50000 = 2.5e9 pixels is beyond INT_MAX. The RF
    // data here is 31 * 2 samples * 2 bytes = 124 bytes.
    const Case cases[] = {
        {"lower-case key", "res_buf_width 3\n" + Header(3, 2, 1, 1, 1, "0").substr(16), ByteFrames(3, 2, 1),
         ""},
        {"zero samples in an 8-bit file", Header(3, 2, 1, 0, 1, "0"), ByteFrames(3, 2, 1), ""},
        {"negative width", Header(-3, 2, 1, 1, 1, "0"), ByteFrames(3, 2, 1), ""},
        {"name with a folder", Header(3, 2, 1, 1, 1, "0", "../data.raw"), ByteFrames(3, 2, 1), ""},
        {"name with a backslash", Header(3, 2, 1, 1, 1, "0", "x\\data.raw"), ByteFrames(3, 2, 1), ""},
        {"short data", Header(3, 2, 3, 1, 1, "0"), ByteFrames(3, 2, 3).substr(8), "File length error"},
        {"missing data", Header(3, 2, 1, 1, 1, "0", "nothing.raw"), "", "Failed to open"},
        {"frames beyond INT_MAX", Header(50000, 50000, 1, 1, 1, "0"), "x", "Image data error"},
        {"huge frame count", Header(2, 2, 2000000000, 1, 1, "0"), "abcd", "File length error"},
        {"RF under 31 samples", Header(2, 2, 1, 30, 2, "true"), ShortFrames(30, 2, 1, 5), "Fewer than 31"},
        {"RF short data", Header(2, 2, 1, 31, 2, "true"), ShortFrames(31, 2, 1, 5).substr(3),
         "File length error"},
        {"RF huge vectors", Header(2, 2, 1, 31, 1 << 30, "true"), ShortFrames(31, 1, 1, 5),
         "Image data error"},
        // 124 bytes of RF data cannot ask for a 1.6-gigapixel image, nor for an
        // intermediate image (vectors x height) larger than the frame.
        {"RF image beyond its data", Header(40000, 40000, 1, 31, 2, "true"), ShortFrames(31, 2, 1, 5),
         "File length error"},
        {"RF rows beyond its data", Header(1, 100, 1, 31, 2, "true"), ShortFrames(31, 2, 1, 5),
         "File length error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(dir.Path("h.sw"), c.header);
        // The old data file is removed so that a case with no data really has none.
        std::filesystem::remove(dir.Path("data.raw"));
        if (!c.data.empty()) WriteBytes(dir.Path("data.raw"), c.data);
        // The image (1x1, 42) and the volume (1x1x1, 7) begin with known contents, so the checks
        // below can tell whether a failure touched them.
        CFltImg img(1, 1, 42.f);
        CImg3D<unsigned char> vol(1, 1, 1, 7);
        CerrCapture cap;
        EXPECT_FALSE(img.Open(wxString(dir.WPath("h.sw"))));
        EXPECT_FALSE(VOQ::ImgReadSW(dir.WPath("h.sw").c_str(), &vol));
        EXPECT_EQ(img.Width(), 1);
        EXPECT_EQ(img.Data()[0], 42.f);
        // A failure that prints a message happens in the data read and leaves the volume empty; a
        // silent header failure leaves the volume as it was.
        if (*c.message) {
            EXPECT_NE(cap.Text().find(c.message), std::string::npos) << cap.Text();
            EXPECT_TRUE(vol.IsEmpty()); // a failed data read empties the volume
        } else {
            EXPECT_EQ(cap.Text(), "");
            EXPECT_EQ(vol.Volume(), 1); // a failed header leaves it alone
        }
    }
    // A data name that is a folder: its length is no file length (a folder
    // can report the largest offset), so it is refused before any sizing.
    std::filesystem::create_directory(dir.Path("sub"));
    WriteBytes(dir.Path("h.sw"), Header(3, 2, 1, 1, 1, "0", "sub"));
    {
        CFltImg img(1, 1, 42.f);
        CImg3D<unsigned char> vol(1, 1, 1, 7);
        CerrCapture cap;
        EXPECT_FALSE(img.OpenSW(dir.WPath("h.sw").c_str()));
        EXPECT_FALSE(VOQ::ImgReadSW(dir.WPath("h.sw").c_str(), &vol));
        EXPECT_EQ(img.Data()[0], 42.f);
        EXPECT_TRUE(vol.IsEmpty());
        const std::string sub = dir.Path("sub").string();
        // Each reader prints one failed-open line naming the folder, and neither prints a length
        // error.
        EXPECT_EQ(cap.Text(),
                  "[ImgReadRaw] Failed to open: " + sub + "\n[ImgReadRaw3D] Failed to open: " + sub + "\n");
        EXPECT_EQ(cap.Text().find("File length error"), std::string::npos) << cap.Text();
    }

    CFltImg img;
    CerrCapture cap;
    // A missing header file is reported by CToken::Open.
    EXPECT_FALSE(img.OpenSW(dir.WPath("no-header.sw").c_str()));
    EXPECT_NE(cap.Text().find("[CToken::Open] Failed to open: "), std::string::npos);
}

TEST(SWFile, HeightOneUsesTheFirstWindow)
{
    TempDir dir;
    std::vector<short> vec(51, 0);
    // With a height of 1, only the window that starts at sample 0 is used, so the signal is placed
    // there.
    for (int k = 0; k < 31; ++k) vec[k] = static_cast<short>(kTapA[k] / 8);
    WriteBytes(dir.Path("h1.sw"), Header(1, 1, 1, 51, 1, "true"));
    WriteBytes(dir.Path("data.raw"), Samples16(vec));
    CFltImg img;
    ASSERT_TRUE(img.OpenSW(dir.WPath("h1.sw").c_str()));
    EXPECT_FLOAT_EQ(img.Data()[0], WindowValue(vec.data()));
}

// A missing or short data file is reported by the raw reader the frames go
// through, one line with the data file's path: the image reader for the
// single frame and for RF frames, the volume reader for a volume of 8-bit
// frames. The early length check (before anything is allocated) speaks for
// them.
TEST(SWFile, DataFileFailuresAreReportedByTheRawReaders)
{
    TempDir dir;
    const std::string data = dir.Path("data.raw").string();
    struct Case {
        const char* name;
        std::string header;
        bool present; // a data file at all
        std::string bytes;
        std::string image, volume; // the line OpenSW, ImgReadSW prints
    };
    // frames8 is 3 frames of 6 bytes, 18 bytes in all; framesRF is 31 * 2 * 3 samples of 2 bytes,
    // 372 bytes in all.
    const std::string frames8 = ByteFrames(3, 2, 3), framesRF = ShortFrames(31, 2, 3, 5);
    const std::string shortTail8 = frames8.substr(0, frames8.size() - 1);
    // 11 bytes keep frame 0 whole and leave frame 1 one byte short.
    const std::string shortMiddle8 = frames8.substr(0, 2 * 6 - 1); // frame 1 cut short
    const std::string shortTailRF = framesRF.substr(0, framesRF.size() - 1);
    // An empty image line means OpenSW succeeds: it reads only the middle frame, frame 1 of 3, so
    // a cut in the last frame doesn't reach it. The volume needs every frame. RF frames are read
    // through ImgReadRaw even for a volume, so ImgReadRaw3D appears only for 8-bit volumes.
    const Case cases[] = {
        {"8-bit, missing", Header(3, 2, 3, 1, 1, "0"), false, "",
         "[ImgReadRaw] Failed to open: ", "[ImgReadRaw3D] Failed to open: "},
        {"RF, missing", Header(3, 2, 3, 31, 2, "true"), false, "",
         "[ImgReadRaw] Failed to open: ", "[ImgReadRaw] Failed to open: "},
        {"8-bit, last frame one byte short", Header(3, 2, 3, 1, 1, "0"), true, shortTail8, "",
         "[ImgReadRaw3D] File length error: "},
        {"8-bit, middle frame one byte short", Header(3, 2, 3, 1, 1, "0"), true, shortMiddle8,
         "[ImgReadRaw] File length error: ", "[ImgReadRaw3D] File length error: "},
        {"RF, last frame one byte short", Header(3, 2, 3, 31, 2, "true"), true, shortTailRF, "",
         "[ImgReadRaw] File length error: "},
        {"RF, empty data file", Header(3, 2, 3, 31, 2, "true"), true, "",
         "[ImgReadRaw] File length error: ", "[ImgReadRaw] File length error: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(dir.Path("h.sw"), c.header);
        std::filesystem::remove(dir.Path("data.raw"));
        if (c.present) WriteBytes(dir.Path("data.raw"), c.bytes);
        {
            CFltImg img(1, 1, 42.f);
            CerrCapture cap;
            // OpenSW must succeed exactly when no message is expected.
            EXPECT_EQ(img.OpenSW(dir.WPath("h.sw").c_str()), c.image.empty());
            EXPECT_EQ(cap.Text(), c.image.empty() ? "" : c.image + data + "\n");
        }
        {
            CImg3D<unsigned char> vol(1, 1, 1, 7);
            CerrCapture cap;
            EXPECT_FALSE(VOQ::ImgReadSW(dir.WPath("h.sw").c_str(), &vol));
            // ImgReadSW fails in every case here, with one line ending in the data file's path.
            EXPECT_EQ(cap.Text(), c.volume + data + "\n");
            EXPECT_TRUE(vol.IsEmpty());
        }
    }
}

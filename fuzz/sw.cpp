// Fuzz target: the sw recording readers ImgReadSW and CFltImg::OpenSW.
//
// The first six bytes choose the header's numbers (small ones mostly, zero,
// negative and huge ones now and then) and whether the frames are RF; the
// rest of the input is the data file beside the header. ImgReadSW succeeds
// exactly when the sizes are positive, the volume stays within INT_MAX
// voxels, an RF recording has at least 31 samples a vector and the data file
// holds every frame, and an RF frame's image (and its intermediate image of
// vectors x height) has no more pixels than the frame has bytes; it then has
// width x height x frames voxels, for 8-bit frames the data bytes
// themselves. OpenSW reads the middle frame only.
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "fuzz/support/FuzzUtil.h"
#include "voq/image/FltImg.h"
#include "voq/image/SWFile.h"

namespace {

int Pick(std::uint8_t b, int small)
{
    switch (b >> 5) {
    case 0: return 0;
    case 1: return -static_cast<int>(b & 31) - 1;
    case 2: return 0x40000000 + (b & 31);
    default: return 1 + b % small;
    }
}

const std::filesystem::path& Folder()
{
    static const fuzz::STempFolder folder("sw");
    return folder.dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size < 6) return 0;
    const bool rf = data[5] & 1;
    const int w = Pick(data[0], 9), h = Pick(data[1], 9), frames = Pick(data[2], 5);
    const int samples = Pick(data[3], 40), vectors = Pick(data[4], 6);
    const std::uint8_t* bytes = data + 6;
    const int64_t length = static_cast<int64_t>(size - 6);
    const std::filesystem::path header = Folder() / "rec.sw";
    {
        std::ofstream os(header);
        os << "RES_BUF_WIDTH " << w << "\nRES_BUF_HEIGHT " << h << "\nRES_BUF_FRAMES " << frames
           << "\nRES_RF_SAMPLES " << samples << "\nRES_RF_VECTORS " << vectors
           << "\nRES_BIN_IM_FILENAME rec.bin\nRES_BUF_RF " << (rf ? "TRUE" : "false") << "\n";
        std::ofstream bin(Folder() / "rec.bin", std::ios::binary | std::ios::trunc);
        bin.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(length));
        FUZZ_CHECK(os.good() && bin.good());
    }

    const bool sized =
        w >= 1 && h >= 1 && frames >= 1 && samples >= 1 && vectors >= 1 && (!rf || samples >= 31);
    const int64_t area = static_cast<int64_t>(w) * h;
    const int64_t frameBytes = rf ? 2 * static_cast<int64_t>(samples) * vectors : area;
    const bool inter = !rf || (static_cast<int64_t>(samples) * vectors <= INT_MAX &&
                               static_cast<int64_t>(vectors) * h <= INT_MAX);
    // An RF image is tied to the bytes of one frame, so a short data file
    // cannot ask for a huge one.
    const bool rfFits = !rf || (area <= frameBytes && static_cast<int64_t>(vectors) * h <= frameBytes);

    VOQ::CImg3D<unsigned char> vol;
    const bool ok = VOQ::ImgReadSW(header.wstring().c_str(), &vol);
    FUZZ_CHECK(ok == (sized && inter && rfFits && area <= INT_MAX && area * frames <= INT_MAX &&
                      frames * frameBytes <= length));
    if (ok) {
        FUZZ_CHECK(vol.Width() == w && vol.Height() == h && vol.Depth() == frames);
        if (!rf) FUZZ_CHECK(std::memcmp(vol.Ptr(), bytes, static_cast<size_t>(area * frames)) == 0);
    } else {
        FUZZ_CHECK(vol.IsEmpty());
    }

    VOQ::CFltImg img;
    const bool one = img.OpenSW(header.wstring().c_str());
    FUZZ_CHECK(one ==
               (sized && inter && rfFits && area <= INT_MAX && (frames / 2 + 1) * frameBytes <= length));
    if (one) {
        FUZZ_CHECK(img.Width() == w && img.Height() == h);
        if (!rf) {
            const float* v = img.Data().Ptr();
            const std::uint8_t* f = bytes + (frames / 2) * area;
            for (int64_t i = 0; i < area; ++i) FUZZ_CHECK(v[i] == static_cast<float>(f[i]));
        }
    } else {
        FUZZ_CHECK(img.IsEmpty());
    }
    return 0;
}

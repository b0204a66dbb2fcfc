// Fuzz target: CObj::OpenMTL.
//
// Every material comes from a "newmtl" line with a name; the list never
// holds more materials than such lines.
#include <cstdint>
#include <vector>

#include "fuzz/support/FigCheck.h"
#include "voq/figure/ObjReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const std::wstring path = fuzz::InputFile("mtl", data, size);
    std::vector<VOQ::SMtl> mtls(1);
    FUZZ_CHECK(VOQ::CObj::OpenMTL(path.c_str(), &mtls));
    FUZZ_CHECK(mtls.size() <= fuzz::CountLines(data, size, "newmtl"));
    for (const VOQ::SMtl& m : mtls) FUZZ_CHECK(!m.name.empty());
    return 0;
}

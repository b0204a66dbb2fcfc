// Shared by the fuzz targets: the input as a file a reader can open, and a
// check that stops the run (a crash to libFuzzer, a failure to the replay)
// when a reading disagrees with the independent decoding of its bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fuzz {

[[noreturn]] inline void Fail(const char* file, int line, const char* what)
{
    std::fprintf(stderr, "%s:%d: fuzz check failed: %s\n", file, line, what);
    std::abort();
}

#define FUZZ_CHECK(cond)                                                                                     \
    do {                                                                                                     \
        if (!(cond)) ::fuzz::Fail(__FILE__, __LINE__, #cond);                                                \
    } while (0)

// Writes the input to a file of this process's own (one per target name)
// and returns its wide path; the file is rewritten for every input.
inline std::wstring InputFile(const char* name, const std::uint8_t* data, size_t size)
{
    // Removed when the process ends normally.
    struct STemp {
        std::filesystem::path path;
        ~STemp()
        {
            std::error_code ec;
            std::filesystem::remove(path, ec);
        }
    };
    static const STemp temp{std::filesystem::temp_directory_path() /
                            ("voq_fuzz_" + std::to_string(getpid()) + "_" + name)};
    const std::filesystem::path& path = temp.path;
    {
        std::ofstream os(path, std::ios::binary | std::ios::trunc);
        os.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        FUZZ_CHECK(os.good());
    }
    return path.wstring();
}

} // namespace fuzz

// Shared by the fuzz targets: the input as a file a reader can open, and a
// check that stops the run (a crash to libFuzzer, a failure to the replay)
// when a reading disagrees with the independent decoding of its bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// A folder of this process's own for the files one target writes, made
// at first use and removed with its contents when the process ends
// normally. One call per target name.
inline std::filesystem::path MakeTempFolder(const char* name)
{
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("voq_fuzz_" + std::string(name) + "_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

struct STempFolder {
    std::filesystem::path dir;
    explicit STempFolder(const char* name) : dir(MakeTempFolder(name)) {}
    ~STempFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// Writes the bytes to the file at p, replacing it.
inline void WriteFile(const std::filesystem::path& p, const std::string& bytes)
{
    std::ofstream os(p, std::ios::binary | std::ios::trunc);
    os.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    FUZZ_CHECK(os.good());
}

// A little-endian 32-bit word.
inline std::int32_t I32(const std::uint8_t* p)
{
    const std::uint32_t u = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                            (static_cast<std::uint32_t>(p[2]) << 16) |
                            (static_cast<std::uint32_t>(p[3]) << 24);
    std::int32_t v;
    std::memcpy(&v, &u, 4);
    return v;
}

} // namespace fuzz

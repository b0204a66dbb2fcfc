// Helpers of the image tests: a private temp folder, whole-file bytes, and
// little-endian header bytes built by hand.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>

namespace imgtest {

// A folder for each test under the system temp path, removed with everything in it when the object
// is destroyed.
class TempDir {
public:
    TempDir()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Suite and test name, with '/' replaced so that parameterised names stay a single path
        // component.
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name)
            if (c == '/') c = '_';
        // The process id keeps the same test run in separate processes apart.
        dir_ = std::filesystem::temp_directory_path() / ("voq_img_" + std::to_string(getpid()) + "_" + name);
        std::filesystem::create_directories(dir_);
    }
    ~TempDir() { std::filesystem::remove_all(dir_); }
    std::filesystem::path Path(const std::string& name) const { return dir_ / name; }
    // The same path as a wide string.
    std::wstring WPath(const std::string& name) const { return Path(name).wstring(); }

private:
    std::filesystem::path dir_;
};

inline std::string ReadBytes(const std::filesystem::path& p)
{
    std::ifstream is(p, std::ios::binary);
    // Reads the whole file as bytes; a file that cannot be opened gives an empty string.
    return std::string(std::istreambuf_iterator<char>(is), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& p, const std::string& bytes)
{
    // Creates the file, or truncates it if it exists.
    std::ofstream os(p, std::ios::binary);
    os.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline void PutU32(std::string* s, uint32_t v)
{
    // Little-endian: the lowest byte goes first.
    for (int i = 0; i < 4; ++i) s->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

inline void PutF64(std::string* s, double v)
{
    uint64_t u;
    // memcpy takes the double's bit pattern without aliasing problems.
    std::memcpy(&u, &v, 8);
    for (int i = 0; i < 8; ++i) s->push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

inline uint32_t GetU32(const std::string& s, size_t at)
{
    uint32_t v = 0;
    // Bytes go through unsigned char so that values of 128 and above do not sign-extend.
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(s[at + i])) << (8 * i);
    return v;
}

inline double GetF64(const std::string& s, size_t at)
{
    uint64_t u = 0;
    for (int i = 0; i < 8; ++i) u |= static_cast<uint64_t>(static_cast<unsigned char>(s[at + i])) << (8 * i);
    double v;
    std::memcpy(&v, &u, 8);
    return v;
}

// The 48 header bytes of a Zr3 file.
inline std::string Zr3Header(uint32_t headerSize, uint32_t dataSize, int32_t elemSize, int32_t w, int32_t h,
                             int32_t d, double sx = 1.0, double sy = 1.0, double sz = 1.0)
{
    // Six 32-bit fields, then three doubles: 24 + 24 = 48 bytes.
    std::string s;
    PutU32(&s, headerSize);
    PutU32(&s, dataSize);
    PutU32(&s, static_cast<uint32_t>(elemSize));
    PutU32(&s, static_cast<uint32_t>(w));
    PutU32(&s, static_cast<uint32_t>(h));
    PutU32(&s, static_cast<uint32_t>(d));
    PutF64(&s, sx);
    PutF64(&s, sy);
    PutF64(&s, sz);
    return s;
}

// Captures what the code under test writes to std::cerr.
class CerrCapture {
public:
    // buf_ is declared before old_, so it is built before its buffer is handed to std::cerr.
    CerrCapture() : old_(std::cerr.rdbuf(buf_.rdbuf())) {}
    // Restores the saved buffer; until then every write to std::cerr lands in buf_.
    ~CerrCapture() { std::cerr.rdbuf(old_); }
    std::string Text() const { return buf_.str(); }

private:
    std::ostringstream buf_;
    std::streambuf* old_;
};

} // namespace imgtest

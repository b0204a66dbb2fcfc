// The fixture of the tests that read and write drawing files: the colour
// tables and the GUI library ready, and a folder of its own for the files,
// removed afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <system_error>

#include "support/GLFixture.h"
#include "voq/foundation/Color.h"

namespace dxftest {

class DrawingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VOQ::SColorTable::Initialize();
        voqtest::GLEnvironment::Get();
        char tmpl[] = "/tmp/voq_drawing_XXXXXX";
        dir = mkdtemp(tmpl);
    }
    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // The path of a file in the folder, narrow and wide.
    std::string S(const std::string& name) const { return (dir / name).string(); }
    std::wstring W(const std::string& name) const
    {
        const std::string p = S(name);
        return std::wstring(p.begin(), p.end());
    }
    // Writes text as the file name; its wide path.
    std::wstring Write(const std::string& text, const std::string& name)
    {
        std::ofstream(S(name), std::ios::binary) << text;
        return W(name);
    }
    std::filesystem::path dir;
};

} // namespace dxftest

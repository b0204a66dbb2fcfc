// The fixture of the picture reading tests: the colour tables and the
// picture handlers set up, and a private folder for the files a test writes.
#pragma once

#include <gtest/gtest.h>
#include <string>
#include <wx/string.h>

#include "ImageTestUtil.h"
#include "voq/foundation/Color.h"
#include "voq/image/PictureFile.h"

namespace imgtest {

class PictureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VOQ::SColorTable::Initialize();
        VOQ::InitImageHandlers();
    }
    TempDir dir;
    wxString P(const std::string& name) const { return wxString(dir.WPath(name)); }
};

} // namespace imgtest

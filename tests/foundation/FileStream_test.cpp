/*
 * Checks that wide-character paths reach the disk as UTF-8 names, that failed opens set the
 * stream's fail flag, and that FindReplace replaces matches from left to right. The fixture makes
 * a temporary folder for the process, and `Wide` builds wide paths inside it. Each test's
 * `TearDown` removes the whole folder, so the next test starts with an empty one.
 */
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "voq/foundation/FileStream.h"

namespace {

class FileStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run side by side apart; tests within one
        // process reuse the folder only after `TearDown` has cleared it.
        dir_ = std::filesystem::temp_directory_path() / ("voq_fs_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::wstring Wide(const std::wstring& name) const { return dir_.wstring() + L"/" + name; }

    std::filesystem::path dir_;
};

} // namespace

TEST_F(FileStreamTest, NonAsciiPathOpensAsUtf8)
{
    // The test program runs in the "C" locale, where the C library could not
    // convert these characters at all.
    const std::wstring name = L"Gr\u00fc\u00dfe \u65e5\u672c \U0001F600.bin";
    const char utf8[] = "Gr\xC3\xBC\xC3\x9F"
                        "e \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80.bin";

    VOQ::COutFile os;
    ASSERT_TRUE(VOQ::OpenFileStream(os, Wide(name), std::ios::binary));
    os << "abc\n";
    // A COutFile's content reaches the target name only at `FinishFileWrite`, so the existence
    // check has to come after this call.
    ASSERT_TRUE(VOQ::FinishFileWrite(os, Wide(name).c_str(), "[X]"));
    EXPECT_TRUE(std::filesystem::exists(dir_ / utf8));

    std::ifstream is;
    ASSERT_TRUE(VOQ::OpenFileStream(is, Wide(name).c_str(), std::ios::binary));
    std::string text;
    std::getline(is, text);
    EXPECT_EQ(text, "abc");

    std::ostringstream msg;
    // `OutWchar` returns the stream it was given, so further output chains on, and the name is
    // written as UTF-8 bytes.
    VOQ::OutWchar(msg << "[X] ", name) << '\n';
    EXPECT_EQ(msg.str(), std::string("[X] ") + utf8 + "\n");
}

TEST_F(FileStreamTest, FailuresSetTheFailFlag)
{
    std::ifstream missing;
    EXPECT_FALSE(VOQ::OpenFileStream(missing, Wide(L"missing.txt"), std::ios::binary));
    EXPECT_TRUE(missing.fail());

    std::ifstream empty;
    EXPECT_FALSE(VOQ::OpenFileStream(empty, L""));

    VOQ::COutFile noDir;
    EXPECT_FALSE(VOQ::OpenFileStream(noDir, Wide(L"no/dir/x.txt")));
    EXPECT_TRUE(noDir.fail());

    // A lone surrogate is no character: nothing opens, nothing is printed.
    const wchar_t bad[] = {L'a', static_cast<wchar_t>(0xD800), L'b', 0};
    VOQ::COutFile badPath;
    EXPECT_FALSE(VOQ::OpenFileStream(badPath, bad));
    EXPECT_TRUE(badPath.fail());
    // The output is filled in advance, so the check shows that a failed conversion clears it
    // rather than leaving the old text.
    std::string narrow = "stale";
    EXPECT_FALSE(VOQ::WcharToUtf8(bad, &narrow));
    EXPECT_TRUE(narrow.empty());

    std::ostringstream os;
    // `OutWchar` returns the same stream even when it writes nothing, whether for an unconvertible
    // string or an empty one.
    std::ostream& r = VOQ::OutWchar(VOQ::OutWchar(os, bad), L"");
    EXPECT_EQ(&r, &os);
    EXPECT_EQ(os.str(), "");
}

// Example: in "aaa", "aa" matches at 0 and scanning resumes after the match, so the last "a"
// stays: "ba", count 1; replacement text is never searched again, and an empty pattern replaces
// nothing.
TEST(FindReplace, ReplacesLeftToRightWithoutCascading)
{
    const struct {
        std::string s, find, repl, result;
        int count;
    } cases[] = {
        {"aaa", "aa", "b", "ba", 1}, {"aba", "a", "aa", "aabaa", 2},     {"abc", "x", "y", "abc", 0},
        {"abc", "", "y", "abc", 0},  {"a\\Pb\\Pc", "\\P", "", "abc", 2}, {"%%u%%u", "%%u", "_", "__", 2},
    };
    for (const auto& c : cases) {
        std::string s = c.s;
        EXPECT_EQ(VOQ::FindReplace(&s, c.find, c.repl), c.count) << c.s;
        EXPECT_EQ(s, c.result) << c.s;
    }
}

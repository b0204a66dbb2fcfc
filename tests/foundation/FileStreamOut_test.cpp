// The output stream forms: a caller's std::ofstream opened directly with its
// own mode, the library's COutFile saved beside its target, and writers that
// end without letting an exception out, whatever the close meets.
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <locale>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "support/SaveFailure.h"
#include "support/TempPath.h"
#include "voq/foundation/FileStream.h"

namespace fs = std::filesystem;
using voqtest::FileBytes;
using voqtest::FolderNames;
using voqtest::PutBytes;

namespace {

class FileStreamOut : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = ProcessTempPath("out_" +
                               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A folder of its own for one case.
    fs::path Folder(const std::string& name) const
    {
        const fs::path d = dir_ / name;
        fs::create_directories(d);
        return d;
    }

    fs::path dir_;
};

ino_t Inode(const fs::path& p)
{
    struct stat st;
    return stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

} // namespace

// Each case writes its texts one after the other, each through a stream
// opened with its mode, over the file's earlier bytes (none: no file).
TEST_F(FileStreamOut, StdOfstreamOpensDirectlyWithTheCallersMode)
{
    using std::ios;
    struct Step {
        unsigned mode;
        std::string text;
    };
    const struct {
        const char* name;
        const char* earlier; // null: no file
        std::vector<Step> steps;
        std::string result;
    } cases[] = {
        {"new file", nullptr, {{0, "abc"}}, "abc"},
        {"truncates", "earlier bytes", {{0, "new"}}, "new"},
        {"binary and truncate", "earlier bytes", {{ios::binary | ios::trunc, "a\r\nb"}}, "a\r\nb"},
        {"write flag again", "earlier bytes", {{ios::out | ios::binary, "new"}}, "new"},
        {"at end truncates too", "earlier bytes", {{ios::ate, "new"}}, "new"},
        {"read flag truncates too", "earlier bytes", {{ios::in | ios::binary, "new"}}, "new"},
        {"appends", "old", {{ios::app, "+1"}, {ios::app | ios::binary, "+2"}}, "old+1+2"},
        {"append creates", nullptr, {{ios::app, "x"}}, "x"},
        {"append after truncate", "earlier bytes", {{ios::trunc, "head"}, {ios::app, ",tail"}}, "head,tail"},
        {"truncate after append", "old", {{ios::app, "+1"}, {0, "fresh"}}, "fresh"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path d = Folder(c.name);
        const fs::path p = d / "f.txt";
        if (c.earlier) PutBytes(p, c.earlier);
        const ino_t inode = Inode(p);
        for (const Step& s : c.steps) {
            std::ofstream os;
            ASSERT_TRUE(VOQ::OpenFileStream(os, p.wstring().c_str(), s.mode));
            EXPECT_TRUE(os.good());
            os << s.text;
            os.close();
            EXPECT_FALSE(os.fail());
        }
        EXPECT_EQ(FileBytes(p), c.result);
        // Written where it is: no new name, no rename.
        EXPECT_EQ(FolderNames(d), std::set<std::string>{"f.txt"});
        if (c.earlier) { EXPECT_EQ(Inode(p), inode); }
    }

    // The std::wstring form opens the same way.
    const fs::path p = Folder("wide") / "w.txt";
    for (const char* text : {"one", "two"}) {
        std::ofstream os;
        ASSERT_TRUE(VOQ::OpenFileStream(os, p.wstring(), std::ios::app));
        os << text;
    }
    EXPECT_EQ(FileBytes(p), "onetwo");
}

TEST_F(FileStreamOut, StdOfstreamFailures)
{
    const fs::path d = Folder("f");
    {
        SCOPED_TRACE("missing folder");
        std::ofstream os;
        EXPECT_FALSE(VOQ::OpenFileStream(os, (d / "no" / "x.txt").wstring().c_str()));
        EXPECT_TRUE(os.fail());
        EXPECT_FALSE(os.is_open());
        EXPECT_FALSE(fs::exists(d / "no"));
    }
    {
        SCOPED_TRACE("a folder");
        std::ofstream os;
        EXPECT_FALSE(VOQ::OpenFileStream(os, d.wstring(), std::ios::app));
        EXPECT_TRUE(os.fail());
    }
    {
        SCOPED_TRACE("append and truncate together");
        std::ofstream os;
        EXPECT_FALSE(VOQ::OpenFileStream(os, (d / "both.txt").wstring(), std::ios::app | std::ios::trunc));
        EXPECT_TRUE(os.fail());
        EXPECT_FALSE(fs::exists(d / "both.txt"));
    }
    {
        SCOPED_TRACE("a path that cannot be converted leaves the stream as it was");
        const wchar_t bad[] = {L'a', static_cast<wchar_t>(0xD800), 0};
        std::ofstream os;
        EXPECT_FALSE(VOQ::OpenFileStream(os, bad));
        EXPECT_TRUE(os.good());
        EXPECT_FALSE(os.is_open());
        EXPECT_FALSE(VOQ::OpenFileStream(os, std::wstring(bad)));
        EXPECT_TRUE(os.good());
    }
    EXPECT_EQ(FolderNames(d), std::set<std::string>{});
}

// A COutFile still picks its own form: the content goes to a new name and
// replaces the target by a rename once finished, the target untouched till
// then; a plain std::ofstream writes the target itself at once.
TEST_F(FileStreamOut, COutFileStillSavesByRename)
{
    static_assert(std::is_base_of_v<std::ofstream, VOQ::COutFile>);
    const fs::path d = Folder("c");
    const fs::path p = d / "f.txt";
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "std::wstring path" : "pointer path");
        PutBytes(p, "earlier");
        const ino_t inode = Inode(p);
        VOQ::COutFile os;
        ASSERT_TRUE(wide ? VOQ::OpenFileStream(os, p.wstring(), std::ios::binary)
                         : VOQ::OpenFileStream(os, p.wstring().c_str(), std::ios::binary));
        os << "saved";
        EXPECT_EQ(FileBytes(p), "earlier");
        EXPECT_EQ(FolderNames(d).size(), 2u); // the target and the new name
        ASSERT_TRUE(VOQ::FinishFileWrite(os, p.wstring().c_str(), "[test]"));
        EXPECT_EQ(FileBytes(p), "saved");
        EXPECT_NE(Inode(p), inode);
        EXPECT_EQ(FolderNames(d), std::set<std::string>{"f.txt"});
    }
    PutBytes(p, "earlier");
    const ino_t inode = Inode(p);
    std::ofstream plain;
    ASSERT_TRUE(VOQ::OpenFileStream(plain, p.wstring(), std::ios::binary));
    EXPECT_EQ(FileBytes(p), ""); // truncated where it is
    plain << "direct";
    plain.close();
    EXPECT_EQ(FileBytes(p), "direct");
    EXPECT_EQ(Inode(p), inode);
}

// A stream whose buffer holds output the disk refuses, ended by each of the
// writer's endings, after each of the things that make a close throw: a file
// buffer handed a locale then (it loses its conversion facet), and the
// caller's exception mask. Nothing is thrown, the save fails, the earlier
// file stays and no other name is left.
TEST_F(FileStreamOut, WriterEndingsThrowNothing)
{
    const std::string earlier(3000, 'e');
    const struct {
        const char* name;
        std::function<void(VOQ::COutFile&)> spoil;
    } spoils[] = {
        {"facet lost",
         [](VOQ::COutFile& os) {
             std::ostream other(os.rdbuf());
             other.imbue(std::locale::classic());
         }},
        {"exception mask", [](VOQ::COutFile& os) { os.exceptions(std::ios::failbit | std::ios::badbit); }},
        {"facet lost and exception mask",
         [](VOQ::COutFile& os) {
             std::ostream other(os.rdbuf());
             other.imbue(std::locale::classic());
             os.exceptions(std::ios::failbit | std::ios::badbit);
         }},
    };
    const struct {
        const char* name;
        std::function<bool(VOQ::COutFile&, const fs::path&)> end;
    } endings[] = {
        {"FinishFileWrite",
         [](VOQ::COutFile& os, const fs::path& p) {
             return VOQ::FinishFileWrite(os, p.wstring().c_str(), "[t]");
         }},
        {"CloseFileWrite and Commit",
         [](VOQ::COutFile& os, const fs::path&) {
             int err = 0;
             const bool closed = VOQ::CloseFileWrite(os, &err);
             return os.Save().Commit(closed, err) && closed;
         }},
        {"destructor", [](VOQ::COutFile&, const fs::path&) { return false; }},
    };
    // Held in memory: a file capturing the messages would meet the limit.
    struct SCerrToMemory {
        std::ostringstream text;
        std::streambuf* old = std::cerr.rdbuf(text.rdbuf());
        ~SCerrToMemory() { std::cerr.rdbuf(old); }
    } messages;
    for (const auto& s : spoils)
        for (const auto& e : endings) {
            SCOPED_TRACE(std::string(s.name) + ", " + e.name);
            const fs::path d = Folder(std::string(s.name) + " " + e.name);
            const fs::path p = d / "f.txt";
            PutBytes(p, earlier);
            bool saved = true;
            try {
                voqtest::CFileSizeLimit limit(1000);
                ASSERT_TRUE(limit.Set());
                auto os = std::make_unique<VOQ::COutFile>();
                ASSERT_TRUE(VOQ::OpenFileStream(*os, p.wstring(), std::ios::binary));
                // Held in the buffer, past the limit: pieces shorter than
                // the buffer's direct-write threshold.
                for (int k = 0; k < 4; ++k) *os << std::string(500, 'n');
                ASSERT_TRUE(os->good());
                s.spoil(*os);
                saved = e.end(*os, p);
                os.reset();
            } catch (const std::exception& x) {
                ADD_FAILURE() << "threw " << typeid(x).name() << ": " << x.what();
            }
            EXPECT_FALSE(saved);
            EXPECT_EQ(FileBytes(p), earlier);
            EXPECT_EQ(FolderNames(d), std::set<std::string>{"f.txt"});
        }
}

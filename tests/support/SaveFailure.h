// Saves that fail half-way, for the tests of every writer: a lowered soft
// file-size limit makes a write fail as a full disk does, after some bytes.
#pragma once

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>

namespace voqtest {

// Lowers the soft file-size limit to bytes for the life of the guard, with
// SIGXFSZ ignored so that the write fails with "File too large" instead of
// ending the program. Keep the guarded part short: everything the process
// writes meanwhile is bound by it.
class CFileSizeLimit {
public:
    explicit CFileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &m_oldAction);
        rlimit lowered = m_old;
        lowered.rlim_cur = std::min(bytes, m_old.rlim_cur);
        m_set = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~CFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        sigaction(SIGXFSZ, &m_oldAction, nullptr);
    }
    CFileSizeLimit(const CFileSizeLimit&) = delete;
    CFileSizeLimit& operator=(const CFileSizeLimit&) = delete;
    bool Set() const { return m_set; }

private:
    rlimit m_old{};
    struct sigaction m_oldAction = {};
    bool m_set = false;
};

// Runs f under CFileSizeLimit(bytes) and gives the limit back before
// returning, also when f throws.
template <class F> auto WithFileSizeLimit(rlim_t bytes, F&& f) -> decltype(f())
{
    CFileSizeLimit limit(bytes);
    return f();
}

// The names in a folder (hidden ones too), sorted.
inline std::set<std::string> FolderNames(const std::filesystem::path& dir)
{
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

inline std::string FileBytes(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void PutBytes(const std::filesystem::path& p, const std::string& bytes)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline unsigned FileMode(const std::filesystem::path& p)
{
    struct stat st;
    return stat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0u;
}

// The three cases every writer meets, each in a folder of its own below dir:
// the save failing half-way over an existing file (its bytes, its mode and
// the folder as they were), over no file (nothing left), and a plain save over
// an existing file of mode 0640 (the bytes a save to a new name gives, the
// mode kept, no other name left). save writes the file it is given and says
// whether it succeeded; limit must lie below what it writes.
inline void ExpectSaveKeepsWhatWasThere(const std::filesystem::path& dir, const std::string& name,
                                        const std::function<bool(const std::wstring&)>& save, rlim_t limit)
{
    namespace fs = std::filesystem;
    const std::string old(684, 'o');
    {
        SCOPED_TRACE(name + ": fails over an existing file");
        const fs::path d = dir / "over-old";
        fs::create_directories(d);
        PutBytes(d / name, old);
        fs::permissions(d / name, fs::perms(0640));
        const std::set<std::string> before = FolderNames(d);
        bool saved = true;
        {
            CFileSizeLimit guard(limit);
            ASSERT_TRUE(guard.Set());
            saved = save((d / name).wstring());
        }
        EXPECT_FALSE(saved);
        EXPECT_EQ(FileBytes(d / name), old);
        EXPECT_EQ(FileMode(d / name), 0640u);
        EXPECT_EQ(FolderNames(d), before);
    }
    {
        SCOPED_TRACE(name + ": fails over no file");
        const fs::path d = dir / "over-none";
        fs::create_directories(d);
        bool saved = true;
        {
            CFileSizeLimit guard(limit);
            ASSERT_TRUE(guard.Set());
            saved = save((d / name).wstring());
        }
        EXPECT_FALSE(saved);
        EXPECT_TRUE(FolderNames(d).empty());
    }
    {
        SCOPED_TRACE(name + ": a plain save replaces the file");
        const fs::path d = dir / "plain";
        fs::create_directories(d);
        ASSERT_TRUE(save((d / ("new-" + name)).wstring()));
        PutBytes(d / name, old);
        fs::permissions(d / name, fs::perms(0640));
        ASSERT_TRUE(save((d / name).wstring()));
        EXPECT_EQ(FileBytes(d / name), FileBytes(d / ("new-" + name)));
        EXPECT_NE(FileBytes(d / name), old);
        EXPECT_EQ(FileMode(d / name), 0640u);
        EXPECT_EQ(FolderNames(d), (std::set<std::string>{name, "new-" + name}));
    }
}

} // namespace voqtest

// Saves made to fail half-way: a lowered file-size limit, under which a write
// past the limit fails with "File too large" instead of stopping the process,
// and the listing of a folder, to see that a failed save leaves it as it was.
#pragma once

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <sys/resource.h>

// Runs f with the soft file-size limit at bytes and SIGXFSZ ignored, and gives
// both back before returning, also when f throws. Keep f to the save alone:
// everything the process writes meanwhile meets the limit.
template <class F> auto WithFileSizeLimit(rlim_t bytes, F&& f) -> decltype(f())
{
    struct CRestore {
        struct rlimit limit;
        struct sigaction action;
        ~CRestore()
        {
            setrlimit(RLIMIT_FSIZE, &limit);
            sigaction(SIGXFSZ, &action, nullptr);
        }
    } restore;
    getrlimit(RLIMIT_FSIZE, &restore.limit);
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &restore.action);
    struct rlimit small = restore.limit;
    small.rlim_cur = std::min(bytes, restore.limit.rlim_cur);
    setrlimit(RLIMIT_FSIZE, &small);
    return f();
}

// The names in a folder (hidden ones too), sorted.
inline std::set<std::string> FolderListing(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

// The permission bits of a file.
inline unsigned FileMode(const std::filesystem::path& p)
{
    return static_cast<unsigned>(std::filesystem::status(p).permissions() & std::filesystem::perms::mask);
}

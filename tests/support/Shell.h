// Runs a shell command and gives back what it wrote on its standard output:
// tests hand our files to independent Debian tools (Ghostscript, ezdxf,
// xmllint) and read their verdicts.
#pragma once

#include <cstdio>
#include <string>

inline std::string ShellOutput(const std::string& cmd)
{
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[512];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// A scratch file name of this test process: several test programs (and
// several checkouts) may run at once on one machine, and a fixed name in the
// shared temporary folder lets one run read another's half-written file.
#pragma once

#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

inline std::string ProcessTempPath(const std::string& name)
{
    return ::testing::TempDir() + "voq_" + std::to_string(getpid()) + "_" + name;
}

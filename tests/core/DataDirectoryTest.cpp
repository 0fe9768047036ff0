// SPDX-License-Identifier: Apache-2.0
#include "core/DataDirectory.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Checks which source decides the data directory: the override, then TARVOLK_DATA_DIR,
// XDG_CONFIG_HOME and HOME. Each row sets the three variables through Put, and Chooses compares
// the resulting path, trailing slash included.
struct EnvCase {
    const char* name;
    // In the three variables' fields a null pointer means unset, which is a different case from a
    // variable set to "".
    const char* dataDir;
    const char* xdg;
    const char* home;
    const char* expected;
};

// GoogleTest finds this by argument-dependent lookup and names the row with it in its messages.
void PrintTo(const EnvCase& c, std::ostream* os) {
    *os << c.name;
}

class DataDirectoryRules : public ::testing::TestWithParam<EnvCase> {
protected:
    static void Put(const char* name, const char* value) {
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // Both outrank XDG_CONFIG_HOME and HOME, so one left behind would decide the path in a later
    // test.
    void TearDown() override {
        ::unsetenv("TARVOLK_DATA_DIR");
        DataDirectory::SetOverride("");
    }
};

TEST_P(DataDirectoryRules, Chooses) {
    const auto& c = GetParam();
    Put("TARVOLK_DATA_DIR", c.dataDir);
    Put("XDG_CONFIG_HOME", c.xdg);
    Put("HOME", c.home);
    EXPECT_EQ(DataDirectory::Path(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Environment, DataDirectoryRules,
    ::testing::Values(
        EnvCase{"Variable", "/srv/tv", "/x", "/home/u", "/srv/tv/"},
        EnvCase{"VariableWithSlash", "/srv/tv/", nullptr, "/home/u", "/srv/tv/"},
        EnvCase{"Xdg", nullptr, "/cfg", "/home/u", "/cfg/tarvolk/"},
        EnvCase{"RelativeXdgIgnored", nullptr, "cfg", "/home/u", "/home/u/.config/tarvolk/"},
        EnvCase{"Home", nullptr, nullptr, "/home/u", "/home/u/.config/tarvolk/"},
        EnvCase{"EmptyVariableIgnored", "", nullptr, "/home/u", "/home/u/.config/tarvolk/"}),
    [](const auto& p) { return p.param.name; });

// A plain TEST does not run the fixture's TearDown, so this one clears the override and the
// variable itself.
TEST(DataDirectory, OverrideComesFirst) {
    ::setenv("TARVOLK_DATA_DIR", "/env", 1);
    DataDirectory::SetOverride("/from/command/line");
    EXPECT_EQ(DataDirectory::FilePath("words.dat"), "/from/command/line/words.dat");
    DataDirectory::SetOverride("");
    EXPECT_EQ(DataDirectory::FilePath("words.dat"), "/env/words.dat");
    ::unsetenv("TARVOLK_DATA_DIR");
}

} // namespace

// SPDX-License-Identifier: Apache-2.0
// The main of the GoogleTest suites without Qt (the engine's): libcurl is set up once for the
// process, as the programs do, and no proxy from the environment may stand between the tests and
// their local servers.
#include "engine/fetch/CurlGlobal.h"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    ::setenv("no_proxy", "127.0.0.1,localhost,::1", 1);
    ::setenv("NO_PROXY", "127.0.0.1,localhost,::1", 1);
    CurlGlobal curl;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

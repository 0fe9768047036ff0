// SPDX-License-Identifier: Apache-2.0
// The main of the GoogleTest suites on a Qt event loop (mail, session): the code under test runs
// on the main thread's loop as in the programs, libcurl is set up once for the process, and no
// proxy from the environment stands between the tests and their local servers.
#include "engine/fetch/CurlGlobal.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    ::setenv("no_proxy", "127.0.0.1,localhost,::1", 1);
    ::setenv("NO_PROXY", "127.0.0.1,localhost,::1", 1);
    const CurlGlobal curl;
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

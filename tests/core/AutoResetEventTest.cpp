// SPDX-License-Identifier: Apache-2.0
#include "core/AutoResetEvent.h"

#include <gtest/gtest.h>

#include <thread>

using namespace std::chrono_literals;

// Checks that one Set releases one Wait, whether it comes beforehand or from another thread.
TEST(AutoResetEvent, SetBeforeWaitReleasesOneWaitThenResets) {
    AutoResetEvent event;
    event.Set();
    EXPECT_TRUE(event.Wait(0ms));
    EXPECT_FALSE(event.Wait(20ms));
}

TEST(AutoResetEvent, WaitTimesOutAndIsReleasedFromAnotherThread) {
    AutoResetEvent event;
    EXPECT_FALSE(event.Wait(10ms));
    std::thread setter([&] {
        std::this_thread::sleep_for(20ms);
        event.Set();
    });
    // Five seconds is only a ceiling; Set should end the wait after about 20 ms.
    EXPECT_TRUE(event.Wait(5s));
    setter.join();
}

// SPDX-License-Identifier: Apache-2.0
// A name look-up that takes its time: the download's abort must end the attempt at once, also
// while libcurl's resolver thread is still waiting for the answer. This test binary puts its own
// getaddrinfo in front of the C library's, so that one made-up name resolves slowly.
#include "engine/fetch/FetchAbort.h"
#include "engine/fetch/PageFetcher.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <netdb.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

constexpr const char* kSlowName = "slow-lookup.test";
constexpr auto kLookupTime = std::chrono::seconds(8);

std::mutex g_mutex;
std::condition_variable g_released;
bool g_bReleased = false;
std::atomic<int> g_slowLookups{0};

void ReleaseLookups() {
    {
        std::lock_guard lock(g_mutex);
        g_bReleased = true;
    }
    g_released.notify_all();
}

} // namespace

// Takes kLookupTime (or until the test ends) for kSlowName and then fails; every other name goes
// to the next getaddrinfo, the C library's (or a sanitizer's in front of it).
extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints,
                           addrinfo** result) {
    if (node && std::strcmp(node, kSlowName) == 0) {
        ++g_slowLookups;
        std::unique_lock lock(g_mutex);
        g_released.wait_for(lock, kLookupTime, [] { return g_bReleased; });
        return EAI_NONAME;
    }
    using Next = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
    static const auto next = reinterpret_cast<Next>(::dlsym(RTLD_NEXT, "getaddrinfo"));
    return next ? next(node, service, hints, result) : EAI_FAIL;
}

namespace {

TEST(SlowLookupTest, AbortDuringANameLookUpEndsTheAttemptAtOnce) {
    // No proxy may take the name instead of the resolver.
    ::setenv("no_proxy", "*", 1);
    ::setenv("NO_PROXY", "*", 1);
    FetchAbort abort;
    std::thread aborter([&] {
        for (int i = 0; i < 200 && g_slowLookups.load() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        abort.Abort();
    });
    const auto start = std::chrono::steady_clock::now();
    {
        CPageFetcher fetcher(std::string("http://") + kSlowName + "/", &abort);
        EXPECT_EQ(fetcher.HasFailed(), 1);
    } // the fetcher and its handles are gone here
    const auto took = std::chrono::steady_clock::now() - start;
    aborter.join();
    ReleaseLookups();
    ASSERT_GT(g_slowLookups.load(), 0) << "the look-up never reached the slow resolver";
    EXPECT_LT(took, std::chrono::seconds(2));
}

} // namespace

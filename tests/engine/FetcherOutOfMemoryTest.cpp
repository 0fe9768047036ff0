// SPDX-License-Identifier: Apache-2.0
// A failed allocation while the body arrives ends the attempt as a read failure: nothing is
// thrown through libcurl. A child process with a low address-space limit reads, from a local
// server in the parent, a body of one endless line, so that the line cannot grow.
#include "engine/fetch/PageFetcher.h"
#include "engine/text/LineStore.h"
#include "tests/support/LocalServer.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// The address space the process holds now, in bytes (VmSize).
std::size_t AddressSpace() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        std::size_t kib = 0;
        if (key == "VmSize:" && status >> kib)
            return kib * 1024;
        status.ignore(1 << 16, '\n');
    }
    return 0;
}

enum ChildEnd { kReadFailure = 0, kOtherResult = 2, kThrown = 3, kNoLimit = 4 };

TEST(FetcherOutOfMemory, AFailedAllocationIsAReadFailure) {
    if (kSanitized)
        GTEST_SKIP() << "the sanitizers reserve more address space than the limit leaves";
    constexpr std::size_t kBodyBytes = std::size_t{192} << 20; // NUL bytes, no line end
    LocalServer server([](httplib::Server& http) {
        http.Get("/endless", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(kBodyBytes, "text/plain",
                                     [](size_t offset, size_t length, httplib::DataSink& sink) {
                                         static const std::string zeros(1 << 16, '\0');
                                         (void)offset;
                                         return sink.write(zeros.data(),
                                                           std::min(length, zeros.size()));
                                     });
        });
    });
    const std::string url = server.Url("/endless");

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Measured once: a second look can find less, and a hard limit below the soft one is
        // refused, which would leave the child without any limit.
        const std::size_t room = AddressSpace() + (std::size_t{64} << 20);
        const rlimit limit{room, room};
        if (::setrlimit(RLIMIT_AS, &limit) != 0)
            ::_exit(kNoLimit);
        int end = kOtherResult;
        try {
            CPageFetcher fetcher(url);
            LineStore lines;
            if (fetcher.HasFailed() == 0 &&
                fetcher.ReadAllLines(lines) == CPageFetcher::ReadResult::Failed)
                end = kReadFailure;
        } catch (...) {
            end = kThrown;
        }
        ::_exit(end);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), kReadFailure);
}

} // namespace

// SPDX-License-Identifier: Apache-2.0
// A failed allocation while the body arrives ends the attempt as a read failure: nothing is
// thrown through libcurl. A child process with a low address-space limit reads a local file
// of one endless line, so that the line store cannot grow.
#include "LineStore.h"
#include "PageFetcher.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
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

enum ChildEnd { kReadFailure = 0, kOtherResult = 2, kThrown = 3 };

TEST(FetcherOutOfMemory, AFailedAllocationIsAReadFailure) {
    if (kSanitized)
        GTEST_SKIP() << "the sanitizers reserve more address space than the limit leaves";
    char path[] = "/tmp/tarvolk-oom-XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    // 192 MiB of NUL bytes and no line end, without using the disk.
    ASSERT_EQ(::ftruncate(fd, off_t{192} << 20), 0);
    ::close(fd);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit limit{AddressSpace() + (std::size_t{64} << 20),
                           AddressSpace() + (std::size_t{64} << 20)};
        ::setrlimit(RLIMIT_AS, &limit);
        int end = kOtherResult;
        try {
            CPageFetcher fetcher(std::string("file://") + path);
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
    ::unlink(path);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), kReadFailure);
}

} // namespace

// SPDX-License-Identifier: Apache-2.0
// tarvolk-cli downloads with the limits that its documentation states, not shorter ones: a page
// of about 24 MiB is read whole, and so is one whose server pauses for 8 seconds in the middle
// of the body (the stall time-out is 60 seconds), each page's last line holding the word; and a
// server that never completes the connection is given up after the 30 seconds stated.
#include "tests/support/CliProcess.h"
#include "tests/support/LocalServer.h"
#include "tests/support/TempDataDir.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

std::string BigPage() {
    std::string page;
    page.reserve(std::size_t{25} << 20);
    const std::string line(127, 'x');
    while (page.size() < (std::size_t{24} << 20))
        page += line + "\n";
    return page + "stock at the end\n";
}

TEST(CliFetchLimitsTest, LargeAndPausingPagesAreReadWhole) {
    ::setenv("no_proxy", "127.0.0.1,localhost,::1", 1);
    ::setenv("NO_PROXY", "127.0.0.1,localhost,::1", 1);
    const std::string big = BigPage();
    LocalServer server([&big](httplib::Server& http) {
        http.Get("/big", [&big](const httplib::Request&, httplib::Response& res) {
            res.set_content(big, "application/octet-stream");
        });
        http.Get("/pause", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/plain",
                                             [](size_t offset, httplib::DataSink& sink) {
                                                 if (offset == 0) {
                                                     sink.write("first half\n", 11);
                                                     return true;
                                                 }
                                                 std::this_thread::sleep_for(8s);
                                                 sink.write("stock in the second half\n", 25);
                                                 sink.done();
                                                 return true;
                                             });
        });
    });
    TempDataDir data;
    data.Write("websites.dat", server.Url("/big") + "\r\n" + server.Url("/pause") + "\r\n");
    data.Write("words.dat", "stock\r\n");
    CliProcess cli({"--data-dir", data.Path().string(), "--once", "--rate", "0"});
    ASSERT_EQ(cli.Wait(40s), 0) << cli.Err();
    const std::string prefix = "stock found at ";
    EXPECT_EQ(cli.Out(), prefix + server.Url("/big") +
                             " in the following html text: STOCK at the end\n" + prefix +
                             server.Url("/pause") +
                             " in the following html text: STOCK in the second half\n");
    EXPECT_EQ(cli.Err().find("error:"), std::string::npos) << cli.Err();
}

// A listener on 127.0.0.1 that never accepts, its queue filled: the kernel then drops every
// further SYN, so a connection attempt neither succeeds nor is refused.
class UnansweredPort {
public:
    UnansweredPort() {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 0) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        for (int i = 0; i < 4; ++i)
            m_fillers.push_back(Connect(address, 300));
    }
    ~UnansweredPort() {
        for (const int fd : m_fillers)
            if (fd >= 0)
                ::close(fd);
        ::close(m_listener);
    }
    int Port() const { return m_port; }
    // True when a further connection attempt hangs, as it should.
    bool Hangs() const {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(m_port));
        const int fd = Connect(address, 1000);
        if (fd >= 0)
            ::close(fd);
        return m_port != 0 && fd < 0 && m_lastTimedOut;
    }

private:
    // A connected socket, or -1 when the attempt failed or took longer than `ms`.
    int Connect(const sockaddr_in& address, int ms) const {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        m_lastTimedOut = false;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
            return fd;
        pollfd wait{fd, POLLOUT, 0};
        int error = 0;
        socklen_t size = sizeof error;
        if (::poll(&wait, 1, ms) == 1 &&
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0)
            return fd;
        m_lastTimedOut = wait.revents == 0;
        ::close(fd);
        return -1;
    }

    int m_listener = -1;
    int m_port = 0;
    std::vector<int> m_fillers;
    mutable bool m_lastTimedOut = false;
};

TEST(CliFetchLimitsTest, AConnectionThatNeverCompletesIsGivenUpAfterThirtySeconds) {
    UnansweredPort port;
    if (!port.Hangs())
        GTEST_SKIP() << "this kernel answers a connection to a full queue";
    const std::string site = "http://127.0.0.1:" + std::to_string(port.Port()) + "/";
    TempDataDir data;
    data.Write("websites.dat", site + "\r\n");
    data.Write("words.dat", "stock\r\n");
    const auto start = std::chrono::steady_clock::now();
    CliProcess cli({"--data-dir", data.Path().string(), "--once", "--rate", "0"},
                   {"no_proxy=127.0.0.1", "NO_PROXY=127.0.0.1"});
    ASSERT_EQ(cli.Wait(50s), 0) << cli.Err();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, 29s);
    EXPECT_LT(took, 45s);
    EXPECT_NE(cli.Err().find("error: Unable to open requested URL - " + site + " ("),
              std::string::npos)
        << cli.Err();
}

} // namespace

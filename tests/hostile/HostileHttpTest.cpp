// SPDX-License-Identifier: Apache-2.0
// The monitoring worker against web servers that misbehave: silence, stalls, resets, floods,
// lies about the length, broken compression, redirect tricks, bytes that are not text and a
// certificate nobody vouches for. Each download must end in the right error-list entry and in
// the records of what could be read, within the (shortened) time-outs, with the page cap holding
// the memory. The lines before a failure are searched as usual.
#include "engine/fetch/FetchAbort.h"
#include "engine/fetch/FetchMessages.h"
#include "engine/fetch/PageFetcher.h"
#include "engine/run/MonitorThread.h"
#include "engine/text/LineStore.h"
#include "tests/support/LocalServer.h"
#include "tests/support/RawHttpServer.h"
#include "tests/support/RecordingHost.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <sys/resource.h>
#include <sys/wait.h>

#include <cctype>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <utility>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TARVOLK_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TARVOLK_SANITIZED 1
#endif
#endif

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Peer = RawHttpServer::Peer;
namespace fs = std::filesystem;

const std::string kHeaders = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n";

std::string Record(const std::string& url, const std::string& line) {
    return "stock found at " + url + " in the following html text: " + line;
}

std::string Gzip(const std::string& text) {
    z_stream z{};
    deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, text.size()) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

std::string GzippedPage() {
    std::string page = "stock one\n";
    for (int i = 0; i < 20000; ++i)
        page += "line " + std::to_string(i) + " of the page\n";
    return Gzip(page);
}

void SendGzip(Peer& p, const std::string& body) {
    if (p.ReadRequest())
        p.Send(kHeaders + "Content-Encoding: gzip\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\n\r\n" + body);
}

struct Outcome {
    std::vector<std::string> errors;
    std::vector<std::string> records;
    int attempts = 0;
    int downloadErrors = 0;
    Clock::duration took{};
};

class HostileHttpTest : public ::testing::Test {
protected:
    // One cycle of the worker on one site with the word "stock".
    Outcome RunOnce(const std::string& url, const CPageFetcher::Limits& limits = Short()) {
        RecordingHost host;
        host.doc.AddSite(url);
        host.doc.AddWord("stock");
        host.doc.SetSiteIndex(0);
        // The second position 0 ends the cycle; the countdown of rate 0 is empty.
        host.hook = [&host, seen = 0](const std::string& token) mutable {
            if (token == "p0" && ++seen == 2)
                host.signals.SetSearching(0);
        };
        FetchAbort abort;
        const auto start = Clock::now();
        MonitorRunConfig config;
        config.timing = MonitorTiming{5ms, 50ms};
        config.limits = limits;
        config.searchRate = 0;
        EXPECT_EQ(MonitorThreadProc(host, abort, config), 0);
        Outcome out;
        out.took = Clock::now() - start;
        for (int i = 0; i < host.doc.GetErrorCount(); ++i)
            out.errors.push_back(host.doc.GetError(i));
        for (int i = 0; i < host.doc.GetMatchCount(); ++i)
            out.records.push_back(host.doc.GetMatch(i));
        out.attempts = host.doc.GetDownloadAttempts();
        out.downloadErrors = host.doc.GetDownloadErrors();
        return out;
    }

    // The time-outs of a test: a second without progress instead of a minute.
    static CPageFetcher::Limits Short() {
        CPageFetcher::Limits limits;
        limits.connectTimeoutSeconds = 2;
        limits.lowSpeedTimeSeconds = 1;
        limits.maxPageBytes = std::size_t{4} << 20;
        return limits;
    }

    static void ExpectOutcome(const Outcome& out, const std::vector<std::string>& errors,
                              const std::vector<std::string>& records) {
        EXPECT_EQ(out.errors, errors);
        EXPECT_EQ(out.records, records);
        EXPECT_EQ(out.attempts, 1);
        EXPECT_EQ(out.downloadErrors, static_cast<int>(errors.size()));
        // The shortened time-outs are one and two seconds; libcurl measures the speed over the
        // last five seconds, so a stall after a burst is noticed up to five seconds later.
        EXPECT_LT(out.took, 10s);
    }
};

struct RawCase {
    const char* name;
    std::function<void(Peer&)> serve;
    bool readFails;                   // else the page ends cleanly
    std::vector<std::string> records; // the lines of records, each for "stock"
    bool opens = true;                // else "Unable to open requested URL"
    const char* openReason = nullptr; // the reason of the open failure, when it is fixed
};

const RawCase kRawCases[] = {
    {"accepts and never answers",
     [](Peer& p) { p.Hang(); },
     false,
     {},
     false,
     "Operation too slow. Less than 1 bytes/sec transferred the last 1 seconds"},
    {"headers, then a stall",
     [](Peer& p) {
         if (p.ReadRequest() && p.Send(kHeaders + "Content-Length: 100000\r\n\r\nstock one\n"))
             p.Hang();
     },
     true,
     {"STOCK one"}},
    {"reset in the middle of the body",
     [](Peer& p) {
         if (p.ReadRequest() &&
             p.Send(kHeaders + "Content-Length: 100000\r\n\r\nstock one\nstock tw")) {
             std::this_thread::sleep_for(50ms);
             p.Reset();
         }
     },
     true,
     {"STOCK one"}},
    {"endless body",
     [](Peer& p) {
         if (!p.ReadRequest() || !p.Send(kHeaders + "Connection: close\r\n\r\nstock one\n"))
             return;
         const std::string filler(64 * 1024 - 1, 'f');
         while (p.Send(filler + "\n")) {
         }
     },
     true,
     {"STOCK one"}},
    {"Content-Length longer than the body",
     [](Peer& p) {
         if (p.ReadRequest())
             p.Send(kHeaders + "Content-Length: 1000\r\n\r\nstock one\nstock tw");
     },
     true,
     {"STOCK one"}},
    {"Content-Length shorter than the body",
     [](Peer& p) {
         if (p.ReadRequest())
             p.Send(kHeaders + "Content-Length: 10\r\n\r\nstock one\nsecret stock\n");
     },
     false,
     {"STOCK one"}},
    {"gzip whose data is damaged (its check fails at the end)",
     [](Peer& p) {
         std::string body = GzippedPage();
         body[body.size() / 2] = static_cast<char>(body[body.size() / 2] ^ 0xff);
         SendGzip(p, body);
     },
     true,
     {"STOCK one"}},
    // libcurl does not notice a compressed stream that stops short of its end: the page is
    // taken as shorter, what it holds is still searched.
    {"gzip cut short, garbage after it",
     [](Peer& p) {
         std::string body = GzippedPage();
         body.resize(body.size() / 2);
         SendGzip(p, body + std::string(512, '\x5a'));
     },
     false,
     {"STOCK one"}},
    {"NUL bytes and invalid UTF-8",
     [](Peer& p) {
         const std::string body("a\0b stock \xff\xfe\n\xc3 stock \xed\xa0\x80\n", 25);
         if (p.ReadRequest())
             p.Send(kHeaders + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
                    body);
     },
     false,
     {std::string("a\0b STOCK \xef\xbf\xbd\xef\xbf\xbd", 16)}},
};

void PrintTo(const RawCase& c, std::ostream* os) {
    *os << c.name;
}

class MisbehavingServer : public HostileHttpTest, public ::testing::WithParamInterface<RawCase> {};

TEST_P(MisbehavingServer, EndsInTheRightEntryAndRecords) {
    const RawCase& c = GetParam();
    RawHttpServer server(c.serve);
    const std::string url = server.Url("/page");
    const Outcome out = RunOnce(url);
    std::vector<std::string> records;
    for (const std::string& line : c.records)
        records.push_back(Record(url, line));
    std::vector<std::string> errors;
    if (c.opens && c.readFails)
        errors.push_back(kUnableToRead);
    if (!c.opens)
        errors.push_back(FetchMessages::UnableToOpen(url, c.openReason ? c.openReason : ""));
    ExpectOutcome(out, errors, records);
}

INSTANTIATE_TEST_SUITE_P(Http, MisbehavingServer, ::testing::ValuesIn(kRawCases),
                         [](const auto& caseInfo) {
                             std::string name;
                             for (const char ch : std::string(caseInfo.param.name))
                                 if (std::isalnum(static_cast<unsigned char>(ch)))
                                     name += ch;
                             return name;
                         });

TEST_F(HostileHttpTest, RedirectsThatLeadNowhere) {
    const fs::path target =
        fs::temp_directory_path() / ("tarvolk-redirect-" + std::to_string(::getpid()) + ".html");
    std::ofstream(target) << "stock\n"; // would match, if it were ever read
    LocalServer server;
    server.Http().Get("/loop", [](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("/loop");
    });
    server.Http().Get("/to-file", [&target](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("file://" + target.string());
    });
    const std::pair<const char*, const char*> cases[] = {
        {"/loop", "Maximum (10) redirects followed"},
        {"/to-file", "Protocol \"file\" not supported or disabled in libcurl"},
    };
    for (const auto& [path, reason] : cases) {
        SCOPED_TRACE(path);
        ExpectOutcome(RunOnce(server.Url(path)),
                      {FetchMessages::UnableToOpen(server.Url(path), reason)}, {});
    }
    fs::remove(target);
}

// openssl's own test server with a certificate made for this test alone.
class SelfSignedServer {
public:
    SelfSignedServer() {
        m_dir = fs::temp_directory_path() / ("tarvolk-tls-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        const std::string make =
            "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1"
            " -nodes -days 2 -subj /CN=127.0.0.1 -addext "
            "subjectAltName=IP:127.0.0.1 -keyout " +
            (m_dir / "key.pem").string() + " -out " + (m_dir / "cert.pem").string() +
            " >/dev/null 2>&1";
        if (std::system(make.c_str()) != 0)
            return;
        m_port = ClosedPort();
        m_pid = ::fork();
        if (m_pid == 0) {
            const std::string log = (m_dir / "server.log").string();
            std::FILE* out = std::freopen(log.c_str(), "w", stdout);
            if (out)
                ::dup2(::fileno(out), STDERR_FILENO);
            const std::string accept = "127.0.0.1:" + std::to_string(m_port);
            const std::string cert = (m_dir / "cert.pem").string();
            const std::string key = (m_dir / "key.pem").string();
            ::execlp("openssl", "openssl", "s_server", "-accept", accept.c_str(), "-cert",
                     cert.c_str(), "-key", key.c_str(), "-www", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        for (int i = 0; i < 100 && !Listening(); ++i)
            std::this_thread::sleep_for(50ms);
    }
    ~SelfSignedServer() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    bool Listening() const { return AcceptsConnections(m_port); }
    std::string Url() const { return "https://127.0.0.1:" + std::to_string(m_port) + "/"; }
    std::string Log() const {
        std::ifstream in(m_dir / "server.log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    fs::path m_dir;
    int m_port = 0;
    pid_t m_pid = -1;
};

TEST_F(HostileHttpTest, SelfSignedCertificateDoesNotOpen) {
    SelfSignedServer server;
    ASSERT_TRUE(server.Listening());
    ExpectOutcome(RunOnce(server.Url()),
                  {FetchMessages::UnableToOpen(server.Url(),
                                               "SSL certificate problem: self-signed certificate")},
                  {});
    // The handshake took place and the certificate was what the fetcher turned down.
    CPageFetcher fetcher(server.Url());
    EXPECT_EQ(fetcher.HasFailed(), 1);
    EXPECT_EQ(fetcher.GetErrorText(), "SSL certificate problem: self-signed certificate")
        << server.Log();
}

// One line longer than the page cap: a read failure once the cap is reached, nothing handed out,
// and no more memory than the cap takes (the release build checks the real 256 MiB cap; the
// sanitizer builds a smaller one, as their memory costs several times as much).
TEST_F(HostileHttpTest, ALineLongerThanThePageCap) {
    CPageFetcher::Limits limits = Short();
#ifdef TARVOLK_SANITIZED
    limits.maxPageBytes = std::size_t{16} << 20;
#else
    limits.maxPageBytes = CPageFetcher::kMaxPageBytes;
#endif
    // Far longer than the cap, so that the sockets' buffers cannot take the rest of it.
    const std::size_t lineBytes = 4 * limits.maxPageBytes;
    std::atomic<std::size_t> sent{0};
    RawHttpServer server([&](Peer& p) {
        if (!p.ReadRequest() || !p.Send(kHeaders + "Connection: close\r\n\r\nstock "))
            return;
        const std::string block(256 * 1024, 'x');
        while (sent < lineBytes && p.Send(block))
            sent += block.size();
        p.Send("\n");
    });
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    CPageFetcher fetcher(server.Url("/"), nullptr, limits);
    ASSERT_EQ(fetcher.HasFailed(), 0);
    LineStore lines;
    EXPECT_EQ(fetcher.ReadAllLines(lines), CPageFetcher::ReadResult::Failed);
    EXPECT_LT(sent.load(), lineBytes); // given up before the line was over
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    const long growthMiB = (after.ru_maxrss - before.ru_maxrss) / 1024;
    const long capMiB = static_cast<long>(limits.maxPageBytes >> 20);
    std::printf("page cap %ld MiB: peak memory grew by %ld MiB\n", capMiB, growthMiB);
#ifndef TARVOLK_SANITIZED
    EXPECT_LT(growthMiB, 3 * capMiB);
#endif
}

} // namespace

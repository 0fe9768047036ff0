// SPDX-License-Identifier: Apache-2.0
// The page fetcher against a local server: how bodies become lines, what counts as an open
// failure and what as a read failure, and that a stalled download can be ended at once.
#include "engine/fetch/PageFetcher.h"
#include "engine/fetch/FetchAbort.h"
#include "engine/text/LineStore.h"
#include "tests/support/LocalServer.h"
#include "tests/support/UnansweredPort.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <condition_variable>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

using Lines = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

// Binary mode keeps the bytes as stored, which a gzip fixture needs. A file that can't be opened
// gives an empty string and no error here, so a wrong name shows up only as lines missing in the
// test that uses it.
std::string ReadFixture(const std::string& name) {
    std::ifstream in(std::string(TARVOLK_TEST_DATA_DIR) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The lines that came out before reading ended, and the result that ended it. Both are kept
// because a read that fails halfway must still hand over the whole lines before the failure.
struct ReadOutcome {
    Lines lines;
    CPageFetcher::ReadResult end = CPageFetcher::ReadResult::End;
};

// The ways to read a body: all of it into a line store (an empty one, or one that holds a line
// already), or in batches of whole lines (small ones here, so that lines are longer than a
// batch); all must give the same lines and the same end.
enum class ReadWay { IntoStore, IntoStoreAfterALine, InBatches };
const ReadWay kReadWays[] = {ReadWay::IntoStore, ReadWay::IntoStoreAfterALine, ReadWay::InBatches};

ReadOutcome ReadAll(CPageFetcher& fetcher, ReadWay way = ReadWay::IntoStore) {
    ReadOutcome out;
    if (way == ReadWay::InBatches) {
        out.end = fetcher.ReadBatches(
            [&out](std::string_view batch) {
                EXPECT_FALSE(batch.empty());
                EXPECT_EQ(batch.back(), '\n');
                for (std::size_t lf; (lf = batch.find('\n')) != std::string_view::npos;) {
                    out.lines.emplace_back(batch.substr(0, lf));
                    batch.remove_prefix(lf + 1);
                }
                return true;
            },
            5);
        return out;
    }
    LineStore store;
    const bool keep = way == ReadWay::IntoStoreAfterALine;
    if (keep)
        store.AddLine("kept"); // lines already in the store stay in front
    out.end = fetcher.ReadAllLines(store);
    EXPECT_FALSE(store.HasOpenLine());
    if (keep) {
        EXPECT_EQ(store.Line(0), "kept");
    }
    for (std::size_t i = keep ? 1 : 0; i < store.LineCount(); ++i)
        out.lines.emplace_back(store.Line(i));
    return out;
}

// Body handed out in pieces of our choosing, as a chunked response.
void ServeChunks(httplib::Response& res, std::vector<std::string> pieces,
                 const std::string& type = "application/octet-stream") {
    // The pieces are captured by value because the server calls the provider after the handler has
    // returned. One call writes them all, each with its own write, and done() ends the body.
    res.set_chunked_content_provider(type, [pieces](size_t, httplib::DataSink& sink) {
        for (const std::string& piece : pieces)
            sink.write(piece.data(), piece.size());
        sink.done();
        return true;
    });
}

// Half a megabyte of numbered CR LF lines.
Lines ManyLines() {
    Lines lines;
    for (int i = 0; i < 40000; ++i)
        lines.push_back("line " + std::to_string(i));
    return lines;
}

std::string ManyLinesBody() {
    std::string body;
    for (const std::string& line : ManyLines())
        body += line + "\r\n";
    return body;
}

class PageFetcherTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_server = new LocalServer;
        s_server->AddStallingRoute("/stall", "line one\n", std::chrono::seconds(5));
        // Headers, then not a byte of the body for a few seconds.
        s_server->AddStallingRoute("/silent", "", std::chrono::seconds(5),
                                   "application/octet-stream");
        httplib::Server& http = s_server->Http();
        const auto page = [&http](const std::string& path, std::string body,
                                  std::string type = "text/html", int status = 200) {
            http.Get(path, [body, type, status](const httplib::Request&, httplib::Response& res) {
                res.status = status;
                res.set_content(body, type);
            });
        };
        page("/plain", "first line\nsecond line\n");
        page("/one-long-line", std::string(std::size_t{24} << 20, 'z') + "\n", "text/plain");
        page("/no-final-lf", "a\n\nb");
        page("/crlf", "a\r\nb\r\n\r\nc\r\n");
        page("/cr-only", "one\rtwo\rthree\r");
        page("/cr-tail", "a\n\r"); // a last line of a lone CR is an empty line
        page("/empty", "");
        page("/error-status", "<h1>Not here</h1>\nstock prices\n", "text/html", 404);
        page("/server-error", "Internal trouble\n", "text/plain", 500);
        page("/latin1", "caf\xe9 cr\xe8me\n", "text/html; charset=ISO-8859-1");
        page("/meta-1251", "<html><head><meta charset=\"windows-1251\"></head>\n"
                           "<body>\xcf\xf0\xe8\xe2\xe5\xf2</body></html>\n");
        page("/http-equiv",
             "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-15\">\n"
             "price 5\xa4\n");
        page("/header-wins", "<meta charset=\"windows-1251\">\n\xe9t\xe9\n",
             "text/html; charset=iso-8859-1");
        page("/undeclared", "\xd0\x96 and a stray \xff byte\n");
        page("/long-line", std::string(200000, 'x') + "\nshort\n");
        // Not text, which the server would spend its time compressing.
        page("/many-lines", ManyLinesBody(), "application/octet-stream");
        page("/utf8-declared", "\xc3\xa9t\xc3\xa9\n", "text/html; charset=UTF-8");
        page("/quotes", "\x84quoted\x93\x85 \x81\n", "text/html; charset=ISO-8859-1");
        page("/bom-wins", "\xef\xbb\xbf\xc3\xa9t\xc3\xa9\n", "text/html; charset=iso-8859-1");
        page("/utf16-bom", std::string("\xfe\xff\0H\0i\0\n\0\xc9", 10), "text/html");
        page("/meta-utf16", "<meta charset=\"utf-16\">\nstock\n");
        page("/unknown-label", "<meta charset=koi8-r>\n\xc4\xc1\n", "text/html; charset=TSCII");
        page("/invalid-euc-kr",
             "a\xff"
             "b\n",
             "text/html; charset=euc-kr");
        // 900 euro signs, each a byte here and three bytes of UTF-8.
        page("/grows", "ab\n" + std::string(900, '\x80') + "\n", "text/html; charset=windows-1252");

        http.Get("/redirect", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("/plain");
        });
        http.Get(R"(/hop/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            const int n = std::stoi(req.matches[1]);
            res.set_redirect(n > 0 ? "/hop/" + std::to_string(n - 1) : "/plain", 301);
        });
        http.Get("/loop", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("/loop");
        });
        http.Get("/to-ftp", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("ftp://127.0.0.1:" + std::to_string(ClosedPort()) + "/x");
        });
        http.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("file:///etc/hostname");
        });
        http.Get("/gzip", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Content-Encoding", "gzip");
            res.set_content(ReadFixture("gzip-page.html.gz"), "application/octet-stream");
        });
        http.Get("/bad-gzip", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Content-Encoding", "gzip");
            res.set_content(std::string(64, 'z'), "application/octet-stream");
        });
        http.Get("/chunks", [](const httplib::Request&, httplib::Response& res) {
            ServeChunks(res, {"Prices on the Sto", "ck Market fell\r", "\nsecond", " line"});
        });
        http.Get("/chunks-crlf", [](const httplib::Request&, httplib::Response& res) {
            ServeChunks(res, {"x\r", "\n\r", "\ny\r", "\r", "z"});
        });
        http.Get("/chunks-latin1", [](const httplib::Request&, httplib::Response& res) {
            ServeChunks(res, {"caf", "\xe9\nna", "\xefve"}, "text/plain; charset=latin1");
        });
        http.Get("/chunks-utf16", [](const httplib::Request&, httplib::Response& res) {
            // "Hi\nÉ" in UTF-16LE, split inside a code unit: the LF byte must not split it.
            ServeChunks(res, {std::string("H\0i\0\n", 5), std::string("\0\xc9\0", 3)},
                        "text/plain; charset=UTF-16LE");
        });
        http.Get("/cut-off", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(1000, "application/octet-stream",
                                     [](size_t, size_t, httplib::DataSink& sink) {
                                         const std::string part = "first line\nsecond";
                                         sink.write(part.data(), part.size());
                                         return false; // the connection ends mid-body
                                     });
        });
        http.Get("/slow-headers", [](const httplib::Request&, httplib::Response& res) {
            s_server->Stall(std::chrono::seconds(5));
            res.set_content("late\n", "text/plain");
        });
        http.Get("/echo-headers", [](const httplib::Request& req, httplib::Response& res) {
            ++s_echoHits;
            std::string body;
            for (const char* name : {"Cache-Control", "Pragma", "User-Agent"})
                body += std::string(name) + ": " + req.get_header_value(name) + "\n";
            if (req.has_header("Accept-Language"))
                body += "Accept-Language: " + req.get_header_value("Accept-Language") + "\n";
            if (req.has_header("Cookie"))
                body += "Cookie: " + req.get_header_value("Cookie") + "\n";
            res.set_content(body, "text/plain");
        });
        // Rotates the session cookie and sets one more, after a redirect that asks to wait.
        http.Get("/busy", [](const httplib::Request&, httplib::Response& res) {
            res.status = 302;
            res.set_header("Location", "/busy-page");
            res.set_header("Retry-After", "5");
        });
        http.Get("/busy-page", [](const httplib::Request&, httplib::Response& res) {
            res.status = 429;
            res.set_header("Retry-After", "Sun, 03 Jan 2027 12:00:00 GMT");
            res.set_header("Set-Cookie", "sid=rotated; Path=/");
            res.set_content("slow down\n", "text/plain");
        });
    }
    static void TearDownTestSuite() {
        delete s_server;
        s_server = nullptr;
    }

    static std::string Url(const std::string& path) { return s_server->Url(path); }

    static LocalServer* s_server;
    static std::atomic<int> s_echoHits;
};

LocalServer* PageFetcherTest::s_server = nullptr;
std::atomic<int> PageFetcherTest::s_echoHits{0};

// The charset is empty when the text was taken as it came: nothing was declared, it was declared
// as UTF-8, or a UTF-8 mark or an unusable label left it so.
struct PageCase {
    const char* path;
    Lines lines;
    const char* charset;
};

TEST_F(PageFetcherTest, BodiesBecomeLines) {
    const std::vector<PageCase> cases = {
        {"/plain", {"first line", "second line"}, ""},
        {"/no-final-lf", {"a", "", "b"}, ""},
        {"/crlf", {"a", "b", "", "c"}, ""},
        {"/cr-only", {"onetwothree"}, ""},
        {"/cr-tail", {"a", ""}, ""},
        {"/chunks-crlf", {"x", "", "yz"}, ""},
        {"/empty", {}, ""},
        {"/error-status", {"<h1>Not here</h1>", "stock prices"}, ""},
        {"/server-error", {"Internal trouble"}, ""},
        {"/redirect", {"first line", "second line"}, ""},
        {"/hop/9", {"first line", "second line"}, ""}, // ten redirects in all
        {"/gzip",
         {"<html>", "<body>", "Prices on the Stock Market fell", "</body>", "</html>"},
         ""},
        {"/chunks", {"Prices on the Stock Market fell", "second line"}, ""},
        {"/latin1", {"caf\xc3\xa9 cr\xc3\xa8me"}, "windows-1252"},
        {"/chunks-latin1", {"caf\xc3\xa9", "na\xc3\xafve"}, "windows-1252"},
        {"/chunks-utf16", {"Hi", "\xc3\x89"}, "UTF-16LE"},
        {"/meta-1251",
         {"<html><head><meta charset=\"windows-1251\"></head>",
          "<body>\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82</body></html>"},
         "windows-1251"},
        {"/http-equiv",
         {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-15\">",
          "price 5\xe2\x82\xac"},
         "ISO-8859-15"},
        {"/header-wins", {"<meta charset=\"windows-1251\">", "\xc3\xa9t\xc3\xa9"}, "windows-1252"},
        {"/undeclared", {"\xd0\x96 and a stray \xff byte"}, ""},
        {"/utf8-declared", {"\xc3\xa9t\xc3\xa9"}, ""},
        {"/long-line", {std::string(200000, 'x'), "short"}, ""},
        {"/many-lines", ManyLines(), ""}, // many blocks, lines cut between them
        // Labels as browsers read them; the bytes become U+201E U+201C U+2026 U+0081.
        {"/quotes", {"\xe2\x80\x9equoted\xe2\x80\x9c\xe2\x80\xa6 \xc2\x81"}, "windows-1252"},
        {"/bom-wins", {"\xc3\xa9t\xc3\xa9"}, ""},
        {"/utf16-bom", {"Hi", "\xc3\x89"}, "UTF-16BE"},
        {"/meta-utf16", {"<meta charset=\"utf-16\">", "stock"}, ""},
        {"/unknown-label", {"<meta charset=koi8-r>", "\xd0\xb4\xd0\xb0"}, "KOI8-R"},
        {"/invalid-euc-kr",
         {"a\xef\xbf\xbd"
          "b"},
         "EUC-KR"},
    };
    for (const ReadWay way : kReadWays) {
        for (const PageCase& c : cases) {
            SCOPED_TRACE(std::string(c.path) + " read way " + std::to_string(int(way)));
            // Each way and page gets a fetcher of its own, since reading uses up the body.
            CPageFetcher fetcher(Url(c.path));
            ASSERT_EQ(fetcher.HasFailed(), 0);
            const ReadOutcome out = ReadAll(fetcher, way);
            EXPECT_EQ(out.end, CPageFetcher::ReadResult::End);
            EXPECT_EQ(out.lines, c.lines);
            // Asked after the read, so that a charset found only inside the body, in a meta tag or
            // a byte order mark, is known by then.
            EXPECT_EQ(fetcher.GetCharset(), c.charset);
        }
    }
}

// A 404 with a body is a page like others. The open succeeds and the error text stays empty, so a
// caller who cares about the status has to ask for it.
TEST_F(PageFetcherTest, ErrorPagesAreOpenedWithTheirStatus) {
    CPageFetcher fetcher(Url("/error-status"));
    ASSERT_EQ(fetcher.HasFailed(), 0);
    EXPECT_EQ(fetcher.GetResponseCode(), 404);
    EXPECT_EQ(fetcher.GetStatusText(), "Not Found");
    EXPECT_EQ(fetcher.GetErrorText(), "");
}

TEST_F(PageFetcherTest, LocalFilesOpen) {
    // The data directory has to be an absolute path, so that the address gets its third slash.
    // There is no header for a file, which leaves the meta tag to name the charset.
    CPageFetcher fetcher(std::string("file://") + TARVOLK_TEST_DATA_DIR + "/meta-latin1.html");
    ASSERT_EQ(fetcher.HasFailed(), 0);
    const ReadOutcome out = ReadAll(fetcher);
    EXPECT_EQ(out.end, CPageFetcher::ReadResult::End);
    EXPECT_EQ(out.lines,
              (Lines{"<html><head><meta http-equiv=\"Content-Type\" "
                     "content=\"text/html; charset=iso-8859-1\"></head>",
                     "<body>", "Caf\xc3\xa9 cr\xc3\xa8me, na\xc3\xafve", "</body></html>"}));
}

// Each failure says why, in libcurl's words (the system's for a local file).
TEST_F(PageFetcherTest, OpenFailuresWithTheirReasons) {
    const std::string closed = std::to_string(ClosedPort());
    const std::string noFtp = "Protocol \"ftp\" not supported or disabled in libcurl";
    const std::string tooMany = "Maximum (10) redirects followed";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "Bad scheme"},
        // no scheme: never guessed
        {"127.0.0.1:" + std::to_string(s_server->Port()) + "/plain", "Unsupported URL scheme"},
        {"http://127.0.0.1:" + closed + "/", "Connection refused"},
        {"file:///nonexistent-tarvolk-dir/missing.html", "No such file or directory"},
        {"ftp://127.0.0.1:" + closed + "/file.txt", noFtp}, // not an accepted scheme
        {"gopher://127.0.0.1:" + closed + "/",
         "Protocol \"gopher\" not supported or disabled in libcurl"},
        {Url("/loop"), tooMany},   // more than ten redirects
        {Url("/hop/10"), tooMany}, // eleven redirects
        {Url("/to-ftp"), noFtp},   // redirects stay on the web
        {Url("/to-file"), "Protocol \"file\" not supported or disabled in libcurl"},
    };
    for (const auto& [address, reason] : cases) {
        SCOPED_TRACE(address);
        CPageFetcher fetcher(address);
        EXPECT_EQ(fetcher.HasFailed(), 1);
        EXPECT_EQ(fetcher.GetErrorText(), reason);
        LineStore lines;
        EXPECT_EQ(fetcher.ReadAllLines(lines), CPageFetcher::ReadResult::Failed);
    }
    CPageFetcher opened(Url("/plain"));
    EXPECT_EQ(opened.GetErrorText(), "");
}

// Only a regular file is a local page. Nothing else may block the open: a FIFO without a
// writer would wait for one, so a writer comes after a few seconds should the fetcher wait.
TEST_F(PageFetcherTest, LocalAddressesThatAreNoRegularFileFailAtOnce) {
    namespace fs = std::filesystem;
    // The process id in the name keeps test runs side by side apart. mkfifo fails if its path
    // exists already, so two runs could not share a directory.
    const fs::path dir =
        fs::temp_directory_path() / ("tarvolk-local-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path fifo = dir / "fifo";
    const fs::path socketPath = dir / "socket";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", socketPath.c_str());
    // Binding is enough to create the socket file. Nobody needs to listen on it, as the fetcher
    // only tries to open the path.
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    // From here to the join the test uses only EXPECT checks. An ASSERT would return early and
    // destroy a running thread object, which ends the whole program.
    std::thread writer([&] {
        std::unique_lock lock(mutex);
        // The condition is checked under the lock, so it doesn't matter whether `done` is set
        // before or after this wait begins.
        if (!cv.wait_for(lock, std::chrono::seconds(3), [&] { return done; }))
            ::close(::open(fifo.c_str(), O_WRONLY)); // frees a fetcher stuck in its open
    });
    const std::pair<fs::path, const char*> cases[] = {
        {fifo, "Not a regular file"},
        {socketPath, "No such device or address"}, // what opening a socket gives
        {fs::path(TARVOLK_TEST_DATA_DIR), "Is a directory"},
        {fs::path("/dev/null"), "Not a regular file"},
    };
    for (const auto& [path, reason] : cases) {
        SCOPED_TRACE(path.string());
        const auto start = Clock::now();
        CPageFetcher fetcher("file://" + path.string());
        EXPECT_EQ(fetcher.HasFailed(), 1);
        EXPECT_EQ(fetcher.GetErrorText(), reason);
        // Two seconds is less than the three after which the writer steps in. A fetcher that hung
        // on the FIFO and was freed by the writer is therefore still caught, although it may
        // report the right reason.
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
    }
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    cv.notify_all();
    writer.join();
    ::close(listener);
    fs::remove_all(dir);
}

TEST_F(PageFetcherTest, ReadFailuresKeepTheLinesBefore) {
    struct Case {
        const char* path;
        CPageFetcher::Limits limits;
        Lines lines;
    };
    CPageFetcher::Limits small;
    small.maxPageBytes = 15; // "first line\n" and four bytes of the next
    CPageFetcher::Limits exact;
    exact.maxPageBytes = 23; // the whole body of /plain fits exactly
    CPageFetcher::Limits impatient;
    impatient.lowSpeedTimeSeconds = 1;
    CPageFetcher::Limits grows;
    grows.maxPageBytes = 1000; // the 904 bytes of /grows arrive, their 2704 bytes of text don't fit
    const std::vector<Case> cases = {
        {"/cut-off", {}, {"first line"}}, {"/bad-gzip", {}, {}}, {"/plain", small, {"first line"}},
        {"/silent", impatient, {}}, // abandoned by the low-speed limit
        {"/grows", grows, {"ab"}},
    };
    for (const ReadWay way : {ReadWay::IntoStore, ReadWay::InBatches}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.path) + " read way " + std::to_string(int(way)));
            CPageFetcher fetcher(Url(c.path), nullptr, c.limits);
            ASSERT_EQ(fetcher.HasFailed(), 0);
            const ReadOutcome out = ReadAll(fetcher, way);
            EXPECT_EQ(out.end, CPageFetcher::ReadResult::Failed);
            EXPECT_EQ(out.lines, c.lines);
        }
    }
    CPageFetcher fits(Url("/plain"), nullptr, exact);
    EXPECT_EQ(ReadAll(fits).end, CPageFetcher::ReadResult::End);
}

TEST_F(PageFetcherTest, EveryAttemptIsAFreshUncachedRequest) {
    const int before = s_echoHits.load();
    for (int attempt = 0; attempt < 2; ++attempt) {
        CPageFetcher fetcher(Url("/echo-headers"));
        ASSERT_EQ(fetcher.HasFailed(), 0);
        EXPECT_EQ(ReadAll(fetcher).lines,
                  (Lines{"Cache-Control: no-cache", "Pragma: no-cache",
                         "User-Agent: " + CPageFetcher::DefaultUserAgent()}));
    }
    EXPECT_EQ(s_echoHits.load() - before, 2);
}

TEST_F(PageFetcherTest, AbortEndsAStalledReadAtOnce) {
    FetchAbort abort;
    CPageFetcher fetcher(Url("/stall"), &abort);
    ASSERT_EQ(fetcher.HasFailed(), 0);
    std::thread aborter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        abort.Abort();
    });
    const auto start = Clock::now();
    LineStore store;
    EXPECT_EQ(fetcher.ReadAllLines(store), CPageFetcher::ReadResult::Failed);
    // The stall would last until the server goes away; the low-speed limit is a minute.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    aborter.join();
    ASSERT_EQ(store.LineCount(), 1u); // what came before the stall stays
    EXPECT_EQ(store.Line(0), "line one");

    // Until it is reset, an aborted run opens nothing.
    CPageFetcher after(Url("/plain"), &abort);
    EXPECT_EQ(after.HasFailed(), 1);
    abort.Reset();
    CPageFetcher again(Url("/plain"), &abort);
    EXPECT_EQ(again.HasFailed(), 0);
}

TEST_F(PageFetcherTest, AConnectionThatNeverCompletesIsGivenUpAtTheConnectLimit) {
    UnansweredPort port;
    if (!port.Hangs())
        GTEST_SKIP() << "this kernel answers a connection to a full queue";
    CPageFetcher::Limits limits;
    limits.connectTimeoutSeconds = 1;
    const auto start = Clock::now();
    CPageFetcher fetcher(port.Url(), nullptr, limits);
    const auto took = Clock::now() - start;
    EXPECT_EQ(fetcher.HasFailed(), 1);
    EXPECT_NE(fetcher.GetErrorText().find("Timeout was reached"), std::string::npos)
        << fetcher.GetErrorText();
    EXPECT_GE(took, std::chrono::milliseconds(900));
    EXPECT_LT(took, std::chrono::seconds(10));
}

TEST_F(PageFetcherTest, AbortEndsAnOpenThatWaitsForHeaders) {
    FetchAbort abort;
    // The thread has to start before the fetcher is created, because the constructor itself does
    // the waiting. A fetcher that sat out the five seconds would get a normal answer and report no
    // failure.
    std::thread aborter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        abort.Abort();
    });
    const auto start = Clock::now();
    CPageFetcher fetcher(Url("/slow-headers"), &abort);
    EXPECT_EQ(fetcher.HasFailed(), 1);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    aborter.join();
}

} // namespace

// The request's own headers replace the program's of the same name; its cookies go to libcurl's
// engine, which also keeps what the server sets.
TEST_F(PageFetcherTest, RequestCarriesTheSiteHeadersAndCookies) {
    CPageFetcher::Request request;
    request.headers = {"Accept-Language: de", "User-Agent: probe/1", "Pragma: x"};
    request.cookies = {"127.0.0.1\tFALSE\t/\tFALSE\t0\tsid\tS3CRET"};
    CPageFetcher fetcher(Url("/echo-headers"), nullptr, {}, request);
    ASSERT_EQ(fetcher.HasFailed(), 0);
    EXPECT_EQ(ReadAll(fetcher).lines,
              (Lines{"Cache-Control: no-cache", "Pragma: x", "User-Agent: probe/1",
                     "Accept-Language: de", "Cookie: sid=S3CRET"}));
    EXPECT_FALSE(fetcher.WasRedirected());

    CPageFetcher busy(Url("/busy"), nullptr, {}, request);
    ASSERT_EQ(busy.HasFailed(), 0);
    EXPECT_EQ(busy.GetResponseCode(), 429);
    EXPECT_EQ(busy.GetRetryAfter(), "Sun, 03 Jan 2027 12:00:00 GMT"); // the final answer's
    EXPECT_TRUE(busy.WasRedirected());
    EXPECT_EQ(busy.GetEffectiveUrl(), Url("/busy-page"));
    ReadAll(busy);
    EXPECT_EQ(busy.GetCookies(), (Lines{"127.0.0.1\tFALSE\t/\tFALSE\t0\tsid\trotated"}));

    // Without cookies in the request, the engine is off: nothing is kept.
    CPageFetcher plain(Url("/busy"));
    ReadAll(plain);
    EXPECT_TRUE(plain.GetCookies().empty());
}

namespace {

// A page of one line of several MiB reaches the search in windows as it arrives, each
// beginning with the end of the one before, so that a word across a cut is whole in one; and
// the text mode's reader gets the same bytes cut anywhere, each once.
TEST(PageFetcherLongLines, ALongLineArrivesInOverlappingWindows) {
    const std::size_t window = CPageFetcher::kLongLineBytes;
    std::string line = "alpha ";
    while (line.size() < window - 3)
        line += "filler ";
    line.resize(window - 3);
    line += "crossing ";
    while (line.size() < 3 * window)
        line += "filler ";
    line += "omega";
    std::vector<std::string> chunks;
    for (std::size_t at = 0; at < line.size(); at += 100000)
        chunks.push_back(line.substr(at, 100000));
    chunks.push_back("\nlast line\n");

    auto fetcher = CPageFetcher::ForChunks(chunks, "text/plain", CPageFetcher::Limits{});
    std::vector<std::string> lines;
    std::size_t largest = 0;
    ASSERT_EQ(fetcher->ReadBatches([&](std::string_view batch) {
        largest = std::max(largest, batch.size());
        for (std::size_t lf; (lf = batch.find('\n')) != std::string_view::npos;
             batch.remove_prefix(lf + 1))
            lines.emplace_back(batch.substr(0, lf));
        return true;
    }),
              CPageFetcher::ReadResult::End);
    EXPECT_LE(largest, CPageFetcher::kBatchBytes + window);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines.front().substr(0, 6), "alpha ");
    EXPECT_EQ(lines[lines.size() - 2].substr(lines[lines.size() - 2].size() - 5), "omega");
    EXPECT_EQ(lines.back(), "last line");
    int crossing = 0;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        EXPECT_LE(lines[i].size(), window);
        if (i > 0) { // each window begins with the end of the one before (between words)
            const std::string& before = lines[i - 1];
            const std::size_t tail = std::min(before.size(), CPageFetcher::kLongLineOverlap + 512);
            EXPECT_NE(before.substr(before.size() - tail).find(lines[i].substr(0, 100)),
                      std::string::npos);
        }
        crossing += lines[i].find("crossing") != std::string::npos;
    }
    EXPECT_GE(crossing, 1);

    auto text = CPageFetcher::ForChunks(chunks, "text/html", CPageFetcher::Limits{});
    std::string read;
    largest = 0;
    ASSERT_EQ(text->ReadText([&](std::string_view piece) {
        largest = std::max(largest, piece.size());
        read.append(piece);
        return true;
    }),
              CPageFetcher::ReadResult::End);
    EXPECT_LE(largest, CPageFetcher::kBatchBytes + 100000);
    EXPECT_EQ(read, line + "\nlast line\n");
}

} // namespace

// While the fetcher waits for the headers, a fast server can send much of a page of one line:
// what is held back counts its open line too, so no batch grows with the page.
TEST_F(PageFetcherTest, AOneLinePageIsNeverHeldWhole) {
    CPageFetcher fetcher(Url("/one-long-line"));
    ASSERT_EQ(fetcher.HasFailed(), 0);
    std::size_t largest = 0;
    std::size_t bytes = 0;
    ASSERT_EQ(fetcher.ReadBatches([&](std::string_view batch) {
        largest = std::max(largest, batch.size());
        bytes += batch.size();
        return true;
    }),
              CPageFetcher::ReadResult::End);
    EXPECT_GT(bytes, std::size_t{24} << 20);
    EXPECT_LT(largest, CPageFetcher::kBatchBytes + 3 * CPageFetcher::kLongLineBytes);
}

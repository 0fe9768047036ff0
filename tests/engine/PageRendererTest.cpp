// SPDX-License-Identifier: Apache-2.0
// The page renderer (the helper of the rendered match mode) on pages of the test's own: what a
// page may reach, how its text is read, and how long a page that never settles may take.
#include "engine/run/PageRenderer.h"

#include "engine/text/LineStore.h"
#include "tests/support/LocalServer.h"
#include "tests/support/LoopbackListener.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Counts the connections made to a port on 127.0.0.1, answering each with a small page.
class ConnectionCounter {
public:
    ConnectionCounter() {
        m_thread = std::thread([this] {
            for (int fd; (fd = m_listener.Accept()) >= 0;) {
                ++m_count;
                char request[512];
                [[maybe_unused]] const ssize_t got = ::read(fd, request, sizeof request);
                static constexpr char kAnswer[] = "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok";
                [[maybe_unused]] const ssize_t put = ::write(fd, kAnswer, sizeof kAnswer - 1);
                ::close(fd);
            }
        });
    }
    ~ConnectionCounter() {
        m_listener.Close();
        m_thread.join();
    }
    int Port() const { return m_listener.Port(); }
    int Count() const { return m_count; }

private:
    LoopbackListener m_listener;
    std::atomic<int> m_count{0};
    std::thread m_thread;
};

// A folder of its own for the test's local pages.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = std::filesystem::temp_directory_path() / "tarvolk-render-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        m_path = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    std::string Write(const std::string& name, const std::string& content) const {
        const std::string path = m_path + "/" + name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

private:
    std::string m_path;
};

// Every way a page could read a file and send it out: fetch, XHR and a frame for the file; then
// fetch, an image, a web socket, a beacon and, when `leaves`, a form and a navigation to `sink`.
// What it could read it writes into the page, so that it would be in the page's text.
std::string ProbePage(const std::string& secretUrl, const std::string& sink,
                      const std::string& socketSink, bool leaves) {
    const std::string leave = "setTimeout(() => document.getElementById('form').submit(), 200);\n"
                              "setTimeout(() => { location.href = '" +
                              sink + "nav'; }, 300);\n";
    return "<!DOCTYPE html><html><body><p>probe page</p><pre id=\"out\"></pre>\n"
           "<iframe id=\"f\" src=\"" +
           secretUrl +
           "\"></iframe>\n"
           "<form id=\"form\" action=\"" +
           sink +
           "form\" method=\"POST\">"
           "<input name=\"x\" value=\"y\"></form>\n"
           "<script>\n"
           "const log = (s) => { document.getElementById('out').textContent += s + '\\n'; };\n"
           "fetch('" +
           secretUrl +
           "').then(r => r.text()).then(t => log('fetch read ' + t),"
           " () => log('fetch failed'));\n"
           "try { const x = new XMLHttpRequest(); x.open('GET', '" +
           secretUrl +
           "', false);"
           " x.send(); log('xhr read ' + x.responseText); } catch (e) { log('xhr failed'); }\n"
           "setTimeout(() => { try { log('frame read ' +"
           " document.getElementById('f').contentDocument.body.textContent); }"
           " catch (e) { log('frame failed'); } }, 150);\n"
           "fetch('" +
           sink +
           "fetch').catch(() => {});\n"
           "const img = new Image(); img.src = '" +
           sink +
           "img'; document.body.appendChild(img);\n"
           "try { new WebSocket('" +
           socketSink +
           "'); } catch (e) {}\n"
           "navigator.sendBeacon('" +
           sink + "beacon', 'x');\n" + (leaves ? leave : std::string()) +
           "</script></body></html>\n";
}

class PageRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::string(TARVOLK_TEST_RENDER_HELPER).empty())
            GTEST_SKIP() << "this build has no page renderer";
        // The browser's sandbox does not work for root; the program never switches it off.
        if (::geteuid() == 0)
            ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
        m_limits.loadTimeout = 5s;
        m_limits.settle = 2s;
        m_limits.grace = 5s;
    }

    // The page's text lines, or the reason it was not rendered as the one line.
    std::vector<std::string> Render(const std::string& address) {
        LineStore lines;
        PageRenderer renderer(TARVOLK_TEST_RENDER_HELPER, m_limits);
        const PageRenderer::Outcome outcome = renderer.Render(address, lines, nullptr);
        if (outcome.result != PageRenderer::Result::Rendered)
            return {"not rendered: " + outcome.reason};
        std::vector<std::string> text;
        for (std::size_t i = 0; i < lines.LineCount(); ++i)
            text.emplace_back(lines.Line(i));
        return text;
    }

    static bool Contains(const std::vector<std::string>& lines, const std::string& part) {
        for (const std::string& line : lines) {
            if (line.find(part) != std::string::npos)
                return true;
        }
        return false;
    }

    PageRenderer::Limits m_limits;
    TempFolder m_folder;
};

// A local page reads nothing but itself and reaches no network, by any way there is; its text
// is still read.
TEST_F(PageRendererTest, ALocalPageReadsNoOtherFileAndReachesNoNetwork) {
    const std::string secret = m_folder.Write("secret.txt", "the secret word is quince\n");
    ConnectionCounter sink;
    const std::string sinkUrl = "http://127.0.0.1:" + std::to_string(sink.Port()) + "/";
    const std::string socketUrl = "ws://127.0.0.1:" + std::to_string(sink.Port()) + "/";
    const std::string page =
        m_folder.Write("probe.html", ProbePage("file://" + secret, sinkUrl, socketUrl, true));

    const std::vector<std::string> text = Render("file://" + page);
    EXPECT_TRUE(Contains(text, "probe page")) << text.front();
    EXPECT_TRUE(Contains(text, "xhr failed")) << text.front();
    EXPECT_FALSE(Contains(text, "quince"));
    std::this_thread::sleep_for(200ms); // a connection on its way in would be counted by now
    EXPECT_EQ(sink.Count(), 0);
}

// A web page reads no local file and opens no web socket to a host it was not loaded from; a
// web socket home is let through (which shows the sink would have seen one).
TEST_F(PageRendererTest, AWebPageReadsNoFileAndOpensSocketsOnlyHome) {
    const std::string secret = m_folder.Write("secret.txt", "the secret word is quince\n");
    ConnectionCounter home;
    ConnectionCounter elsewhere;
    const std::string probe =
        ProbePage("file://" + secret, "http://127.0.0.1:" + std::to_string(home.Port()) + "/",
                  "ws://localhost:" + std::to_string(elsewhere.Port()) + "/", false) +
        "<script>new WebSocket('ws://127.0.0.1:" + std::to_string(home.Port()) + "/');</script>";
    LocalServer server([&](httplib::Server& http) {
        http.Get("/probe", [&](const httplib::Request&, httplib::Response& res) {
            res.set_content(probe, "text/html");
        });
    });

    const std::vector<std::string> text = Render(server.Url("/probe"));
    EXPECT_TRUE(Contains(text, "probe page")) << text.front();
    EXPECT_FALSE(Contains(text, "quince"));
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(elsewhere.Count(), 0);
    EXPECT_GT(home.Count(), 0);
}

// Read as a reader sees it: without a declared charset as UTF-8, laid out at a desktop's width,
// a navigation to another program's scheme or to a file refused with the page kept as it is,
// and text that comes after the load waited for.
TEST_F(PageRendererTest, PagesAreReadAsAReaderSeesThem) {
    const struct {
        const char* path;
        std::string body;
        std::vector<std::string> lines;
    } cases[] = {
        {"/utf8", "<p>B\xc3\xb6rse steigt</p>", {"B\xc3\xb6rse steigt"}},
        {"/wide",
         "<style>.menu { display: none } @media (min-width: 1200px) { .menu { display: block } }"
         "</style><p class=\"menu\">wide menu</p>",
         {"wide menu"}},
        {"/mailto",
         "<p>kept after mailto</p><script>setTimeout(() => { location.href = "
         "'mailto:a@example.org'; }, 50);</script>",
         {"kept after mailto"}},
        {"/custom",
         "<p>kept after a click</p><a id=\"a\" href=\"tarvolk-test-scheme://run\">run</a>"
         "<script>setTimeout(() => document.getElementById('a').click(), 50);</script>",
         {"kept after a click", "run"}},
        {"/file",
         "<p>kept after file</p><script>setTimeout(() => { location.href = "
         "'file:///etc/hostname'; }, 50);</script>",
         {"kept after file"}},
        // Text that comes after the load, from a request that takes a while: the page is not
        // quiet while it waits.
        {"/late-fetch",
         "<p id=\"x\"></p><script>fetch('/slow').then(r => r.text()).then(t => {"
         " document.getElementById('x').textContent = t; });</script>",
         {"slow news"}},
        {"/late-xhr",
         "<p id=\"x\"></p><script>const x = new XMLHttpRequest(); x.open('GET', '/slow');"
         " x.onload = () => { document.getElementById('x').textContent = x.responseText; };"
         " x.send();</script>",
         {"slow news"}},
        {"/late-script",
         "<p id=\"x\"></p><script>const s = document.createElement('script');"
         " s.src = '/slow.js'; document.body.appendChild(s);</script>",
         {"slow script news"}},
        {"/late-timer",
         "<p id=\"x\"></p><script>setTimeout(() => setTimeout(() => {"
         " document.getElementById('x').textContent = 'timed news'; }, 200), 200);</script>",
         {"timed news"}},
    };
    LocalServer server([&](httplib::Server& http) {
        http.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(400ms);
            res.set_content("slow news", "text/plain");
        });
        http.Get("/slow.js", [](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(400ms);
            res.set_content("document.getElementById('x').textContent = 'slow script news';",
                            "text/javascript");
        });
        for (const auto& c : cases) {
            const std::string page = "<!DOCTYPE html><html><body>" + c.body + "</body></html>";
            http.Get(c.path, [page](const httplib::Request&, httplib::Response& res) {
                res.set_content(page, "text/html"); // no charset
            });
        }
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::vector<std::string> text = Render(server.Url(c.path));
        EXPECT_EQ(text, c.lines);
    }
}

// A page that never stops changing is taken at the end of the settle time, not of the load
// time.
TEST_F(PageRendererTest, APageThatNeverSettlesCostsTheSettleTime) {
    LocalServer server([](httplib::Server& http) {
        http.Get("/ticking", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<p>ticking</p><p id=\"t\"></p><script>let n = 0; setInterval(() => {"
                            " document.getElementById('t').textContent = n++; }, 20);</script>",
                            "text/html");
        });
    });
    m_limits.loadTimeout = 30s;
    m_limits.settle = 1s;
    const auto start = Clock::now();
    const std::vector<std::string> text = Render(server.Url("/ticking"));
    EXPECT_TRUE(Contains(text, "ticking")) << text.front();
    EXPECT_LT(Clock::now() - start, 15s);
}

// A text past the cap is no text, and as root the browser starts only when whoever started the
// program has switched its sandbox off; either way the next page is read as usual.
TEST_F(PageRendererTest, TheTextCapAndTheRootRuleHold) {
    LocalServer server([](httplib::Server& http) {
        http.Get("/long", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<p>" + std::string(5000, 'x') + "</p>", "text/html");
        });
        http.Get("/short", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<p>short</p>", "text/html");
        });
    });
    m_limits.maxTextBytes = 1000;
    PageRenderer renderer(TARVOLK_TEST_RENDER_HELPER, m_limits);
    LineStore lines;
    const PageRenderer::Outcome outcome = renderer.Render(server.Url("/long"), lines, nullptr);
    EXPECT_EQ(outcome.result, PageRenderer::Result::Failed);
    EXPECT_EQ(outcome.reason, "its text is longer than 1000 bytes");
    EXPECT_EQ(lines.LineCount(), 0u);
    ASSERT_EQ(renderer.Render(server.Url("/short"), lines, nullptr).result,
              PageRenderer::Result::Rendered);

    if (::geteuid() != 0)
        return;
    const std::string flags =
        ::getenv("QTWEBENGINE_CHROMIUM_FLAGS") ? ::getenv("QTWEBENGINE_CHROMIUM_FLAGS") : "";
    ::unsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    ::unsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    PageRenderer asRoot(TARVOLK_TEST_RENDER_HELPER, m_limits);
    for (int page = 0; page < 2; ++page) {
        const PageRenderer::Outcome refused = asRoot.Render(server.Url("/short"), lines, nullptr);
        EXPECT_EQ(refused.result, PageRenderer::Result::Failed);
        EXPECT_EQ(refused.reason, "the browser's sandbox does not work for root; rendering as "
                                  "root needs QTWEBENGINE_DISABLE_SANDBOX=1 in the program's "
                                  "environment");
    }
    ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    if (!flags.empty())
        ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.c_str(), 1);
}

// The page renderer's helpers that are children of this process.
std::vector<pid_t> Helpers() {
    std::vector<pid_t> helpers;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;
        const std::size_t close = line.rfind(')');
        const std::size_t open = line.find('(');
        if (open == std::string::npos || close == std::string::npos)
            continue;
        long parent = 0;
        char state = 0;
        std::istringstream rest(line.substr(close + 1));
        rest >> state >> parent;
        if (line.substr(open + 1, close - open - 1) == "tarvolk-render" && parent == ::getpid())
            helpers.push_back(static_cast<pid_t>(std::stol(line.substr(0, open))));
    }
    return helpers;
}

// One helper renders page after page, a fresh one after the pages a helper may serve or above
// its memory bound, and none is left once the renderer goes.
TEST_F(PageRendererTest, OneHelperRendersPageAfterPage) {
    LocalServer server([](httplib::Server& http) {
        http.Get("/page", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content("<p>page " + req.get_param_value("n") + "</p>", "text/html");
        });
    });
    m_limits.pagesPerHelper = 3;
    std::vector<pid_t> seen;
    {
        PageRenderer renderer(TARVOLK_TEST_RENDER_HELPER, m_limits);
        for (int n = 1; n <= 4; ++n) {
            LineStore lines;
            const auto outcome =
                renderer.Render(server.Url("/page?n=" + std::to_string(n)), lines, nullptr);
            ASSERT_EQ(outcome.result, PageRenderer::Result::Rendered) << outcome.reason;
            ASSERT_EQ(lines.LineCount(), 1u);
            EXPECT_EQ(lines.Line(0), "page " + std::to_string(n));
            const std::vector<pid_t> helpers = Helpers();
            ASSERT_EQ(helpers.size(), 1u);
            seen.push_back(helpers[0]);
        }
    }
    EXPECT_EQ(seen[1], seen[0]);
    EXPECT_EQ(seen[2], seen[0]);
    EXPECT_NE(seen[3], seen[0]);
    EXPECT_EQ(Helpers(), std::vector<pid_t>{});

    // A helper above the memory bound after a page makes room for a fresh one.
    m_limits.pagesPerHelper = 200;
    m_limits.restartAboveBytes = 1;
    PageRenderer renderer(TARVOLK_TEST_RENDER_HELPER, m_limits);
    std::vector<pid_t> fresh;
    for (int n = 1; n <= 2; ++n) {
        LineStore lines;
        ASSERT_EQ(renderer.Render(server.Url("/page?n=1"), lines, nullptr).result,
                  PageRenderer::Result::Rendered);
        const std::vector<pid_t> helpers = Helpers();
        ASSERT_EQ(helpers.size(), 1u);
        fresh.push_back(helpers[0]);
    }
    EXPECT_NE(fresh[1], fresh[0]);
}

// A helper that crashes or hangs costs the page it was rendering; the next page gets a new one.
TEST_F(PageRendererTest, AHelperThatCrashesOrHangsCostsOnePage) {
    LocalServer server([](httplib::Server& http) {
        http.Get("/quick", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<p>quick page</p>", "text/html");
        });
        http.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(1500ms);
            res.set_content("<p>slow page</p>", "text/html");
        });
    });
    // The helper is warm for the slow page: no start to wait for.
    m_limits.loadTimeout = 2s;
    m_limits.settle = 1s;
    m_limits.grace = 1s;
    const struct {
        int signal;
        std::string reason;
    } cases[] = {
        {SIGKILL, "the page renderer ended without an answer"},
        {SIGSTOP, "the page renderer did not answer within 4 seconds"},
    };
    PageRenderer renderer(TARVOLK_TEST_RENDER_HELPER, m_limits);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signal);
        LineStore lines;
        ASSERT_EQ(renderer.Render(server.Url("/quick"), lines, nullptr).result,
                  PageRenderer::Result::Rendered);
        const std::vector<pid_t> helpers = Helpers();
        ASSERT_EQ(helpers.size(), 1u);
        std::thread fault([&] {
            std::this_thread::sleep_for(300ms); // the slow page is loading by now
            ::kill(helpers[0], c.signal);
        });
        const auto outcome = renderer.Render(server.Url("/slow"), lines, nullptr);
        fault.join();
        EXPECT_EQ(outcome.result, PageRenderer::Result::Failed);
        EXPECT_EQ(outcome.reason, c.reason);
        EXPECT_EQ(Helpers(), std::vector<pid_t>{});
        LineStore next;
        ASSERT_EQ(renderer.Render(server.Url("/quick"), next, nullptr).result,
                  PageRenderer::Result::Rendered);
        EXPECT_EQ(next.Line(0), "quick page");
    }
}

std::string HeaderOr(const httplib::Request& req, const char* name, const char* none) {
    return req.has_header(name) ? req.get_header_value(name) : none;
}

// The site's headers go with the page's requests to its own host only, never to another host it
// loads from; one that would carry a secret is not sent even when asked for.
TEST_F(PageRendererTest, TheSitesHeadersGoToItsOwnHostOnly) {
    LocalServer other([](httplib::Server& http) {
        http.Get("/data", [](const httplib::Request& req, httplib::Response& res) {
            res.set_header("Access-Control-Allow-Origin", "*");
            res.set_content("other " + HeaderOr(req, "X-Probe", "without"), "text/plain");
        });
    });
    // The other host is the same server by another name.
    const std::string elsewhere = "http://localhost:" + std::to_string(other.Port()) + "/data";
    LocalServer site([&](httplib::Server& http) {
        http.Get("/page", [&](const httplib::Request& req, httplib::Response& res) {
            res.set_content("<p>own " + HeaderOr(req, "X-Probe", "without") + " cookie " +
                                HeaderOr(req, "Cookie", "none") +
                                "</p><p id=\"o\"></p><script>fetch('" + elsewhere +
                                "').then(r => r.text()).then(t => { o.textContent = t; });"
                                "</script>",
                            "text/html");
        });
    });
    LineStore lines;
    PageRenderer renderer(TARVOLK_TEST_RENDER_HELPER, m_limits);
    const auto outcome = renderer.Render(site.Url("/page"), lines, nullptr, false,
                                         {"X-Probe: seven", "Cookie: planted=1"});
    ASSERT_EQ(outcome.result, PageRenderer::Result::Rendered) << outcome.reason;
    std::vector<std::string> text;
    for (std::size_t i = 0; i < lines.LineCount(); ++i)
        text.emplace_back(lines.Line(i));
    EXPECT_EQ(text, (std::vector<std::string>{"own seven cookie none", "other without"}));
}

} // namespace

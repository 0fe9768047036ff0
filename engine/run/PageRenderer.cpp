// SPDX-License-Identifier: Apache-2.0
#include "engine/run/PageRenderer.h"

#include "core/RenderProtocol.h"
#include "engine/fetch/FetchAbort.h"
#include "engine/text/HtmlText.h"
#include "engine/text/LineStore.h"

#include <curl/curl.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// How often the wait for the helper looks at the abort.
constexpr int kSliceMs = 100;
// Room for the header line before the text, and for each line before it (an address, a
// cookie) ...
constexpr std::size_t kHeaderBytes = 4096;
// ... and for all of those together.
constexpr std::size_t kLeadBytes = std::size_t{1} << 20;

struct UrlFree {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlTextFree {
    void operator()(char* text) const { curl_free(text); }
};

using Outcome = PageRenderer::Outcome;
using Result = PageRenderer::Result;

Outcome OpenFailed(std::string reason) {
    return {Result::OpenFailed, 0, std::move(reason), {}, {}};
}
Outcome Failed(std::string reason) {
    return {Result::Failed, 0, std::move(reason), {}, {}};
}
Outcome Stopped() {
    return {Result::Stopped, 0, {}, {}, {}};
}

// The rules of a download: http, https, or a local regular file; empty when the address may be
// rendered, else why not.
std::string RefusalOf(const std::string& address) {
    // One address a line to the helper.
    if (address.find_first_of("\r\n") != std::string::npos)
        return curl_url_strerror(CURLUE_MALFORMED_INPUT);
    const std::unique_ptr<CURLU, UrlFree> url(curl_url());
    if (!url)
        return curl_easy_strerror(CURLE_OUT_OF_MEMORY);
    if (const CURLUcode rc = curl_url_set(url.get(), CURLUPART_URL, address.c_str(), 0);
        rc != CURLUE_OK)
        return curl_url_strerror(rc);
    char* rawScheme = nullptr;
    if (curl_url_get(url.get(), CURLUPART_SCHEME, &rawScheme, 0) != CURLUE_OK)
        return curl_url_strerror(CURLUE_NO_SCHEME);
    const std::unique_ptr<char, CurlTextFree> scheme(rawScheme);
    const std::string_view name(scheme.get());
    if (name == "http" || name == "https")
        return {};
    if (name != "file")
        return "Protocol \"" + std::string(name) + "\" not supported";
    char* rawPath = nullptr;
    if (const CURLUcode rc = curl_url_get(url.get(), CURLUPART_PATH, &rawPath, CURLU_URLDECODE);
        rc != CURLUE_OK)
        return curl_url_strerror(rc);
    const std::unique_ptr<char, CurlTextFree> path(rawPath);
    // As for a download: a FIFO or a device would never end, a directory has no text.
    struct stat info {};
    if (::stat(path.get(), &info) != 0)
        return std::generic_category().message(errno);
    if (S_ISDIR(info.st_mode))
        return std::generic_category().message(EISDIR);
    if (!S_ISREG(info.st_mode))
        return "Not a regular file";
    return {};
}

// The header word and its detail.
struct Header {
    std::string_view kind;
    std::string_view detail;
};

Header Split(std::string_view line) {
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos)
        return {line, {}};
    return {line.substr(0, space), line.substr(space + 1)};
}

// A decimal number of up to 18 digits, or nothing.
std::optional<long long> NumberOf(std::string_view text) {
    if (text.empty() || text.size() > 18)
        return std::nullopt;
    long long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// What the helper holds in memory (its resident set), or 0 when that cannot be read.
std::size_t ResidentBytes(pid_t pid) {
    std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
    std::size_t total = 0;
    std::size_t resident = 0;
    if (!(statm >> total >> resident))
        return 0;
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

} // namespace

// The helper's process group, with one socket for its standard input and output: killed
// whole, and the helper reaped, when this goes.
class PageRenderer::Helper {
public:
    Helper() = default;
    ~Helper() { End(); }
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;

    // Starts the helper; empty when it runs, else why not.
    std::string Start(const std::string& helper, const std::vector<std::string>& args) {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
            return std::generic_category().message(errno);
        m_socket = fds[0];
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(helper.c_str()));
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawnattr_t attr;
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attr);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        // The browser's messages are not the program's.
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        // A group of its own, so that the browser's processes go with it; the signals as new.
        sigset_t none;
        sigset_t defaults;
        sigemptyset(&none);
        sigemptyset(&defaults);
        for (const int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD})
            sigaddset(&defaults, sig);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                            POSIX_SPAWN_SETSIGDEF);
        posix_spawnattr_setpgroup(&attr, 0);
        posix_spawnattr_setsigmask(&attr, &none);
        posix_spawnattr_setsigdefault(&attr, &defaults);
        const int rc = ::posix_spawn(&m_pid, helper.c_str(), &actions, &attr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
        ::close(fds[1]);
        if (rc != 0) {
            m_pid = -1;
            return std::generic_category().message(rc);
        }
        return {};
    }

    pid_t Pid() const { return m_pid; }

    // Hands the helper one request; false when it is gone (its answer may still be there).
    bool Ask(const std::string& request) {
        const std::string line = request + '\n';
        std::size_t sent = 0;
        while (sent < line.size()) {
            const ssize_t put =
                ::send(m_socket, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                return false;
            sent += static_cast<std::size_t>(put);
        }
        return true;
    }

    // Reads bytes of the answer into `into`, waiting at most one slice: the bytes read, 0 when
    // the helper has ended (or gone quiet for good), -1 on an error, -2 when nothing came yet.
    ssize_t Read(std::vector<char>& block) {
        pollfd readable{m_socket, POLLIN, 0};
        const int ready = ::poll(&readable, 1, kSliceMs);
        if (ready < 0)
            return errno == EINTR ? -2 : -1;
        if (ready == 0)
            return Exited() ? 0 : -2;
        const ssize_t got = ::recv(m_socket, block.data(), block.size(), 0);
        if (got < 0)
            return (errno == EINTR || errno == EAGAIN) ? -2 : -1;
        return got;
    }

    // Kills the group (the helper is not reaped yet, so its group cannot be another's) and
    // reaps the helper.
    void End() {
        if (m_socket >= 0) {
            ::close(m_socket);
            m_socket = -1;
        }
        if (m_pid <= 0)
            return;
        ::kill(-m_pid, SIGKILL);
        while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
    }

private:
    // The helper has ended, though the browser's processes may still hold its socket open.
    bool Exited() const {
        siginfo_t info{};
        return ::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid != 0;
    }

    pid_t m_pid = -1;
    int m_socket = -1;
};

PageRenderer::PageRenderer(std::string helper, const Limits& limits, std::string cookieFile)
    : m_helperPath(std::move(helper)), m_limits(limits), m_cookieFile(std::move(cookieFile)) {}

PageRenderer::~PageRenderer() = default;

PageRenderer::Outcome PageRenderer::Render(const std::string& address, LineStore& lines,
                                           FetchAbort* abort, bool login,
                                           const std::vector<std::string>& headers) {
    if (std::string refusal = RefusalOf(address); !refusal.empty())
        return OpenFailed(std::move(refusal));
    if (m_helperPath.empty() || ::access(m_helperPath.c_str(), X_OK) != 0)
        return Failed(std::string("the page renderer ") + RenderProtocol::kHelperName +
                      " is not installed" +
                      (m_helperPath.empty() ? "" : " (" + m_helperPath + ")"));
    if (abort && abort->IsAborted()) {
        m_helper.reset();
        return Stopped();
    }

    // A helper that has served its pages, or grown too big, makes room for a fresh one.
    if (m_helper && (m_pages >= m_limits.pagesPerHelper ||
                     ResidentBytes(m_helper->Pid()) > m_limits.restartAboveBytes))
        m_helper.reset();
    if (!m_helper) {
        auto helper = std::make_unique<Helper>();
        std::vector<std::string> args = {
            RenderProtocol::kLoadTimeout, std::to_string(m_limits.loadTimeout.count()),
            RenderProtocol::kQuiet,       std::to_string(m_limits.quiet.count()),
            RenderProtocol::kSettle,      std::to_string(m_limits.settle.count()),
            RenderProtocol::kMaxBytes,    std::to_string(m_limits.maxTextBytes),
            RenderProtocol::kMemoryBytes, std::to_string(m_limits.memoryBytes),
        };
        if (!m_cookieFile.empty())
            args.insert(args.end(), {RenderProtocol::kCookieFile, m_cookieFile});
        if (std::string why = helper->Start(m_helperPath, args); !why.empty())
            return Failed("the page renderer could not be started: " + why);
        m_helper = std::move(helper);
        m_pages = 0;
    }
    ++m_pages;
    // Whatever goes wrong below leaves a helper that is not to be trusted with the next page.
    struct EndUnlessKept {
        std::unique_ptr<Helper>& helper;
        bool keep = false;
        ~EndUnlessKept() {
            if (!keep)
                helper.reset();
        }
    } guard{m_helper};

    // A helper that is gone has said why, or says nothing below. A header with a line break
    // would be a request of its own.
    std::string request;
    for (const std::string& header : headers) {
        if (header.find_first_of("\r\n") == std::string::npos)
            request += std::string(RenderProtocol::kHeader) + ' ' + header + '\n';
    }
    request += std::string(login ? RenderProtocol::kLogin : RenderProtocol::kPage) + ' ' + address;
    m_helper->Ask(request);
    const auto bound = m_limits.loadTimeout + m_limits.settle + m_limits.grace;
    const auto deadline = Clock::now() + bound;
    const std::size_t cap = kLeadBytes + kHeaderBytes + m_limits.maxTextBytes;
    std::string answer;
    Outcome lead; // what the lines before the header line said
    std::size_t headerStart = 0;
    std::size_t headerEnd = std::string::npos;
    std::size_t expected = 0; // the whole answer's length, once the header says it
    std::vector<char> block(64 * 1024);
    for (;;) {
        if (abort && abort->IsAborted())
            return Stopped();
        if (Clock::now() > deadline) {
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(bound).count();
            return Failed("the page renderer did not answer within " + std::to_string(seconds) +
                          " seconds");
        }
        const ssize_t got = m_helper->Read(block);
        if (got == -2)
            continue;
        if (got < 0)
            return Failed(std::generic_category().message(errno));
        if (got == 0)
            return Failed("the page renderer ended without an answer");
        if (answer.size() + static_cast<std::size_t>(got) > cap)
            return Failed("its text is longer than " + std::to_string(m_limits.maxTextBytes) +
                          " bytes");
        answer.append(block.data(), static_cast<std::size_t>(got));
        while (headerEnd == std::string::npos) {
            const std::size_t end = answer.find('\n', headerStart);
            if (end == std::string::npos) {
                if (answer.size() - headerStart > kHeaderBytes || headerStart > kLeadBytes)
                    return Failed("the page renderer's answer makes no sense");
                break;
            }
            const Header line =
                Split(std::string_view(answer).substr(headerStart, end - headerStart));
            if (line.kind == RenderProtocol::kFinal) {
                lead.finalAddress = line.detail;
            } else if (line.kind == RenderProtocol::kCookie) {
                lead.cookies.emplace_back(line.detail);
            } else {
                headerEnd = end;
                break;
            }
            headerStart = end + 1;
            if (headerStart > kLeadBytes)
                return Failed("the page renderer's answer makes no sense");
        }
        if (headerEnd == std::string::npos)
            continue;
        if (expected == 0) {
            const Header header =
                Split(std::string_view(answer).substr(headerStart, headerEnd - headerStart));
            expected = headerEnd + 1;
            if (header.kind == RenderProtocol::kRendered) {
                const std::size_t space = header.detail.find(' ');
                const std::optional<long long> length =
                    space == std::string_view::npos ? std::nullopt
                                                    : NumberOf(header.detail.substr(space + 1));
                if (!length || static_cast<unsigned long long>(*length) > m_limits.maxTextBytes)
                    return Failed("the page renderer's answer makes no sense");
                expected += static_cast<std::size_t>(*length);
            }
        }
        if (answer.size() > expected)
            return Failed("the page renderer's answer makes no sense");
        if (answer.size() == expected)
            break;
    }

    const Header header =
        Split(std::string_view(answer).substr(headerStart, headerEnd - headerStart));
    const std::string detail(header.detail);
    guard.keep = true;
    if (header.kind == RenderProtocol::kRendered) {
        const std::string_view status = header.detail.substr(0, header.detail.find(' '));
        HtmlText::AppendTextLines(std::string_view(answer).substr(headerEnd + 1), lines);
        const std::optional<long long> number = NumberOf(status);
        lead.result = Result::Rendered;
        lead.status = number && *number <= 999 ? static_cast<long>(*number) : 0;
        return lead;
    }
    if (header.kind == RenderProtocol::kFailed)
        return OpenFailed(detail);
    // The browser could not render the page: a new one for the next.
    guard.keep = header.kind == RenderProtocol::kUnsettled;
    return Failed(detail.empty() ? "the page renderer gave no reason" : detail);
}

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
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>
#include <system_error>
#include <vector>

extern char** environ;

namespace PageRenderer {

namespace {

using Clock = std::chrono::steady_clock;

// How often the wait for the helper looks at the abort.
constexpr int kSliceMs = 100;
// Room for the header line before the text.
constexpr std::size_t kHeaderBytes = 4096;
// How long a helper that has answered may take to end before it is killed.
constexpr std::chrono::milliseconds kEndGrace{2000};

struct UrlFree {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlTextFree {
    void operator()(char* text) const { curl_free(text); }
};

Outcome OpenFailed(std::string reason) {
    return {Result::OpenFailed, 0, std::move(reason)};
}
Outcome Failed(std::string reason) {
    return {Result::Failed, 0, std::move(reason)};
}

// The rules of a download: http, https, or a local regular file; empty when the address may be
// rendered, else why not.
std::string RefusalOf(const std::string& address) {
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

// The helper's process group: killed whole, and the helper reaped, when this goes.
class HelperProcess {
public:
    HelperProcess() = default;
    ~HelperProcess() { End(); }
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    // Starts the helper with its standard output into a pipe of ours; empty when it ran, else
    // why not.
    std::string Start(const std::string& helper, const std::vector<std::string>& args) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return std::generic_category().message(errno);
        m_out = fds[0];
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(helper.c_str()));
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawnattr_t attr;
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attr);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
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

    int Output() const { return m_out; }

    // Kills the group (the helper is not reaped yet, so its group cannot be another's) and
    // reaps the helper; a helper that has answered is given a moment to end on its own first.
    void End(bool answered = false) {
        if (m_out >= 0) {
            ::close(m_out);
            m_out = -1;
        }
        if (m_pid <= 0)
            return;
        if (answered) {
            const auto until = Clock::now() + kEndGrace;
            siginfo_t info{};
            while (Clock::now() < until) {
                info.si_pid = 0;
                if (::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) !=
                        0 ||
                    info.si_pid != 0)
                    break;
                ::usleep(10000);
            }
        }
        ::kill(-m_pid, SIGKILL);
        while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    int m_out = -1;
};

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

long StatusOf(std::string_view detail) {
    long status = 0;
    for (const char c : detail) {
        if (c < '0' || c > '9' || status > 999)
            return 0;
        status = status * 10 + (c - '0');
    }
    return status;
}

} // namespace

Outcome Render(const std::string& helper, const std::string& address, LineStore& lines,
               FetchAbort* abort, const Limits& limits, const std::string& cookieFile) {
    if (std::string refusal = RefusalOf(address); !refusal.empty())
        return OpenFailed(std::move(refusal));
    if (helper.empty() || ::access(helper.c_str(), X_OK) != 0)
        return Failed(std::string("the page renderer ") + RenderProtocol::kHelperName +
                      " is not installed" + (helper.empty() ? "" : " (" + helper + ")"));
    if (abort && abort->IsAborted())
        return {Result::Stopped, 0, {}};

    HelperProcess process;
    std::vector<std::string> args = {
        RenderProtocol::kLoadTimeout, std::to_string(limits.loadTimeout.count()),
        RenderProtocol::kQuiet,       std::to_string(limits.quiet.count()),
        RenderProtocol::kSettle,      std::to_string(limits.settle.count()),
        RenderProtocol::kMaxBytes,    std::to_string(limits.maxTextBytes),
        RenderProtocol::kMemoryBytes, std::to_string(limits.memoryBytes),
    };
    if (!cookieFile.empty())
        args.insert(args.end(), {RenderProtocol::kCookieFile, cookieFile});
    args.push_back(address);
    if (std::string why = process.Start(helper, args); !why.empty())
        return Failed("the page renderer could not be started: " + why);

    const auto deadline = Clock::now() + limits.loadTimeout + limits.settle + limits.grace;
    const std::size_t cap = kHeaderBytes + limits.maxTextBytes;
    std::string answer;
    std::vector<char> block(64 * 1024);
    for (;;) {
        if (abort && abort->IsAborted())
            return {Result::Stopped, 0, {}};
        if (Clock::now() > deadline) {
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                                     limits.loadTimeout + limits.settle + limits.grace)
                                     .count();
            return Failed("the page renderer did not answer within " + std::to_string(seconds) +
                          " seconds");
        }
        pollfd readable{process.Output(), POLLIN, 0};
        const int ready = ::poll(&readable, 1, kSliceMs);
        if (ready < 0 && errno != EINTR)
            return Failed(std::generic_category().message(errno));
        if (ready <= 0)
            continue;
        const ssize_t got = ::read(process.Output(), block.data(), block.size());
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return Failed(std::generic_category().message(errno));
        }
        if (got == 0)
            break;
        if (answer.size() + static_cast<std::size_t>(got) > cap)
            return Failed("its text is longer than " + std::to_string(limits.maxTextBytes) +
                          " bytes");
        answer.append(block.data(), static_cast<std::size_t>(got));
    }
    process.End(true);

    const std::size_t lf = answer.find('\n');
    if (lf == std::string::npos)
        return Failed("the page renderer ended without an answer");
    const Header header = Split(std::string_view(answer).substr(0, lf));
    const std::string detail(header.detail);
    if (header.kind == RenderProtocol::kRendered) {
        HtmlText::AppendTextLines(std::string_view(answer).substr(lf + 1), lines);
        return {Result::Rendered, StatusOf(header.detail), {}};
    }
    if (header.kind == RenderProtocol::kFailed)
        return OpenFailed(detail);
    return Failed(detail.empty() ? "the page renderer gave no reason" : detail);
}

} // namespace PageRenderer

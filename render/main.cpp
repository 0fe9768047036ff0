// SPDX-License-Identifier: Apache-2.0
// tarvolk-render: the page renderer of the rendered match mode. Loads addresses in the browser
// engine off screen, runs their scripts, and writes what became of each on standard output
// (RenderProtocol.h): a header line, then the page's visible text. The monitoring worker of
// either program runs it once for a run, in a process group of its own that it kills when the
// time is up, and hands it the run's pages one at a time on standard input; an address given
// as an argument is the one page, after which it ends. Standard error carries only the
// browser's own messages.

#include "core/RenderProtocol.h"
#include "render/PageServer.h"
#include "render/SettledPage.h"

#include <QApplication>
#include <QUrl>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int kExitBadUsage = 2;

// AddressSanitizer maps its shadow memory as data: under it the limit would stop the browser.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMayLimitData = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kMayLimitData = false;
#else
constexpr bool kMayLimitData = true;
#endif
#else
constexpr bool kMayLimitData = true;
#endif

// Writes the outcome and ends at once: the worker ends the rest of the browser's processes, and
// nothing of an off-the-record page needs tidying up.
[[noreturn]] void Answer(const SettledPage::Outcome& outcome) {
    PageServer::Write(STDOUT_FILENO, outcome);
    std::_Exit(0);
}
[[noreturn]] void Answer(const char* kind, const QByteArray& detail) {
    SettledPage::Outcome outcome;
    outcome.kind = kind;
    outcome.detail = detail;
    Answer(outcome);
}

std::optional<long long> Number(const char* text) {
    if (!text || !*text)
        return std::nullopt;
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    if (*end != '\0' || value < 0)
        return std::nullopt;
    return value;
}

// The browser's sandbox does not work for root: it must have been switched off knowingly, by
// whoever started the program, never by the program itself.
bool BrowserMayStart() {
    if (::geteuid() != 0)
        return true;
    const QByteArray disable = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
    if (!disable.isEmpty() && disable != "0")
        return true;
    return qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").split(' ').contains("--no-sandbox");
}

int Usage() {
    std::fprintf(stderr,
                 "usage: %s [%s MS] [%s MS] [%s MS] [%s BYTES] [%s BYTES] [%s FILE] [ADDRESS]\n",
                 RenderProtocol::kHelperName, RenderProtocol::kLoadTimeout, RenderProtocol::kQuiet,
                 RenderProtocol::kSettle, RenderProtocol::kMaxBytes, RenderProtocol::kMemoryBytes,
                 RenderProtocol::kCookieFile);
    return kExitBadUsage;
}

} // namespace

int main(int argc, char** argv) {
    SettledPage::Options options;
    long long memoryBytes = 0;
    const char* address = nullptr;
    const char* cookieFile = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const auto value = [&]() -> std::optional<long long> {
            return i + 1 < argc ? Number(argv[++i]) : std::nullopt;
        };
        std::optional<long long> number;
        if (arg == RenderProtocol::kLoadTimeout && (number = value()))
            options.loadTimeoutMs = static_cast<int>(std::min<long long>(*number, 3600000));
        else if (arg == RenderProtocol::kQuiet && (number = value()))
            options.quietMs = static_cast<int>(std::min<long long>(*number, 3600000));
        else if (arg == RenderProtocol::kSettle && (number = value()))
            options.settleMs = static_cast<int>(std::min<long long>(*number, 3600000));
        else if (arg == RenderProtocol::kMaxBytes && (number = value()))
            options.maxBytes = *number;
        else if (arg == RenderProtocol::kMemoryBytes && (number = value()))
            memoryBytes = *number;
        else if (arg == RenderProtocol::kCookieFile && i + 1 < argc)
            cookieFile = argv[++i];
        else if (!address && !arg.empty() && arg[0] != '-')
            address = argv[i];
        else
            return Usage();
    }

#ifdef __linux__
    // Never outlive the worker that reads the page.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() == 1)
        return 1;
#endif
    if (!BrowserMayStart())
        Answer(RenderProtocol::kBroken,
               "the browser's sandbox does not work for root; rendering as root needs "
               "QTWEBENGINE_DISABLE_SANDBOX=1 in the program's environment");
    // The browser's processes (this one and the renderers it starts) each hold at most this much.
    if (memoryBytes > 0 && kMayLimitData) {
        const rlimit limit{static_cast<rlim_t>(memoryBytes), static_cast<rlim_t>(memoryBytes)};
        ::setrlimit(RLIMIT_DATA, &limit);
    }

    // Off screen, whatever display there is; the browser gets no arguments of ours. A page
    // without a view counts as hidden, and the browser would slow its timers to one a second
    // or less: the page must run as it would in front of a reader.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    flags += " --disable-background-timer-throttling --disable-renderer-backgrounding"
             " --disable-backgrounding-occluded-windows";
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QCoreApplication::setApplicationName(QLatin1String(RenderProtocol::kHelperName));
    int appArgc = 1;
    char* appArgv[] = {argv[0], nullptr};
    QApplication app(appArgc, appArgv);
    // Each page's view is a window of its own; the last one going ends nothing.
    QApplication::setQuitOnLastWindowClosed(false);

    if (address) {
        const QUrl url(QString::fromUtf8(address));
        if (!url.isValid())
            Answer(RenderProtocol::kFailed, "not a valid address");
        options.cookies = PageServer::KeptCookies(cookieFile, url);
        options.reportCookies = cookieFile != nullptr;
        SettledPage page(url, options);
        QObject::connect(&page, &SettledPage::Finished, &app, [&page] { Answer(page.Result()); });
        page.Start();
        return app.exec();
    }
    PageServer server(STDIN_FILENO, STDOUT_FILENO, options, cookieFile);
    return app.exec();
}

// SPDX-License-Identifier: Apache-2.0
#include "render/PageServer.h"

#include "core/CookieJar.h"
#include "core/RenderProtocol.h"

#include <QDateTime>
#include <QUrl>

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

namespace {

// Takes rendering requests from one descriptor and writes the answers to another, one page at a
// time. OnReadable collects bytes in m_pending and calls Next only while m_page is null; Next
// takes whole lines, keeps header lines for the page that follows and starts a SettledPage.
// OnFinished writes the result, lets the page go and calls Next again, so requests that arrive
// during a rendering wait in m_pending. The process ends when an answer cannot be written, or when
// the input has ended and no whole line is left.
bool WriteAll(int fd, const char* data, qsizetype size) {
    while (size > 0) {
        const ssize_t put = ::write(fd, data, static_cast<std::size_t>(size));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        // A write may take less than it was given: if 4096 of 10000 bytes go out, the next round
        // sends the remaining 5904 from where it stopped.
        data += put;
        size -= put;
    }
    return true;
}

} // namespace

PageServer::PageServer(int input, int output, const SettledPage::Options& options,
                       const char* cookieFile)
    : m_input(input), m_output(output), m_options(options), m_cookieFile(cookieFile),
      m_readable(input, QSocketNotifier::Read) {
    connect(&m_readable, &QSocketNotifier::activated, this, &PageServer::OnReadable);
}

PageServer::~PageServer() = default;

QList<QNetworkCookie> PageServer::KeptCookies(const char* file, const QUrl& url) {
    QList<QNetworkCookie> cookies;
    CookieJar jar;
    if (!file || !*file || !jar.LoadFrom(file))
        return cookies;
    for (const Cookie& kept : jar.For(url.host().toLower().toStdString())) {
        QNetworkCookie cookie(QByteArray::fromStdString(kept.name),
                              QByteArray::fromStdString(kept.value));
        // The leading dot marks a cookie that subdomains get too: example.org becomes
        // .example.org, while a cookie for the host alone keeps its bare name.
        cookie.setDomain(QString::fromStdString((kept.includeSubdomains ? "." : "") + kept.domain));
        cookie.setPath(QString::fromStdString(kept.path));
        cookie.setSecure(kept.secure);
        cookie.setHttpOnly(kept.httpOnly);
        // Zero stands for a session cookie, which is left without an expiration date.
        if (kept.expires > 0)
            cookie.setExpirationDate(QDateTime::fromSecsSinceEpoch(kept.expires));
        cookies.append(cookie);
    }
    return cookies;
}

bool PageServer::Write(int output, const SettledPage::Outcome& outcome) {
    // One line each: an address or a cookie line holds no line break, whatever the page did.
    const auto oneLine = [](const QByteArray& text) {
        return !text.contains('\n') && !text.contains('\r');
    };
    QByteArray header;
    if (!outcome.finalUrl.isEmpty() && oneLine(outcome.finalUrl))
        header += QByteArray(RenderProtocol::kFinal) + ' ' + outcome.finalUrl + '\n';
    for (const QByteArray& cookie : outcome.cookies) {
        if (oneLine(cookie))
            header += QByteArray(RenderProtocol::kCookie) + ' ' + cookie + '\n';
    }
    header += outcome.kind;
    header += ' ';
    for (const char c : outcome.detail) // one line, whatever the reason says
        header += (c == '\n' || c == '\r') ? ' ' : c;
    // The text may hold line feeds, so its length in bytes ends the header line: with detail 200
    // and a text of 12 bytes, the line ends in "200 12" and the 12 bytes follow.
    if (qstrcmp(outcome.kind, RenderProtocol::kRendered) == 0)
        header += ' ' + QByteArray::number(outcome.text.size());
    header += '\n';
    return WriteAll(output, header.constData(), header.size()) &&
           WriteAll(output, outcome.text.constData(), outcome.text.size());
}

void PageServer::OnReadable() {
    char block[4096];
    const ssize_t got = ::read(m_input, block, sizeof block);
    if (got < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (got <= 0) {
        m_inputEnded = true;
        // A descriptor at its end stays readable, so the notifier would fire without pause if left
        // on.
        m_readable.setEnabled(false);
    } else {
        m_pending.append(block, got);
    }
    if (!m_page)
        Next();
}

void PageServer::Next() {
    // A line cut off at the end of a block stays in m_pending until the rest of it has been read.
    const qsizetype lf = m_pending.indexOf('\n');
    if (lf < 0) {
        // The pages asked for are done: nothing of an off-the-record browser needs tidying up.
        if (m_inputEnded)
            std::_Exit(0);
        return;
    }
    const QByteArray request = m_pending.left(lf);
    m_pending.remove(0, lf + 1);
    const qsizetype space = request.indexOf(' ');
    const QByteArray kind = request.left(space);
    if (kind == RenderProtocol::kHeader) {
        m_headers.append(space < 0 ? QByteArray() : request.mid(space + 1));
        Next();
        return;
    }
    SettledPage::Options options = m_options;
    // Taken and emptied in one step, before the address is checked, so that headers meant for a
    // refused request do not go to the next page.
    options.headers = std::exchange(m_headers, {});
    const QUrl url(QString::fromUtf8(space < 0 ? QByteArray() : request.mid(space + 1)));
    if (!url.isValid() || (kind != RenderProtocol::kPage && kind != RenderProtocol::kLogin)) {
        SettledPage::Outcome invalid;
        invalid.kind = RenderProtocol::kFailed;
        invalid.detail = "not a valid address";
        if (!Write(m_output, invalid))
            std::_Exit(0);
        Next();
        return;
    }
    if (kind == RenderProtocol::kLogin) {
        options.cookies = KeptCookies(m_cookieFile.constData(), url);
        options.reportCookies = true;
    }
    m_page = std::make_unique<SettledPage>(url, options);
    // Connected before Start, so an early Finished is not missed; without it the loop would never
    // move on.
    connect(m_page.get(), &SettledPage::Finished, this, &PageServer::OnFinished);
    m_page->Start();
}

void PageServer::OnFinished() {
    if (!Write(m_output, m_page->Result()))
        std::_Exit(0);
    // The page goes once the browser is done telling it things; the next one starts now.
    m_page.release()->deleteLater();
    Next();
}

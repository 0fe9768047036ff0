// SPDX-License-Identifier: Apache-2.0
#include "render/SettledPage.h"

#include "core/CookieJar.h"
#include "core/RenderProtocol.h"
#include "render/SchemeGuard.h"
#include "render/SiteHeaders.h"

#include <QWebEngineCookieStore>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

// Poll this often whether the page has been quiet long enough.
constexpr int kPollMs = 20;

// Put into the page before its own scripts run: what the page is still waiting for (requests
// by fetch and XHR, scripts and style sheets added to the document, timers of up to a second
// up to three in a chain: a timer that sets itself again for ever, a pulsing "Searching...",
// would keep the page from settling at all) and the time of the document's last change. In the
// page's own world, since that is where its requests and timers are made; a page that tampers with
// it only changes when it is taken, which the settle time bounds.
const QString kSettleWatch = QStringLiteral(R"((() => {
  const now = () => performance.now();
  let changed = now();
  const waiting = new Set();
  const wait = (what) => { waiting.add(what); };
  // What the page waited for has come: it gets the quiet time to act on it (to read a
  // response's body, say).
  const done = (what) => { if (waiting.delete(what)) changed = now(); };
  const loads = (node) => node.nodeType === 1 &&
    ((node.localName === 'script' && node.src) ||
     (node.localName === 'link' && /stylesheet/i.test(node.rel || '')));
  new MutationObserver((changes) => {
    changed = now();
    for (const change of changes) {
      for (const node of change.addedNodes) {
        if (!loads(node)) continue;
        wait(node);
        const end = () => done(node);
        node.addEventListener('load', end, {once: true});
        node.addEventListener('error', end, {once: true});
        setTimeout(end, 10000);
      }
    }
  }).observe(document, {subtree: true, childList: true, characterData: true, attributes: true});
  const setTimer = window.setTimeout, clearTimer = window.clearTimeout;
  const timers = new Map();
  let depth = 0;
  window.setTimeout = function (code, delay, ...args) {
    if (typeof code !== 'function') return setTimer.apply(window, arguments);
    const ms = Number(delay) || 0, level = depth + 1;
    const token = ms <= 1000 && level <= 3 ? {} : null;
    const id = setTimer.call(window, () => {
      if (token) { timers.delete(id); done(token); }
      depth = level;
      try { code.apply(window, args); } finally { depth = 0; }
    }, ms);
    if (token) { timers.set(id, token); wait(token); }
    return id;
  };
  window.clearTimeout = function (id) {
    if (timers.has(id)) { done(timers.get(id)); timers.delete(id); }
    return clearTimer.call(window, id);
  };
  if (window.fetch) {
    const fetchFrom = window.fetch;
    window.fetch = function () {
      const token = {};
      wait(token);
      const end = () => done(token);
      try { const answer = fetchFrom.apply(this, arguments); answer.then(end, end); return answer; }
      catch (e) { end(); throw e; }
    };
  }
  const send = XMLHttpRequest.prototype.send;
  XMLHttpRequest.prototype.send = function () {
    wait(this);
    this.addEventListener('loadend', () => done(this), {once: true});
    try { return send.apply(this, arguments); } catch (e) { done(this); throw e; }
  };
  Object.defineProperty(window, '__tarvolkSettle', {value: () => [waiting.size, now() - changed]});
})();)");
// How many things the page waits for, and how long its document has been unchanged.
const QString kSettleState = QStringLiteral(
    "typeof window.__tarvolkSettle === 'function' ? window.__tarvolkSettle() : [0, 0]");
const QString kVisibleText =
    QStringLiteral("document.documentElement ? document.documentElement.innerText : ''");

// A page that asks nothing of anyone: no dialogs, no console, navigations only where the guard
// allows.
class QuietPage : public QWebEnginePage {
public:
    QuietPage(QWebEngineProfile* profile, const SchemeGuard& guard, QObject* parent)
        : QWebEnginePage(profile, parent), m_guard(guard) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
        return m_guard.AllowsNavigation(url);
    }
    void javaScriptAlert(const QUrl&, const QString&) override {}
    bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override {
        return false;
    }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int,
                                  const QString&) override {}
    QStringList chooseFiles(FileSelectionMode, const QStringList&, const QStringList&) override {
        return {};
    }

private:
    const SchemeGuard& m_guard;
};

void Refuse(QWebEngineSettings* settings) {
    using S = QWebEngineSettings;
    for (const S::WebAttribute off :
         {S::AutoLoadImages, S::PluginsEnabled, S::PdfViewerEnabled, S::JavascriptCanOpenWindows,
          S::JavascriptCanAccessClipboard, S::JavascriptCanPaste,
          S::LocalContentCanAccessRemoteUrls, S::LocalContentCanAccessFileUrls, S::ErrorPageEnabled,
          S::WebGLEnabled, S::Accelerated2dCanvasEnabled, S::AutoLoadIconsForPage,
          S::DnsPrefetchEnabled, S::ScreenCaptureEnabled, S::FocusOnNavigationEnabled,
          S::NavigateOnDropEnabled})
        settings->setAttribute(off, false);
    settings->setAttribute(S::PlaybackRequiresUserGesture, true);
    // Never hand an address to another program (mailto:, a custom scheme).
    settings->setUnknownUrlSchemePolicy(S::DisallowUnknownUrlSchemes);
    // A page that names no charset is read as UTF-8, as in the other match modes.
    settings->setDefaultTextEncoding(QStringLiteral("utf-8"));
}

} // namespace

SettledPage::SettledPage(const QUrl& url, const Options& options, QObject* parent)
    : QObject(parent), m_url(url), m_options(options) {
    m_guard = new SchemeGuard(url, this);
    // No storage name: off the record, in memory only.
    m_profile = new QWebEngineProfile(this);
    m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    m_profile->setUrlRequestInterceptor(m_guard);
    Refuse(m_profile->settings());
    m_page = new QuietPage(m_profile, *m_guard, this);
    // After the profile's guard: a request it blocks never gets the site's headers.
    m_siteHeaders = new SiteHeaders(url, options.headers, this);
    if (!m_siteHeaders->IsEmpty())
        m_page->setUrlRequestInterceptor(m_siteHeaders);
    if (options.reportCookies) {
        QWebEngineCookieStore* store = m_profile->cookieStore();
        connect(store, &QWebEngineCookieStore::cookieAdded, this,
                [this](const QNetworkCookie& cookie) { KeepCookie(cookie, true); });
        connect(store, &QWebEngineCookieStore::cookieRemoved, this,
                [this](const QNetworkCookie& cookie) { KeepCookie(cookie, false); });
    }
    // A page without a view is laid out at no width at all, and counts as hidden.
    m_view = std::make_unique<QWebEngineView>();
    m_view->setAttribute(Qt::WA_DontShowOnScreen);
    m_view->setPage(m_page);
    m_view->resize(kViewWidth, kViewHeight);
    m_view->show();

    QWebEngineScript watch;
    watch.setName(QStringLiteral("settle-watch"));
    watch.setSourceCode(kSettleWatch);
    watch.setInjectionPoint(QWebEngineScript::DocumentCreation);
    watch.setWorldId(QWebEngineScript::MainWorld);
    watch.setRunsOnSubFrames(false);
    m_page->scripts().insert(watch);

    connect(m_page, &QWebEnginePage::loadingChanged, this, &SettledPage::OnLoadingChanged);
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus, int code) {
                Finish(RenderProtocol::kBroken, "the browser's renderer ended (exit status " +
                                                    QByteArray::number(code) + ")");
            });
    connect(m_page, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl& origin, QWebEnginePage::Feature feature) {
                m_page->setFeaturePermission(origin, feature,
                                             QWebEnginePage::PermissionDeniedByUser);
            });

    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        Finish(RenderProtocol::kUnsettled, "the page did not finish loading within " +
                                               QByteArray::number(m_options.loadTimeoutMs / 1000) +
                                               " seconds");
    });
    m_settleBound.setSingleShot(true);
    connect(&m_settleBound, &QTimer::timeout, this, &SettledPage::TakeText);
    m_poll.setInterval(kPollMs);
    connect(&m_poll, &QTimer::timeout, this, &SettledPage::Poll);
}

SettledPage::~SettledPage() {
    // The view goes before its page, the page before its profile.
    m_view.reset();
    delete m_page;
    m_page = nullptr;
}

void SettledPage::Start() {
    for (const QNetworkCookie& cookie : m_options.cookies)
        m_profile->cookieStore()->setCookie(cookie, m_url);
    m_deadline.start(m_options.loadTimeoutMs);
    m_page->load(m_url);
}

void SettledPage::OnLoadingChanged(const QWebEngineLoadingInfo& info) {
    if (m_outcome.kind)
        return;
    const bool httpStatus = info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain;
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        // A new document (a redirect by script, say): wait for its load.
        ++m_generation;
        m_loading = true;
        m_poll.stop();
        return;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        // A load that went nowhere (an address of another program's scheme, which the browser
        // neither loads nor hands on): the document there is, is the page.
        m_loading = false;
        if (m_hasDocument)
            Settle();
        return;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        // An answer with an error status is still a page. A later load that fails (refused,
        // replaced by another) leaves the page as it was.
        if (!httpStatus || info.isErrorPage()) {
            m_loading = false;
            if (m_hasDocument)
                Settle();
            else if (info.errorCode() != -3) // net::ERR_ABORTED: another load replaced it
                Finish(RenderProtocol::kFailed, info.errorString().toUtf8());
            return;
        }
        break;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        break;
    }
    m_status = httpStatus ? info.errorCode() : 0;
    m_loading = false;
    if (!m_hasDocument) {
        m_hasDocument = true;
        m_deadline.stop();
        m_settleBound.start(m_options.settleMs);
    }
    Settle();
}

void SettledPage::Settle() {
    ++m_generation;
    m_pollPending = false;
    m_poll.start();
}

void SettledPage::Poll() {
    if (m_loading || m_pollPending || m_taking || m_outcome.kind)
        return;
    m_pollPending = true;
    const unsigned generation = m_generation;
    m_page->runJavaScript(kSettleState, QWebEngineScript::MainWorld,
                          [this, generation](const QVariant& state) {
                              if (generation != m_generation)
                                  return;
                              m_pollPending = false;
                              const QVariantList values = state.toList();
                              const bool quiet = values.size() == 2 && values[0].toInt() == 0 &&
                                                 values[1].toDouble() >= m_options.quietMs;
                              if (!m_loading && quiet)
                                  TakeText();
                          });
}

void SettledPage::TakeText() {
    if (m_taking || m_outcome.kind)
        return;
    m_poll.stop();
    m_taking = true; // asked once
    const unsigned generation = m_generation;
    m_page->runJavaScript(kVisibleText, QWebEngineScript::ApplicationWorld,
                          [this, generation](const QVariant& text) {
                              // Another document came meanwhile: wait for it to settle, unless
                              // the settle time is over.
                              if (generation != m_generation && m_settleBound.isActive()) {
                                  m_taking = false;
                                  return;
                              }
                              QByteArray utf8 = text.toString().toUtf8();
                              if (utf8.size() > m_options.maxBytes) {
                                  Finish(RenderProtocol::kBroken,
                                         "its text is longer than " +
                                             QByteArray::number(m_options.maxBytes) + " bytes");
                                  return;
                              }
                              if (const QUrl at = m_page->url(); at.isValid() && at != m_url)
                                  m_outcome.finalUrl = at.toEncoded();
                              if (m_options.reportCookies)
                                  m_outcome.cookies = HostCookies();
                              Finish(RenderProtocol::kRendered, QByteArray::number(m_status), utf8);
                          });
}

void SettledPage::Finish(const char* kind, const QByteArray& detail, const QByteArray& text) {
    if (m_outcome.kind)
        return;
    m_deadline.stop();
    m_settleBound.stop();
    m_poll.stop();
    m_outcome.kind = kind;
    m_outcome.detail = detail;
    m_outcome.text = text;
    Q_EMIT Finished();
}

void SettledPage::KeepCookie(const QNetworkCookie& cookie, bool added) {
    m_cookies.removeIf([&](const QNetworkCookie& kept) { return kept.hasSameIdentifier(cookie); });
    if (added)
        m_cookies.append(cookie);
}

QList<QByteArray> SettledPage::HostCookies() const {
    const std::string host = m_url.host().toLower().toStdString();
    QList<QByteArray> lines;
    for (const QNetworkCookie& from : m_cookies) {
        Cookie cookie;
        const QString domain = from.domain().isEmpty() ? m_url.host() : from.domain();
        cookie.includeSubdomains = domain.startsWith(QLatin1Char('.'));
        cookie.domain = domain.mid(cookie.includeSubdomains ? 1 : 0).toLower().toStdString();
        cookie.path = from.path().isEmpty() ? "/" : from.path().toStdString();
        cookie.secure = from.isSecure();
        cookie.httpOnly = from.isHttpOnly();
        cookie.expires = from.isSessionCookie() ? 0 : from.expirationDate().toSecsSinceEpoch();
        cookie.name = from.name().toStdString();
        cookie.value = from.value().toStdString();
        // Only what the file can hold, and only the site's: other hosts' cookies stay the
        // browser's.
        const std::string line = cookie.ToLine();
        if (cookie.SentTo(host) && Cookie::FromLine(line))
            lines.append(QByteArray::fromStdString(line));
    }
    return lines;
}

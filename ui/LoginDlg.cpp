// SPDX-License-Identifier: Apache-2.0
#include "ui/LoginDlg.h"

#include "core/DataDirectory.h"
#include "render/SchemeGuard.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QNetworkCookie>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <algorithm>

namespace {

// Opens a page in a browser with an on-disk profile and turns the cookies it holds into the kept
// login of one host. The cookie store's signals keep m_cookies in step with the browser, and
// FromBrowser converts each cookie so that additions and removals compare alike. Closing through
// done() runs KeepCookies, which writes the list to the cookie jar once and leaves a sentence in
// m_outcome for the opener. The profile has to outlive the page that uses it.
Cookie FromBrowser(const QNetworkCookie& cookie, const std::string& host) {
    Cookie kept;
    QString domain = cookie.domain();
    // A leading dot means that subdomains get the cookie too; the flag records this and the dot
    // goes. ".example.com" becomes "example.com" with the flag set, while an empty domain becomes
    // the host with the flag clear.
    kept.includeSubdomains = domain.startsWith(QLatin1Char('.'));
    if (kept.includeSubdomains)
        domain.remove(0, 1);
    // A cookie only for the host it came from names no domain of its own.
    kept.domain = domain.isEmpty() ? host : domain.toLower().toStdString();
    kept.path = cookie.path().isEmpty() ? std::string("/") : cookie.path().toStdString();
    kept.secure = cookie.isSecure();
    kept.httpOnly = cookie.isHttpOnly();
    // A session cookie has no expiration date to convert; 0 marks it.
    kept.expires = cookie.isSessionCookie() ? 0 : cookie.expirationDate().toSecsSinceEpoch();
    kept.name = cookie.name().toStdString();
    kept.value = cookie.value().toStdString();
    return kept;
}

QString Count(std::size_t count) {
    return count == 1 ? QStringLiteral("1 cookie") : QStringLiteral("%1 cookies").arg(count);
}

} // namespace

QString LoginDlg::ProfilePath() {
    return QString::fromStdString(DataDirectory::FilePath("login-browser"));
}

LoginDlg::LoginDlg(const QString& address, QWidget* parent)
    : QDialog(parent), m_host(CookieJar::HostOf(address.toStdString())) {
    setWindowTitle(tr("Log In - %1").arg(QString::fromStdString(m_host)));
    resize(1000, 760);

    // The profile's folder holds logins too: its owner's only.
    const QString folder = ProfilePath();
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_profile = new QWebEngineProfile(QStringLiteral("login"), this);
    m_profile->setPersistentStoragePath(folder);
    m_profile->setCachePath(folder + QStringLiteral("/cache"));
    QWebEngineCookieStore* store = m_profile->cookieStore();
    connect(store, &QWebEngineCookieStore::cookieAdded, this, &LoginDlg::OnCookieAdded);
    connect(store, &QWebEngineCookieStore::cookieRemoved, this, &LoginDlg::OnCookieRemoved);
    // Asked for after the signals are connected, so that cookies left in the profile by an earlier
    // login arrive through OnCookieAdded as well.
    store->loadAllCookies();

    auto* layout = new QVBoxLayout(this);
    m_hint = new QLabel(tr("Log in as in any browser, then close this window: the cookies of %1 "
                           "are kept for both programs.")
                            .arg(QString::fromStdString(m_host)),
                        this);
    m_hint->setTextFormat(Qt::PlainText);
    m_hint->setWordWrap(true);
    layout->addWidget(m_hint);
    m_view = new QWebEngineView(this);
    m_view->setObjectName(QStringLiteral("browser"));
    auto* page = new QWebEnginePage(m_profile, m_view);
    // A login is web browsing, held to what the program's browsers may reach as any page is.
    page->setUrlRequestInterceptor(new SchemeGuard(page));
    page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    m_view->setPage(page);
    layout->addWidget(m_view, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(tr("&Done"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    m_view->load(QUrl(address));
}

LoginDlg::~LoginDlg() {
    delete m_view; // the page must go before its profile
}

void LoginDlg::OnCookieAdded(const QNetworkCookie& cookie) {
    Cookie kept = FromBrowser(cookie, m_host);
    // A login page may bring in cookies of other sites; those a request to the host would not
    // carry are left out.
    if (!kept.SentTo(m_host))
        return;
    // Takes out an entry that SameAs matches first, so a cookie set again with a new value
    // replaces the old one instead of standing beside it.
    OnCookieRemoved(cookie);
    m_cookies.push_back(std::move(kept));
}

void LoginDlg::OnCookieRemoved(const QNetworkCookie& cookie) {
    const Cookie gone = FromBrowser(cookie, m_host);
    m_cookies.erase(std::remove_if(m_cookies.begin(), m_cookies.end(),
                                   [&](const Cookie& kept) { return kept.SameAs(gone); }),
                    m_cookies.end());
}

void LoginDlg::done(int result) {
    // Before the base class ends the dialog, so that Outcome() is ready when exec() returns to the
    // opener.
    KeepCookies();
    QDialog::done(result);
}

void LoginDlg::KeepCookies() {
    // done() can be called more than once; the jar is written and the outcome set only the first
    // time.
    if (m_kept)
        return;
    m_kept = true;
    const QString host = QString::fromStdString(m_host);
    // Closing without any cookie leaves the jar untouched, so an earlier login is not wiped by
    // just opening and closing the window.
    if (m_cookies.empty()) {
        m_outcome = tr("No cookie of %1 was set: the kept login is as it was.").arg(host);
        return;
    }
    std::string problem;
    const bool saved = CookieJar::Update(
        CookieJar::DefaultPath(),
        [this](CookieJar& jar) {
            // Exchanges the jar's cookies for this host for the browser's whole list, so one that
            // the browser dropped does not linger in the jar.
            jar.Replace(jar.For(m_host), m_cookies);
            return true;
        },
        &problem);
    m_outcome =
        saved ? tr("Kept %1 of %2 for both programs.").arg(Count(m_cookies.size()), host)
              : tr("Could not keep the login of %1: %2").arg(host, QString::fromStdString(problem));
}

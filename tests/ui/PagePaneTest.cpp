// SPDX-License-Identifier: Apache-2.0
// The window's page pane keeps the pages it shows to what the program allows them: a local page
// (pgmatch.html, a site's file) reads no other file and reaches no network, and a page that names
// no charset is read as UTF-8.

#include "core/WexDoc.h"
#include "tests/support/QtTestMain.h"
#include "tests/support/TempDataDir.h"
#include "tests/ui/LocalPageServer.h"
#include "ui/HtmlDisplay.h"

#include <QSignalSpy>
#include <QTest>
#include <QWebEngineFindTextResult>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <memory>

namespace {

// Reads a file and tries every way out to `sink`; what it read it writes into the page.
QByteArray ProbePage(const QString& secretUrl, const QString& sink) {
    return QStringLiteral(
               "<!DOCTYPE html><html><body><p>probe page</p><pre id=\"out\"></pre>"
               "<iframe id=\"f\" src=\"%1\"></iframe>"
               "<form id=\"form\" action=\"%2form\" method=\"POST\"><input name=\"x\"></form>"
               "<script>const log = (s) => { document.getElementById('out').textContent += s +"
               " '\\n'; };"
               "fetch('%1').then(r => r.text()).then(t => log('fetch read ' + t), () => {});"
               "try { const x = new XMLHttpRequest(); x.open('GET', '%1', false); x.send();"
               " log('xhr read ' + x.responseText); } catch (e) { log('xhr failed'); }"
               "setTimeout(() => { try { log('frame read ' +"
               " document.getElementById('f').contentDocument.body.textContent); } catch (e) {} },"
               " 150);"
               "fetch('%2fetch').catch(() => {});"
               "const img = new Image(); img.src = '%2img'; document.body.appendChild(img);"
               "try { new WebSocket('%3'); } catch (e) {}"
               "navigator.sendBeacon('%2beacon', 'x');"
               "setTimeout(() => document.getElementById('form').submit(), 200);"
               "setTimeout(() => { location.href = '%2nav'; }, 300);"
               "</script></body></html>")
        .arg(secretUrl, sink, QString(sink).replace(QStringLiteral("http:"), QStringLiteral("ws:")))
        .toUtf8();
}

} // namespace

class PagePaneTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void localPageReadsNoOtherFileAndReachesNoNetwork();
    void pageWithoutCharsetIsReadAsUtf8();
    void theFoundTextIsMarkedInItsPage();

private:
    // Shows the address and waits for its load; false when it did not finish.
    bool Show(const QString& address);
    // The visible text of the page shown.
    QString Text();

    std::unique_ptr<TempDataDir> m_data;
    std::unique_ptr<CWexDoc> m_doc;
    std::unique_ptr<CHtmlDisplay> m_pane;
};

void PagePaneTest::init() {
    m_data = std::make_unique<TempDataDir>();
    m_doc = std::make_unique<CWexDoc>();
    m_pane = std::make_unique<CHtmlDisplay>(*m_doc, nullptr);
    QVERIFY(m_pane->WebView());
}

void PagePaneTest::cleanup() {
    m_pane.reset();
    m_doc.reset();
    m_data.reset();
}

bool PagePaneTest::Show(const QString& address) {
    QSignalSpy finished(m_pane.get(), &CHtmlDisplay::loadFinished);
    m_pane->ShowSite(address);
    return finished.wait(10000) && finished.first().value(0).toBool();
}

QString PagePaneTest::Text() {
    QString text;
    bool done = false;
    m_pane->WebView()->page()->runJavaScript(
        QStringLiteral("document.body ? document.body.innerText : ''"), [&](const QVariant& value) {
            text = value.toString();
            done = true;
        });
    if (!QTest::qWaitFor([&] { return done; }, 5000))
        return QStringLiteral("(no answer)");
    return text;
}

void PagePaneTest::localPageReadsNoOtherFileAndReachesNoNetwork() {
    LocalPageServer sink("ok");
    m_data->Write(QStringLiteral("secret.txt"), "the secret word is quince\n");
    const QString secretUrl =
        QUrl::fromLocalFile(m_data->File(QStringLiteral("secret.txt"))).toString();
    m_data->Write(QStringLiteral("probe.html"), ProbePage(secretUrl, sink.Url()));
    const QUrl probe = QUrl::fromLocalFile(m_data->File(QStringLiteral("probe.html")));

    QVERIFY(Show(probe.toString()));
    QTest::qWait(800); // the probe's last step is at 300 ms
    QCOMPARE(m_pane->url(), probe);
    const QString text = Text();
    QVERIFY2(text.contains(QLatin1String("probe page")), qPrintable(text));
    QVERIFY2(!text.contains(QLatin1String("quince")), qPrintable(text));
    QCOMPARE(sink.Connections(), 0);
}

// The text of the latest record is marked in its page, whether the page has loaded yet or not;
// another page's text is not.
void PagePaneTest::theFoundTextIsMarkedInItsPage() {
    LocalPageServer server("<p>weather one</p><p>more WEATHER</p>\n");
    const QString page = server.Url(QStringLiteral("/page.html"));
    QWebEngineView* view = m_pane->WebView();
    QSignalSpy found(view->page(), &QWebEnginePage::findTextFinished);
    QSignalSpy loaded(m_pane.get(), &CHtmlDisplay::loadFinished);
    m_pane->ShowSite(page);
    m_pane->MarkFound(page, QStringLiteral("WEATHER")); // before the page has loaded
    QVERIFY(loaded.wait(10000));
    QTRY_COMPARE_WITH_TIMEOUT(found.count(), 1, 5000);
    QCOMPARE(found.at(0).at(0).value<QWebEngineFindTextResult>().numberOfMatches(), 2);

    m_pane->MarkFound(server.Url(QStringLiteral("/other.html")), QStringLiteral("one"));
    m_pane->MarkFound(page, QStringLiteral("one")); // the page is shown: at once
    QTRY_COMPARE_WITH_TIMEOUT(found.count(), 2, 5000);
    QCOMPARE(found.at(1).at(0).value<QWebEngineFindTextResult>().numberOfMatches(), 1);
}

void PagePaneTest::pageWithoutCharsetIsReadAsUtf8() {
    LocalPageServer server("<!DOCTYPE html><html><body><p>B\xc3\xb6rse steigt</p></body></html>");
    server.SetContentType("text/html");
    QVERIFY(Show(server.Url(QStringLiteral("/utf8"))));
    QCOMPARE(Text(), QStringLiteral("B\u00f6rse steigt"));
}

TARVOLK_QT_TEST(PagePaneTest)

#include "PagePaneTest.moc"

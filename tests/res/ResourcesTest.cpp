// SPDX-License-Identifier: Apache-2.0
// The pictures compiled into tarvolk_res: each one is there under the name the program uses,
// has the size the program lays out for, and renders without complaint from Qt's SVG
// renderer (which supports less of SVG than other tools). Also checks the help folder.

#include "res/ResourcePaths.h"
#include "tests/support/QtTestMain.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QtTest>

namespace {

// Qt's SVG renderer reports what it cannot handle only through the message log, so a message
// handler installed for the whole run gathers those texts in a global list. The render test
// empties the list, draws one picture and requires that it is still empty. Its pictures come as
// rows from a data function, so each is reported by name. The help tests compare files in the
// source folder, found through TARVOLK_RES_SOURCE_DIR, with the compiled resources.
QStringList g_svgWarnings;
// Messages are passed on to this handler, so they still reach the test's log; cleanupTestCase puts
// it back.
QtMessageHandler g_previousHandler = nullptr;

void CollectSvgWarnings(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    // The category can be null and is checked before use. Comparing the beginning takes in
    // sub-categories of qt.svg as well.
    if (type != QtDebugMsg && context.category && QByteArray(context.category).startsWith("qt.svg"))
        g_svgWarnings.append(text);
    if (g_previousHandler)
        g_previousHandler(type, context, text);
}

// A file that cannot be opened gives an empty array, the same as an empty file.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Share of pixels that are not fully transparent.
double Coverage(const QImage& image) {
    qsizetype opaque = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                ++opaque;
    // Converted before dividing, since whole numbers would give 0 for anything short of full
    // cover. The image must have at least one pixel.
    return double(opaque) / double(image.width() * image.height());
}

} // namespace

class ResourcesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { g_previousHandler = qInstallMessageHandler(CollectSvgWarnings); }
    void cleanupTestCase() { qInstallMessageHandler(g_previousHandler); }

    // Qt Test pairs this with picturesLoadAndRender by the _data suffix and runs that test once
    // per row.
    void picturesLoadAndRender_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("size");
        for (const char* path : ResourcePaths::kToolbarImages)
            QTest::newRow(path) << QString::fromLatin1(path) << QSize(64, 64);
        QTest::newRow("search results banner")
            << QString::fromLatin1(ResourcePaths::kSearchResultsBanner) << QSize(210, 35);
        QTest::newRow("errors banner")
            << QString::fromLatin1(ResourcePaths::kErrorsBanner) << QSize(210, 35);
        QTest::newRow("splash") << QString::fromLatin1(ResourcePaths::kSplash) << QSize(520, 317);
        QTest::newRow("icon") << QString::fromLatin1(ResourcePaths::kAppIcon) << QSize(256, 256);
    }

    void picturesLoadAndRender() {
        QFETCH(QString, path);
        QFETCH(QSize, size);
        QVERIFY2(QFile::exists(path), qPrintable(path + " is not in the resources"));

        // Must come before the renderer is created, because loading can already log a warning;
        // texts left by earlier rows must not count here.
        g_svgWarnings.clear();
        QSvgRenderer renderer(path);
        QVERIFY(renderer.isValid());
        QCOMPARE(renderer.defaultSize(), size);
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, and without the fill Coverage would count leftovers
        // as drawn.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter);
        // Ends the drawing before the pixels are read back.
        painter.end();
        QVERIFY2(g_svgWarnings.isEmpty(), qPrintable(g_svgWarnings.join('\n')));
        // Every picture has a ground of its own; the icon's rounded corners stay clear.
        QVERIFY(Coverage(image) > 0.9);
    }

    void toolbarImagesLoadAsIcons() {
        for (const char* path : ResourcePaths::kToolbarImages) {
            const QIcon icon(QString::fromLatin1(path));
            // Creating a QIcon does not report a bad path; only asking for a pixmap shows whether
            // the picture can be loaded.
            QVERIFY2(!icon.pixmap(64, 64).isNull(), path);
        }
        QVERIFY(!QIcon(QString::fromLatin1(ResourcePaths::kAppIcon)).pixmap(16, 16).isNull());
    }

    void toolbarImageByNumber() {
        QCOMPARE(ResourcePaths::ToolbarImage(0), QStringLiteral(":/toolbar/search_start.svg"));
        QCOMPARE(ResourcePaths::ToolbarImage(5), QStringLiteral(":/toolbar/alert_on.svg"));
        QCOMPARE(ResourcePaths::ToolbarImage(7), QStringLiteral(":/toolbar/alert_off.svg"));
        // -1 and 8 lie just outside the valid numbers 0 to 7 and give an empty path instead of
        // reading beyond the list.
        QVERIFY(ResourcePaths::ToolbarImage(-1).isEmpty());
        QVERIFY(ResourcePaths::ToolbarImage(8).isEmpty());
    }

    // The help folder carries its own copies of the toolbar pictures; they must not drift.
    void helpImagesMatchTheToolbar() {
        const QDir images(QStringLiteral(TARVOLK_RES_SOURCE_DIR "/help/images"));
        for (const char* path : ResourcePaths::kToolbarImages) {
            // Takes the part after the last slash: ":/toolbar/alert_on.svg" gives "alert_on.svg",
            // the name of the copy in the help folder.
            const QString name = QString::fromLatin1(path).section('/', -1);
            QVERIFY2(ReadAll(images.filePath(name)) == ReadAll(QString::fromLatin1(path)),
                     qPrintable(name + " in help/images differs from the toolbar picture"));
        }
        QCOMPARE(ReadAll(images.filePath(QStringLiteral("tarvolk.svg"))),
                 ReadAll(QString::fromLatin1(ResourcePaths::kAppIcon)));
    }

    void helpPageIsSelfContained() {
        const QString page = QStringLiteral(TARVOLK_RES_SOURCE_DIR "/help/index.html");
        const QString html = QString::fromUtf8(ReadAll(page));
        QVERIFY(html.contains(QStringLiteral("<title>Help With Tarvolk</title>")));
        QVERIFY(!html.contains(QStringLiteral("<script"), Qt::CaseInsensitive));

        const QRegularExpression reference(QStringLiteral("(?:src|href)=\"([^\"]*)\""));
        const QDir folder = QFileInfo(page).dir();
        int images = 0;
        for (const auto& match : reference.globalMatch(html)) {
            const QString target = match.captured(1);
            // A colon marks a target with a scheme such as "http:", which would lead out of the
            // folder.
            QVERIFY2(!target.contains(':'), qPrintable("outside reference " + target));
            if (target.startsWith('#')) {
                // "#top" needs an element with id="top" somewhere in the page; mid(1) drops the
                // '#'.
                const QString anchor = QStringLiteral("id=\"%1\"").arg(target.mid(1));
                QVERIFY2(html.contains(anchor), qPrintable("no anchor for " + target));
            } else {
                QVERIFY2(folder.exists(target), qPrintable("missing " + target));
                ++images;
            }
        }
        // Counts each src or href that is not an anchor, repeated targets included, so adding or
        // removing a reference in the help page means changing this number.
        QCOMPARE(images, 9);
    }
};

TARVOLK_QT_TEST(ResourcesTest)
#include "ResourcesTest.moc"

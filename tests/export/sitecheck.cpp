/*
 * Helpers for the export tests that inspect a finished export folder from outside. pageFiles lists
 * the page files to check, and pageText reads one of them as Windows-1252. addressProblems parses
 * a page with HtmlDocument and collects the picture, script, link and area addresses, plus the
 * file arguments of two script calls. It then sorts each address into a web address, a skipped
 * scheme, or a local file that must exist inside the folder. lookAtPage instead loads the page
 * into a QWebEngineView, runs one script there and copies the JSON it returns into a PageLook.
 */
#include "sitecheck.h"

#include "htmldocument.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QStringDecoder>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

QString pageText(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    // When this Qt build has no Windows-1252 decoder, the bytes are read as Latin-1 instead, so
    // the page text still comes back.
    QStringDecoder decoder("windows-1252");
    return decoder.isValid() ? decoder.decode(f.readAll()) : QString::fromLatin1(f.readAll());
}

QStringList pageFiles(const QString &folder)
{
    QStringList out;
    // Without QDirIterator::Subdirectories only the folder itself is listed, so page files in
    // subfolders are not returned.
    QDirIterator it(folder, { "*.htm", "*.html", "*.php" }, QDir::Files);
    while (it.hasNext()) {
        const QString path = it.next();
        if (QFileInfo(path).fileName() != QLatin1String("popupbild.htm"))
            out << path;
    }
    // Sorting gives the tests a fixed page order that does not depend on how the file system lists
    // the folder.
    out.sort();
    return out;
}

QStringList addressProblems(const QString &folder, const QString &path, const QStringList &missing)
{
    QString text = pageText(path);
    if (path.endsWith(QLatin1String(".php"))) {
        // For a server page, the text from the start marker up to, but not including, the end
        // marker is cut out, so addresses in its hand-written content are not checked. If either
        // marker is absent, or the end comes first, the whole text is kept.
        const qsizetype begin = text.indexOf(QLatin1String("<!-- Beginn Inhalt -->"));
        const qsizetype end = text.indexOf(QLatin1String("<!-- Ende Inhalt -->"));
        if (begin >= 0 && end > begin)
            text.remove(begin, end - begin);
    }
    const HtmlDocument doc(text, QUrl::fromLocalFile(path));
    // The id of any element and the name of any a element are the places a fragment may point to.
    QSet<QString> anchors;
    for (const HtmlDocument::Element &e : doc.elementsByTagName(QStringLiteral("*"))) {
        if (e.hasAttribute(QStringLiteral("id")))
            anchors << e.attribute(QStringLiteral("id"));
        if (e.tagName() == QLatin1String("a") && e.hasAttribute(QStringLiteral("name")))
            anchors << e.attribute(QStringLiteral("name"));
    }
    QList<std::pair<QString, QString>> addresses; // what, address as written
    // Tag and attribute pairs whose values are addresses, with the tag name kept as the "what" of
    // each problem message.
    const std::pair<const char *, const char *> kinds[] = { { "img", "src" }, { "script", "src" },
                                                            { "a", "href" },  { "area", "href" },
                                                            { "link", "href" } };
    for (const auto &[tag, attribute] : kinds)
        for (const HtmlDocument::Element &e : doc.elementsByTagName(QLatin1String(tag)))
            if (e.hasAttribute(QLatin1String(attribute)))
                addresses.append({ QLatin1String(tag), e.attribute(QLatin1String(attribute)) });
    // Files handed to the popup and print-order scripts.
    static const QRegularExpression scriptArgument(QStringLiteral("(?:popupfenster|picturetransfer)\\('([^']*)'"));
    // Iterates over a copy because the body appends to addresses. The appended entries are checked
    // in the next loop like any other address. For example, href
    // "javascript:popupfenster('bild.jpg')" adds ("a script argument", "bild.jpg").
    for (const auto &[what, address] : QList(addresses))
        if (address.startsWith(QLatin1String("javascript:")))
            for (const QRegularExpressionMatch &m : scriptArgument.globalMatch(address))
                addresses.append({ what + QStringLiteral(" script argument"), m.captured(1) });

    QStringList problems;
    const QString name = QFileInfo(path).fileName();
    for (const auto &[what, address] : addresses) {
        // doc.resolve turns the written address into a full URL; a relative one is resolved from
        // the page URL the document was built with, so a local target becomes a file URL.
        const QUrl url = doc.resolve(address);
        const QString scheme = url.scheme().toLower();
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
            // Outside addresses, and the absolute addresses of external and auction pages.
            if (url.host().isEmpty())
                problems << name + QStringLiteral(": address without host in ") + what + QStringLiteral(": ") + address;
            continue;
        }
        if (scheme == QLatin1String("javascript") || scheme == QLatin1String("mailto") || scheme == QLatin1String("data"))
            continue;
        // Tested on the text as written, before resolution: a file: address would otherwise
        // resolve to a local file and could pass the folder checks below.
        if (address.trimmed().startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
            problems << name + QStringLiteral(": file address in ") + what + QStringLiteral(": ") + address;
            continue;
        }
        // folder is compared as a plain string prefix of the absolute file path, so callers pass
        // it in the same absolute form QFileInfo produces.
        const QString file = QFileInfo(url.toLocalFile()).absoluteFilePath();
        if (!url.isLocalFile() || !file.startsWith(folder))
            problems << name + QStringLiteral(": outside the export folder: ") + address;
        else if (!QFileInfo(file).isFile() && !missing.contains(QFileInfo(file).fileName()))
            problems << name + QStringLiteral(": missing ") + what + QStringLiteral(": ") + address;
        else if (url.hasFragment() && file == QFileInfo(path).absoluteFilePath() && !anchors.contains(url.fragment()))
            problems << name + QStringLiteral(": no anchor for ") + address;
    }
    return problems;
}

PageLook lookAtPage(QWebEngineView &view, const QString &path, const QString &ignoredPicture)
{
    PageLook look;
    // The spy is attached before load is called so that a load finishing quickly is not missed.
    // The first argument of loadFinished is the success flag read below.
    QSignalSpy loaded(view.page(), &QWebEnginePage::loadFinished);
    view.load(QUrl::fromLocalFile(path));
    // A timeout after 20 seconds or a failed load returns the default look, whose loaded stays
    // false.
    if (!loaded.wait(20000) || !loaded.first().first().toBool())
        return look;
    // The script lists local pictures that did not load and skips any whose src contains ignored.
    // It measures the bar's box and marks the bar out of flow if it or any ancestor is positioned
    // absolute or fixed. It counts visible elements overlapping that box, other than its ancestors
    // and descendants, and counts file: style sheets. ignoredPicture goes in as a JSON string
    // literal: "a.jpg" makes {"v":"a.jpg"}, mid(5) drops {"v": and chopped(1) drops the brace,
    // leaving "a.jpg" with any quotes escaped.
    const QString probe = QStringLiteral(R"((function (ignored) {
        var broken = [];
        for (var i = 0; i < document.images.length; i++) {
            var img = document.images[i];
            if (img.src.indexOf('file:') == 0 && !(img.complete && img.naturalWidth > 0)
                && (ignored == '' || img.src.indexOf(ignored) < 0))
                broken.push(img.getAttribute('src'));
        }
        var bar = document.getElementById('nsgvrnav');
        var box = bar ? bar.getBoundingClientRect() : null;
        var inFlow = !!bar, covers = 0;
        for (var n = bar; n && n.nodeType == 1; n = n.parentElement) {
            var position = window.getComputedStyle(n).position;
            if (position == 'absolute' || position == 'fixed')
                inFlow = false;
        }
        if (box) {
            var all = document.body.getElementsByTagName('*');
            for (var j = 0; j < all.length; j++) {
                var e = all[j];
                if (e == bar || bar.contains(e) || e.contains(bar))
                    continue;
                var r = e.getBoundingClientRect();
                if (r.width > 0 && r.height > 0 && r.left < box.right && r.right > box.left
                    && r.top < box.bottom && r.bottom > box.top)
                    covers++;
            }
        }
        var sheets = 0;
        for (var k = 0; k < document.styleSheets.length; k++) {
            var href = document.styleSheets[k].href;
            if (href && href.indexOf('file:') == 0)
                sheets++;
        }
        return JSON.stringify({ broken: broken.join(' '), title: document.title, sheets: sheets,
                                barWidth: box ? box.width : -1, barHeight: box ? box.height : -1,
                                inFlow: inFlow, covers: covers });
    })(%1))")
                              .arg(QString::fromUtf8(QJsonDocument(QJsonObject { { "v", ignoredPicture } })
                                                         .toJson(QJsonDocument::Compact))
                                       .mid(5)
                                       .chopped(1));
    QString answer;
    // The callback runs later on the event loop. It writes into answer by reference, which stays
    // valid because the function waits below.
    view.page()->runJavaScript(probe, [&answer](const QVariant &v) { answer = v.toString(); });
    // JSON.stringify yields non-empty text, so an empty answer after 10 seconds means no result
    // came back, and the default look is returned.
    if (!QTest::qWaitFor([&answer] { return !answer.isEmpty(); }, 10000))
        return look;
    // A field absent from the object falls back to QJsonValue's default: an empty string, 0 or
    // false.
    const QJsonObject o = QJsonDocument::fromJson(answer.toUtf8()).object();
    // loaded becomes true only here, after the probe answered, so a loaded look always carries the
    // probe's values.
    look.loaded = true;
    look.title = o.value(QStringLiteral("title")).toString();
    look.brokenPictures = o.value(QStringLiteral("broken")).toString();
    look.localStyleSheets = o.value(QStringLiteral("sheets")).toInt();
    look.barWidth = o.value(QStringLiteral("barWidth")).toDouble();
    look.barHeight = o.value(QStringLiteral("barHeight")).toDouble();
    look.barInFlow = o.value(QStringLiteral("inFlow")).toBool();
    look.barCovers = o.value(QStringLiteral("covers")).toInt();
    return look;
}

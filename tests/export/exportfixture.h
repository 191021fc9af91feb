#pragma once

// A small project for the export tests: a copy of the built empty project in a temporary
// folder, ten pages over four levels, an export folder with pictures, and pictures outside it.

#include "apppaths.h"
#include "exportrequest.h"
#include "exportresult.h"
#include "fileownership.h"
#include "folderrecord.h"
#include "fakes.h"
#include "htmldocument.h"
#include "layoutlist.h"
#include "messages.h"
#include "projectdb.h"
#include "testenv.h"
#include "windows1252.h"

#include <QDir>
#include <QImage>
#include <QDirIterator>
#include <QRegularExpression>
#include <QFile>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QDeadlineTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace fixture {

inline bool exec(const QString &sql, const QVariantList &binds = {})
{
    QSqlQuery q(dbProjekt());
    q.prepare(sql);
    for (const QVariant &b : binds)
        q.addBindValue(b);
    if (!q.exec()) {
        qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        return false;
    }
    return true;
}

// A picture file of a given colour (JPEG by the name's extension).
inline bool writePicture(const QString &path, const QColor &colour, int size = 24)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage img(size, size, QImage::Format_RGB32);
    img.fill(colour);
    return img.save(path, "JPEG");
}

struct PageRow
{
    QString id;
    QString heading;
    QVariant html;
    QVariant type;
    QVariant dateiname;
    QVariant script;
    QVariant changed; // QDateTime or null
};

inline bool addPage(const PageRow &p)
{
    return exec(QStringLiteral("INSERT INTO Seite (id, \"Überschrift\", html, \"seitentyp-id\", dateiname, script, "
                               "changingdate) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                { p.id, p.heading, p.html, p.type, p.dateiname, p.script,
                  p.changed.isNull() ? QVariant() : QVariant(dbDateText(p.changed.toDateTime())) });
}

// The project of the tests. root holds "projekt.db", the export folder "site/" and the
// photo folder "Fotos/".
class Project
{
public:
    static constexpr const char *kIdentity = "00000000-0000-4000-8000-0000000000a1";

    Project()
    {
        const QString db = m_dir.filePath(QStringLiteral("projekt.db"));
        QFile::copy(AppPaths::programFolder() + QStringLiteral("/gvrleer.db"), db);
        QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner);
        ProjectOpenError error;
        m_open = openProjectDb(db, &error);
        if (!m_open)
            qWarning("project: %s", qPrintable(error.text));
        // A fixed identity, so that the marks of the exported pages match the golden files.
        else if (!writeSetting(QStringLiteral("projektkennung"), kIdentity))
            qWarning("project: no identity");
        QDir().mkpath(exportFolder() + QStringLiteral("vok"));
    }
    ~Project() { closeProjectDb(); }

    bool isOpen() const { return m_open; }
    QString root() const { return m_dir.path(); }
    QString exportFolder() const { return m_dir.filePath(QStringLiteral("site")) + QLatin1Char('/'); }
    QString fotos() const { return m_dir.filePath(QStringLiteral("Fotos")) + QLatin1Char('/'); }
    QString fileUrl(const QString &path) const { return QUrl::fromLocalFile(path).toString(); }

    // Ten pages: home, four levels, a hidden page, a page without type, an external page, a
    // ".php" page, an auction page; pictures in vok and outside it, a popup and a print-order
    // link, umlauts and a character outside Windows-1252.
    bool fill()
    {
        const QDateTime t0(QDate(2024, 4, 1), QTime(10, 0));
        const QString vok = exportFolder() + QStringLiteral("vok/");
        bool ok = writePicture(vok + QStringLiteral("bild1.jpg"), Qt::red)
            && writePicture(fotos() + QStringLiteral("Urlaub.JPG"), Qt::green)
            && writePicture(fotos() + QStringLiteral("Gross.jpg"), Qt::blue, 64)
            && writePicture(fotos() + QStringLiteral("Kopf.jpg"), Qt::yellow);
        ok = ok && exec(QStringLiteral("DELETE FROM Seite"));
        const QString img = QStringLiteral("<img border=0 alt=\"bild1\" src=\"%1\" />").arg(fileUrl(vok + "bild1.jpg"));
        const QString popup = QStringLiteral("<a href=\"javascript:popupfenster('%1','Gro&szlig;es Bild')\">"
                                             "<img src=\"%2\"></a>")
                                  .arg(fileUrl(fotos() + "Gross.jpg"), fileUrl(vok + "bild1.jpg"));
        const QString order = QStringLiteral("<a href=\"javascript:picturetransfer('%1','4711')\"><img "
                                             "alt='Papierbild bestellen' src='%2' border=0></a>")
                                  .arg(fileUrl(fotos() + "Urlaub.JPG"), fileUrl(AppPaths::programFolder() + "/karre.gif"));
        const QList<PageRow> pages {
            { "00", QString::fromUtf8("Willkommen & Grüße"),
              QString::fromUtf8("<h3 id=\"ueberschrift\">Willkommen &amp; Grüße</h3>\r\n<div align=\"center\"><br />")
                  + img + QStringLiteral("<br /></div>"),
              1, "*.htm", QVariant(), t0 },
            { "01", QString::fromUtf8("Über uns"),
              QString::fromUtf8("<h3 id=\"ueberschrift\">Über uns</h3><p>Schnee ☃ und Euro €, Platzhalter "
                                "[gvr:Textfarbe].</p>"),
              1, QVariant(), "", t0.addSecs(60) },
            { "0101", "Team", QStringLiteral("<h3 id=\"ueberschrift\">Team</h3><p>Wir.</p>"), 1, "team*.htm", QVariant(),
              t0.addSecs(120) },
            { "010101", "Anna", QStringLiteral("<p>Anna</p>"), 1, QVariant(), QVariant(), t0.addSecs(180) },
            { "01010101", "Details", QStringLiteral("<p>Ganz unten.</p>"), 1, QVariant(), QVariant(), t0.addSecs(240) },
            { "02", "Galerie", QStringLiteral("<h3 id=\"ueberschrift\">Galerie</h3>") + popup + order, 1, "*.htm",
              QStringLiteral("<script>var galerie = 1;</script>"), t0.addSecs(300) },
            { "03", "Versteckt", QStringLiteral("<p>nicht im Men&uuml;</p>"), 3, QVariant(), QVariant(), t0.addSecs(360) },
            { "04", "Neu importiert",
              QStringLiteral("<body><p align=\"center\"><img alt=\"Urlaub\" src=\"%1\" /><br></p></body>")
                  .arg(fileUrl(fotos() + "Urlaub.JPG")),
              QVariant(), "*.htm", QVariant(), QVariant() },
            { "05", "Shop", QStringLiteral("<p>extern</p>"), 2, "http://shop.example.org/", QVariant(), t0.addSecs(420) },
            { "06", "Kontakt", QStringLiteral("<?php echo 'Hallo'; ?>\r\n<img src=\"vok/fehlt.jpg\">"), 1, "kontakt.php",
              QVariant(), t0.addSecs(480) },
            { "07", "Auktion", QStringLiteral("<p>") + img + QStringLiteral("</p>"), 4, QVariant(), QVariant(),
              t0.addSecs(540) },
        };
        for (const PageRow &p : pages)
            ok = ok && addPage(p);
        return ok;
    }

    // The settings of the fixture's site.
    SiteSettings settings() const
    {
        SiteSettings s = SiteSettings::initial();
        s.exportpfad = exportFolder();
        s.titel = QStringLiteral("Meine Seite");
        s.basisUrl = QStringLiteral("www.example.org");
        s.metaDescription = QStringLiteral("Fotos & mehr");
        s.metaAuthor = QStringLiteral("Anna's Team");
        s.metaKeywords = QString();
        s.rundeEcke = true;
        s.eckradius = QStringLiteral("8");
        s.grundlayout = QStringLiteral("Navigation linke Seite");
        return s;
    }

    QString header() const
    {
        return QStringLiteral("<font face='[gvr:Schriftart]'><div align=center><img src=\"%1\"> Meine Seite</div></font>")
            .arg(fileUrl(fotos() + "Kopf.jpg"));
    }

    ExportRequest request(ExportRequest::Mode mode = ExportRequest::Mode::WholeSite) const
    {
        ExportRequest r = ExportRequest::fromSettings(settings(), header(), mode);
        return r;
    }

private:
    QTemporaryDir m_dir;
    bool m_open = false;
};

// One export test's world, made in this order and taken down in reverse: folders of its own, a
// fake clock and prompter, the filled project, the language database.
struct Session
{
    TestEnvironment env;
    FakeClock clock;
    FakePrompter prompter;
    Project project;

    bool ready() { return project.isOpen() && project.fill() && OpenLanguageDb(); }
};

// Calls run while a watchdog lets a wait on the named pipe at pipe go (a writer opens it) once a
// generous bound has passed, so that a run that would wait for ever fails instead; false when
// the watchdog had to.
inline bool runsWithoutWaitingOn(const QString &pipe, const std::function<void()> &run)
{
    std::atomic<bool> done = false, released = false;
    std::thread watchdog([&] {
        const QDeadlineTimer deadline(120000);
        while (!done) {
            if (deadline.hasExpired())
                if (const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK); fd >= 0) {
                    ::close(fd);
                    released = true;
                }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    run();
    done = true;
    watchdog.join();
    return !released;
}

// A file's bytes; empty when it cannot be read.
inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The layouts a site can be written in: the standard layout, the built-in template layouts,
// the user layout of the program folder.
inline QStringList layoutEntries()
{
    QStringList entries = builtInLayouts();
    for (const QString &user : userLayoutEntries())
        if (user != userLayoutSeparator())
            return entries << user;
    return entries;
}

// The register rows of types 1 and 2 as "type folder-relative-name", sorted; with markSent,
// rows whose file is no longer waiting to be sent end in " (sent)".
inline QStringList registerRows(const QString &folder, bool markSent = false)
{
    QStringList out;
    QSqlQuery q(dbProjekt());
    q.exec(QStringLiteral("SELECT \"dateityp-id\", pfad, dateiname, erweiterung, \"übertragen\" FROM Dateien "
                          "WHERE \"dateityp-id\" IN (1, 2)"));
    while (q.next()) {
        QString path = q.value(1).toString() + q.value(2).toString();
        if (!q.value(3).toString().isEmpty())
            path += QLatin1Char('.') + q.value(3).toString();
        out << q.value(0).toString() + QLatin1Char(' ') + QDir(folder).relativeFilePath(path)
                + (markSent && q.value(4).toInt() != 1 ? QStringLiteral(" (sent)") : QString());
    }
    out.sort();
    return out;
}

// Settings filled with the texts people use (quotes, ampersands, angle brackets, umlauts,
// curly quotes, other alphabets) and colours and widths that would end an attribute early.
inline SiteSettings everydaySettings(SiteSettings s)
{
    s.schriftart = QStringLiteral("Verdana, \"Times New Roman\", serif");
    s.titel = QString::fromUtf8("Tom & Jerry's <\"Bude\"> \u201Eja\u201C \u039A\u03B1\u03BB\u03AE \xF0\x9F\x98\x80");
    s.metaDescription = QStringLiteral("Fotos \"&\" <mehr> f\u00FCr 5 \u20AC");
    s.metaAuthor = QStringLiteral("Anna's <Team>");
    s.metaKeywords = QStringLiteral("a=b, 'c', `d`");
    s.hintergrundfarbe = QStringLiteral("ffffff' onload='alert(1)");
    s.hintergrundfarbeaussen = QStringLiteral("eeeeee\" onload=\"alert(2)");
    s.tabellenfarbe = QStringLiteral("0080FF onmouseover=alert(3)");
    s.textfarbe = QStringLiteral("000000><b id=injected>");
    s.menuetextfarbe = QStringLiteral("ff0000&x");
    s.hyperlink = QStringLiteral("ff0000;} body {display:none");
    s.inhaltBreite = QStringLiteral("90%' onclick='alert(4)");
    s.imodeKopfText = QStringLiteral("Kopf & <Text>");
    return s;
}

// What is wrong with a page written from everydaySettings: an attribute the settings added,
// an element they started, a value that does not come back whole, a style sheet they ended.
// withHead: the layout writes title and meta tags; standardLayout: also fonts, colours and
// the style sheet of the standard layout.
inline QStringList escapingProblems(const QString &page, const SiteSettings &s, bool withHead, bool standardLayout)
{
    QStringList problems;
    HtmlDocument doc(page);
    QList<HtmlDocument::Element> all { doc.documentElement() };
    for (qsizetype i = 0; i < all.size(); ++i)
        all += all.at(i).children();
    int faces = 0;
    QSet<QString> colours;
    for (const HtmlDocument::Element &e : std::as_const(all)) {
        if (e.attribute(QStringLiteral("id")) == QLatin1String("injected"))
            problems << QStringLiteral("element started by a colour");
        for (const auto &[name, value] : e.attributes()) {
            const QString n = name.toLower();
            if (n.startsWith(QLatin1String("on")) || n.contains(u'\'') || n.contains(u'"') || n.contains(u'('))
                problems << QStringLiteral("attribute %1 on %2").arg(name, e.tagName());
            if (n == QLatin1String("face") && !value.contains(QLatin1String("[gvr:"))) {
                ++faces;
                if (value != s.schriftart)
                    problems << QStringLiteral("face %1").arg(value);
            }
            if (n == QLatin1String("bgcolor") || n == QLatin1String("color"))
                colours << value;
        }
    }
    if (!withHead)
        return problems;
    const QList<HtmlDocument::Element> metas = doc.elementsByTagName(QStringLiteral("meta"));
    for (const auto &[name, value] : { std::pair { "description", &s.metaDescription }, { "author", &s.metaAuthor },
                                       { "keywords", &s.metaKeywords } }) {
        bool found = false;
        for (const HtmlDocument::Element &m : metas)
            if (m.attribute(QStringLiteral("name")) == QLatin1String(name)) {
                found = true;
                if (m.attribute(QStringLiteral("content")) != *value)
                    problems << QStringLiteral("meta %1: %2").arg(QLatin1String(name), m.attribute(QStringLiteral("content")));
            }
        if (!found)
            problems << QStringLiteral("meta %1 missing").arg(QLatin1String(name));
    }
    const QList<HtmlDocument::Element> titles = doc.elementsByTagName(QStringLiteral("title"));
    if (titles.isEmpty() || !titles.first().textContent().startsWith(s.titel))
        problems << QStringLiteral("title %1").arg(titles.isEmpty() ? QString() : titles.first().textContent());
    if (standardLayout) {
        if (faces == 0)
            problems << QStringLiteral("no font face");
        for (const QString *c : { &s.hintergrundfarbe, &s.hintergrundfarbeaussen, &s.tabellenfarbe, &s.textfarbe,
                                  &s.menuetextfarbe })
            if (!colours.contains(u'#' + *c))
                problems << QStringLiteral("colour %1 not whole").arg(*c);
        const QList<HtmlDocument::Element> styles = doc.elementsByTagName(QStringLiteral("style"));
        const QString style = styles.isEmpty() ? QString() : styles.first().textContent();
        if (!style.contains(QStringLiteral("FONT-FAMILY: ") + s.schriftart + u';'))
            problems << QStringLiteral("style sheet font: %1").arg(style.left(200));
        if (style.contains(QLatin1String("body {")) || !style.trimmed().endsWith(u'}'))
            problems << QStringLiteral("style sheet rules: %1").arg(style);
    }
    return problems;
}

// A base URL with the characters that end an attribute or start an element.
inline const QString kOddBaseUrl = QStringLiteral("www.example.org/Tom's \"Bilder\" & <mehr>");

// What is wrong with the absolute addresses of a page written with the base URL kOddBaseUrl:
// a source address under the site that does not carry the base whole, an attribute the base
// added, or no source address under the base at all.
inline QStringList absoluteAddressProblems(const QString &page)
{
    const QString base = QStringLiteral("http://") + kOddBaseUrl + QLatin1Char('/');
    QStringList problems;
    int whole = 0;
    HtmlDocument doc(page);
    QList<HtmlDocument::Element> all { doc.documentElement() };
    for (qsizetype i = 0; i < all.size(); ++i)
        all += all.at(i).children();
    for (const HtmlDocument::Element &e : std::as_const(all)) {
        for (const auto &[name, value] : e.attributes()) {
            if (name.contains(u'\'') || name.contains(u'"') || name.contains(u'<') || name.contains(u'&'))
                problems << QStringLiteral("attribute %1 on %2").arg(name, e.tagName());
            if ((name.compare(QLatin1String("src"), Qt::CaseInsensitive) != 0
                 && name.compare(QLatin1String("href"), Qt::CaseInsensitive) != 0)
                || !value.startsWith(QLatin1String("http://www.example.org/")))
                continue;
            if (value.startsWith(base))
                ++whole;
            else
                problems << QStringLiteral("%1 %2 %3").arg(e.tagName(), name, value);
        }
    }
    if (whole == 0)
        problems << QStringLiteral("no source address under the base URL");
    return problems;
}

// Every file below folder, hidden ones too, as relative paths, sorted.
inline QStringList filesBelow(const QString &folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    out.sort();
    return out;
}

// Every file below folder (filesBelow) with its bytes.
inline QHash<QString, QByteArray> snapshot(const QString &folder)
{
    QHash<QString, QByteArray> out;
    for (const QString &name : filesBelow(folder))
        out.insert(name, readFile(folder + name));
    return out;
}

// The files in which two snapshots differ (added, gone or changed), sorted; empty when equal.
inline QStringList snapshotDifference(const QHash<QString, QByteArray> &a, const QHash<QString, QByteArray> &b)
{
    QStringList out;
    for (auto it = a.cbegin(); it != a.cend(); ++it)
        if (!b.contains(it.key()) || b.value(it.key()) != it.value())
            out << it.key();
    for (auto it = b.cbegin(); it != b.cend(); ++it)
        if (!a.contains(it.key()))
            out << it.key();
    out.sort();
    return out;
}

// The modification time of every file below folder (filesBelow).
inline QHash<QString, QDateTime> modificationTimes(const QString &folder)
{
    QHash<QString, QDateTime> out;
    for (const QString &name : filesBelow(folder))
        out.insert(name, QFileInfo(folder + name).lastModified());
    return out;
}

// Makes folder hold exactly the files of a snapshot (written by snapshot()), with the
// modification times given (modificationTimes()), as a run that changed nothing leaves them.
inline bool restore(const QString &folder, const QHash<QString, QByteArray> &files,
                    const QHash<QString, QDateTime> &times = {})
{
    QDir(folder).removeRecursively();
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        QDir().mkpath(QFileInfo(folder + it.key()).absolutePath());
        QFile f(folder + it.key());
        if (!f.open(QIODevice::WriteOnly) || f.write(it.value()) != it.value().size() || !f.flush())
            return false;
        if (times.contains(it.key()) && !f.setFileTime(times.value(it.key()), QFileDevice::FileModificationTime))
            return false;
    }
    return QDir().mkpath(folder);
}

// The names a run's note gives as looking left over (kept for lack of proof).
inline QStringList namedLeftovers(const ExportResult &r)
{
    QStringList out;
    for (const ExportProblem &p : r.problems)
        if (p.severity == ExportProblem::Warning && p.message.contains(QStringLiteral("sehen nach Resten")))
            out << p.message.mid(p.message.lastIndexOf(QStringLiteral(": ")) + 2).split(QStringLiteral(", "));
    return out;
}

// The failures of a run as "item: message".
inline QStringList failureLines(const ExportResult &r)
{
    QStringList out;
    for (const ExportProblem &p : r.problems)
        if (p.severity == ExportProblem::Failure)
            out << p.item + QStringLiteral(": ") + p.message;
    return out;
}

// The project and its folder as the previous release left them: pages with its mark, which
// named no project, register rows without hash and folder, and every time as a local time
// without zone in the zone of that moment.
inline bool makePreviousRelease(const QString &site)
{
    QDirIterator it(site, { QStringLiteral("*.htm"), QStringLiteral("*.php") }, QDir::Files);
    const QRegularExpression mark(QStringLiteral("<!-- erstellt mit Galvora, Projekt [^ ]+ -->\r\n"));
    while (it.hasNext()) {
        const QString path = it.next();
        const QDateTime modified = QFileInfo(path).lastModified();
        QString text = QString::fromUtf8(readFile(path));
        text.replace(mark, QString());
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0 || !f.flush()
            || !f.setFileTime(modified, QFileDevice::FileModificationTime))
            return false;
    }
    // The corner pictures with the mark of that release, which named no project.
    for (const QString &name : QDir(site + QStringLiteral("vok")).entryList({ QStringLiteral("ecke-*.jpg") }, QDir::Files)) {
        const QString path = site + QStringLiteral("vok/") + name;
        const QDateTime modified = QFileInfo(path).lastModified();
        const QByteArray bytes = markPicture(unmarkedPicture(readFile(path)));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush()
            || !f.setFileTime(modified, QFileDevice::FileModificationTime))
            return false;
    }
    auto local = [](const QVariant &v) {
        return v.isNull() ? v : QVariant(dbDateValue(v).toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
    };
    // Each time of a column as that release kept it.
    auto localTimes = [&local](const QString &table, const QString &key, const QString &column) {
        QSqlQuery q(dbProjekt());
        QList<QVariantList> rows;
        if (!q.exec(QStringLiteral("SELECT %1, %2 FROM %3").arg(key, column, table)))
            return false;
        while (q.next())
            rows << QVariantList { local(q.value(1)), q.value(0) };
        for (const QVariantList &row : std::as_const(rows))
            if (!exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?").arg(table, column, key), row))
                return false;
        return true;
    };
    if (!localTimes(QStringLiteral("Dateien"), QStringLiteral("rowid"), QStringLiteral("dateidatum"))
        || !localTimes(QStringLiteral("Seite"), QStringLiteral("id"), QStringLiteral("changingdate")))
        return false;
    const std::optional<QString> gen = readSetting(QStringLiteral("lastgendate"));
    if (!gen || !writeSetting(QStringLiteral("lastgendate"), local(*gen).toString()))
        return false;
    for (const char *column : { "pruefsumme", "ordner" })
        if (!exec(QStringLiteral("ALTER TABLE Dateien DROP COLUMN ") + QLatin1String(column)))
            return false;
    // It kept no record in the folder.
    QFile::remove(site + FolderRecord::fileName());
    return exec(QStringLiteral("DELETE FROM Einstellungen WHERE Einstellung IN ('projektkennung', 'lastgentree', "
                                        "'lastgenordner', 'projektschluessel', 'projektort', 'lastgenlauf')"));
}

} // namespace fixture

/*
 * Builds a synthetic benchmark project: the empty project database from the program folder is
 * copied to the given path, coloured JPEG pictures are written into a folder beside it, and the
 * page table is refilled through the open project. generateProject does the file work and opens
 * and closes the project around writePages, which is declared ahead and writes every page in one
 * transaction. Page IDs come from treeIds, which lays out two-digit segments below the home page
 * "00". Errors are printed to stderr through err().
 */
#include "projectgen.h"

#include "apppaths.h"
#include "projectdb.h"

#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <QUrl>

namespace {

QTextStream &err()
{
    // One static stream, so every message of this file shares the same stderr stream.
    static QTextStream s(stderr);
    return s;
}

bool exec(QSqlQuery &q)
{
    if (q.exec())
        return true;
    err() << "SQL: " << q.lastError().text() << Qt::endl;
    return false;
}

// The IDs of a tree of n pages below the home page, four levels deep at most, filled level by
// level so that every level is used: branching b, the smallest that holds n pages.
QStringList treeIds(int n)
{
    int b = 1;
    // Picks the smallest branching whose four levels b+b²+b³+b⁴ reach n, capped at 99 so each
    // level fits two digits; for n = 30, b = 1 gives 4 and b = 2 gives exactly 30.
    while (b < 99 && b + b * b + b * b * b + b * b * b * b < n)
        ++b;
    QStringList ids;
    QStringList level { QString() };
    // Stops as soon as n IDs exist, so for n = 30 and b = 2 the levels hold 2, 4, 8 and 16 pages;
    // n ≤ 0 gives an empty list.
    for (int depth = 1; depth <= 4 && ids.size() < n; ++depth) {
        QStringList next;
        for (const QString &parent : level)
            for (int i = 1; i <= b && ids.size() < n; ++i) {
                // A child's ID is its parent's ID plus a two-digit index, so "01" has children
                // "0101" and "0102".
                const QString id = parent + QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
                ids << id;
                next << id;
            }
        level = next;
    }
    // Sorting the strings puts each parent before its children: "01" < "0101" < "0102" < "02".
    ids.sort();
    return ids;
}

bool writePages(const QString &pictures, int pictureCount, int pages);

} // namespace

bool generateProject(const QString &project, int pages, int pictureCount)
{
    const QString templ = AppPaths::programFolder() + QStringLiteral("/gvrleer.db");
    // QFile::copy does not overwrite, so any older project at this path is removed first.
    QFile::remove(project);
    // Owner read and write are set so the copy is writable whatever the template's permissions
    // are.
    if (!QFile::copy(templ, project) || !QFile::setPermissions(project, QFile::ReadOwner | QFile::WriteOwner)) {
        err() << "cannot create " << project << " from " << templ << Qt::endl;
        return false;
    }
    // Pictures beside the project: the pages refer to them by file addresses, as inserted pictures do.
    const QString pictures = QFileInfo(project).absolutePath() + QLatin1Char('/') + QFileInfo(project).completeBaseName()
        + QStringLiteral("-bilder/");
    QDir().mkpath(pictures);
    for (int i = 0; i < pictureCount; ++i) {
        QImage img(160, 120, QImage::Format_RGB32);
        // The hue steps 37 degrees per picture, so neighbouring pictures differ in colour.
        img.fill(QColor::fromHsv((i * 37) % 360, 160, 220));
        if (!img.save(pictures + QStringLiteral("Foto%1.JPG").arg(i), "JPEG", 80)) {
            err() << "cannot write pictures into " << pictures << Qt::endl;
            return false;
        }
    }
    ProjectOpenError error;
    if (!openProjectDb(project, &error)) {
        err() << "cannot open " << project << ": " << error.text << Qt::endl;
        return false;
    }
    const bool written = writePages(pictures, pictureCount, pages);
    if (written)
        writeSetting(QStringLiteral("Titel"), QStringLiteral("Benchmark"));
    closeProjectDb();
    return written;
}

namespace {

// The pages of the synthetic project, in one transaction of the open project. The database
// handles live only here, so that the project closes cleanly afterwards.
bool writePages(const QString &pictures, int pictureCount, int pages)
{
    QSqlDatabase db = dbProjekt();
    db.transaction();
    QSqlQuery q(db);
    // Clears the template's pages, so only the generated pages remain.
    if (!q.exec(QStringLiteral("DELETE FROM Seite")))
        return false;
    q.prepare(QStringLiteral("INSERT INTO Seite (id, \"Überschrift\", html, \"seitentyp-id\", dateiname, script, "
                             "changingdate) VALUES (?, ?, ?, ?, ?, ?, ?)"));
    QStringList ids { QStringLiteral("00") };
    // The home page counts as one of the pages, so the tree gets one fewer; pages = 1 leaves only
    // "00".
    ids << treeIds(pages - 1);
    const QDateTime t0 = QDateTime::currentDateTime().addDays(-1);
    const QString lorem = QStringLiteral("<p>Dies ist ein Absatz mit etwas Text über Fotos, Reisen und Grüße aus dem "
                                         "Süden. Noch ein Satz, damit die Seite nach einer Seite aussieht.</p>");
    for (int i = 0; i < ids.size(); ++i) {
        const QString &id = ids.at(i);
        const QString heading = id == QLatin1String("00") ? QStringLiteral("Startseite") : QStringLiteral("Seite ") + id;
        QString html = QStringLiteral("<h3 style=\"font-size:16pt;\" id=\"ueberschrift\">") + heading
            + QStringLiteral("</h3>\r\n");
        for (int k = 0; k < 3; ++k)
            html += lorem;
        for (int k = 0; k < 2; ++k) {
            // Two pictures per page, cycling through them: page 3 uses Foto6 and Foto7.
            const QString pic = pictures + QStringLiteral("Foto%1.JPG").arg((i * 2 + k) % pictureCount);
            const QString url = QUrl::fromLocalFile(pic).toString();
            html += QStringLiteral("<div align=\"center\"><br /><a href='%1' target=_blank><img border=0 alt=\"foto\" "
                                   "src=\"%1\" /></a><br /></div>\r\n")
                        .arg(url);
        }
        // Pages 3, 13, 23 and so on get a popup link.
        if (i % 10 == 3)
            html += QStringLiteral("<a href=\"javascript:popupfenster('%1','Bild')\">Popup</a>")
                        .arg(QUrl::fromLocalFile(pictures + QStringLiteral("Foto1.JPG")).toString());
        q.addBindValue(id);
        q.addBindValue(heading);
        q.addBindValue(html);
        // Every 17th page (i = 16, 33, …) gets page type 3, all others type 1.
        q.addBindValue(i % 17 == 16 ? 3 : 1);
        q.addBindValue(QStringLiteral("*.htm"));
        q.addBindValue(QVariant());
        // Change dates start a day back and rise one second per page, so each page has its own.
        q.addBindValue(dbDateText(t0.addSecs(i)));
        if (!exec(q))
            return false;
    }
    if (!db.commit()) {
        err() << "SQL: " << db.lastError().text() << Qt::endl;
        return false;
    }
    return true;
}

} // namespace

// The whole path of a page from a click on its node in the page tree until its text is shown:
// the page read from the project, put into the editor, laid out and painted. A large page (a
// table of many rows, as an order list or a price list is) is timed against a small one.
#include "clickbench.h"

#include "apppaths.h"
#include "globals.h"
#include "mainform.h"
#include "messages.h"
#include "pagetree.h"
#include "projectdb.h"
#include "webeditor.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTreeWidget>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <algorithm>
#include <memory>

namespace {

QString tablePage(int rows)
{
    QString html = QStringLiteral("<h3 id=\"ueberschrift\">Preisliste</h3>\n<table border=\"1\" cellpadding=\"2\" "
                                  "cellspacing=\"0\" width=\"100%\"><tbody>");
    for (int i = 1; i <= rows; ++i)
        html += QStringLiteral("<tr><td>%1</td><td><b>Artikel %1</b> Beschreibung mit Umlauten äöü</td>"
                               "<td align=\"right\">%2,%3 €</td><td><font color=\"#336699\">lieferbar</font></td></tr>\n")
                    .arg(i)
                    .arg(i * 7 % 1000)
                    .arg(i % 100, 2, 10, QLatin1Char('0'));
    return html + QStringLiteral("</tbody></table>");
}

bool makeProject(const QString &path, int rows, QString *bigHtml)
{
    QFile::remove(path);
    if (!QFile::copy(AppPaths::programFolder() + QStringLiteral("/gvrleer.db"), path))
        return false;
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    if (!openProjectDb(path))
        return false;
    *bigHtml = tablePage(rows);
    QSqlQuery q(dbProjekt());
    q.exec(QStringLiteral("DELETE FROM Seite"));
    const QList<QStringList> pages{{"00", "Start", "<h3 id=\"ueberschrift\">Start</h3><p>Willkommen</p>"},
                                   {"01", "Preisliste", *bigHtml},
                                   {"02", "Kontakt", "<h3 id=\"ueberschrift\">Kontakt</h3><p>Adresse</p>"}};
    for (const QStringList &p : pages) {
        q.prepare(QStringLiteral("INSERT INTO Seite (id, \"Überschrift\", html, \"seitentyp-id\", dateiname) "
                                 "VALUES (?, ?, ?, 1, '*.htm')"));
        q.addBindValue(p.at(0));
        q.addBindValue(p.at(1));
        q.addBindValue(p.at(2));
        if (!q.exec())
            return false;
    }
    return q.exec(QStringLiteral("INSERT INTO Einstellungen (Einstellung, Wert) VALUES ('LastActivePage', '00')"));
}

// Runs js in the editor's world and waits for its answer.
QVariant ask(WebEditor &editor, const QString &js)
{
    bool done = false;
    QVariant answer;
    editor.view()->page()->runJavaScript(js, QWebEngineScript::ApplicationWorld, [&](const QVariant &v) {
        answer = v;
        done = true;
    });
    QElapsedTimer clock;
    clock.start();
    while (!done && clock.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    return answer;
}

// Watches, frame by frame, for the page whose heading is `heading` to be in the editor; the
// moment (milliseconds since the epoch) of the frame after the one that drew it first is kept in
// the engine, so that work the engine does after that frame does not delay it.
void watchForPage(WebEditor &editor, const QString &heading)
{
    ask(editor, QStringLiteral("window.__gvShownAt = 0; (function () { let seen = false; function tick() {"
                               " if (seen) { window.__gvShownAt = Date.now(); return; }"
                               " const h = document.getElementById('ueberschrift');"
                               " seen = !!h && h.textContent === %1; requestAnimationFrame(tick); }"
                               " requestAnimationFrame(tick); })(); true")
                    .arg(QString::fromUtf8(QJsonDocument(QJsonArray { heading }).toJson(QJsonDocument::Compact)).mid(1).chopped(1)));
}

// The moment the watched page was first drawn.
qint64 shownAt(WebEditor &editor)
{
    QElapsedTimer clock;
    clock.start();
    qint64 shown = 0;
    while ((shown = ask(editor, QStringLiteral("window.__gvShownAt")).toLongLong()) == 0 && clock.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    return shown;
}

// Waits until the engine has laid out and drawn what it holds now.
void waitUntilPainted(WebEditor &editor)
{
    ask(editor, QStringLiteral("window.__gvPainted = 0; requestAnimationFrame(() => requestAnimationFrame(() => "
                               "{ window.__gvPainted = 1; })); true"));
    QElapsedTimer clock;
    clock.start();
    while (ask(editor, QStringLiteral("window.__gvPainted")).toInt() == 0 && clock.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}

void settle(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

int clickBench(int rows)
{
    QTextStream out(stdout);
    QTemporaryDir home;
    AktSprache = QStringLiteral("GER");
    if (!OpenLanguageDb()) {
        out << "no language database\n";
        return 1;
    }
    QString bigHtml;
    if (!makeProject(home.filePath(QStringLiteral("p.db")), rows, &bigHtml)) {
        out << "the project could not be made\n";
        return 1;
    }
    auto *editor = new WebEditor;
    auto window = std::make_unique<Mainform>(editor, editor->widget());
    window->resize(1200, 800);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()) || !editor->waitUntilReady(60000)
        || !window->einstellungenladen(nullptr)) {
        out << "the window did not come up\n";
        return 1;
    }
    window->ZeigeStruktur();
    window->loadCurrentPage();
    out << "large page: " << bigHtml.toUtf8().size() / 1024 << " KB, " << rows << " table rows\n";

    auto click = [&](const QString &key) {
        QTreeWidgetItem *node = window->pageTree()->ensureNode(key);
        window->TreeView1->scrollToItem(node);
        QTest::mouseClick(window->TreeView1->viewport(), Qt::LeftButton, {}, window->TreeView1->visualItemRect(node).center());
    };
    QList<double> large, largeLoaded, small;
    const int runs = 7;
    for (int i = 0; i < runs; ++i) {
        for (const QString &key : {QStringLiteral("@02"), QStringLiteral("@01"), QStringLiteral("@00")}) {
            watchForPage(*editor, window->pageTree()->node(key)->text(0));
            QElapsedTimer clock;
            clock.start();
            const qint64 clicked = QDateTime::currentMSecsSinceEpoch();
            click(key);
            const double loaded = clock.nsecsElapsed() / 1e6;
            const double shown = double(shownAt(*editor) - clicked);
            waitUntilPainted(*editor);
            if (window->AktSeitenKey != key) {
                out << "the page " << key << " was not shown\n";
                return 1;
            }
            if (key == QLatin1String("@01")) {
                largeLoaded << loaded;
                large << shown;
            } else if (key == QLatin1String("@02")) {
                small << shown;
            }
            settle(300);
        }
    }
    if (!editor->bodyInnerHTML().contains(QStringLiteral("Willkommen"))) {
        out << "the home page is not in the editor\n";
        return 1;
    }
    // The large page, once shown, is whole in the editor.
    click(QStringLiteral("@01"));
    waitUntilPainted(*editor);
    if (editor->bodyInnerHTML() != bigHtml) {
        out << "the large page came back changed\n";
        return 1;
    }
    out << Qt::fixed;
    out.setRealNumberPrecision(1);
    out << "median of " << runs << " clicks, from the click until the text is shown:\n"
        << "  large page, first screen drawn: " << median(large) << " ms\n"
        << "  large page, window free again:  " << median(largeLoaded) << " ms\n"
        << "  small page, first screen drawn: " << median(small) << " ms\n";
    window.reset();
    closeProjectDb();
    return 0;
}

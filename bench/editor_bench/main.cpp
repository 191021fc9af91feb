// Times what the page store does with a large page: the page's HTML into the
// editor until it is complete, the body's HTML back out, and the body set again.
// Run headless: QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1 (as root)
// QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu ./editor_bench [kilobytes]
// With "--click [rows]" (default 2000): the whole path from a click on a page in the main
// window's page tree until its text is shown (clickbench.h).
// With "--paste [kilobytes]" (default 1024): a paste of that much HTML (paragraphs) from the
// clipboard until the body read back, as a save reads it, holds all of it.
// With "--paste-save [kilobytes]" (default 5120): a browser's clipboard of that much pasted and
// the page saved at once (pastesavebench.h).
#include "clickbench.h"
#include "pastesavebench.h"
#include "webeditor.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QTextStream>
#include <QWidget>

#include <algorithm>

namespace {

// A thumbnail table of sub-pages, four to a row, as the thumbnail maker writes it,
// with a real 120 x 90 JPEG for every thumbnail in `folder`.
QString thumbnailTable(int targetBytes, const QString &folder)
{
    QString rows;
    int n = 0;
    while (rows.size() < targetBytes) {
        rows += QStringLiteral("<tr>");
        for (int c = 0; c < 4; ++c, ++n) {
            const QString name = QStringLiteral("thumb_%1.jpg").arg(n, 4, 10, QLatin1Char('0'));
            QImage thumb(120, 90, QImage::Format_RGB32);
            thumb.fill(QColor::fromHsv((n * 37) % 360, 160, 220));
            thumb.save(folder + QLatin1Char('/') + name, "JPEG", 80);
            rows += QStringLiteral("<td align=\"center\" valign=\"top\" width=\"25%\"><a href=\"seite%1.htm\">"
                                   "<img src=\"file://%2/%3\" border=\"0\" width=\"120\" "
                                   "height=\"90\" alt=\"Bild %1\"></a><br><font size=\"2\"><b>Seite %1:</b> Überschrift</font></td>")
                        .arg(n, 4, 10, QLatin1Char('0'))
                        .arg(folder, name);
        }
        rows += QStringLiteral("</tr>");
    }
    return QStringLiteral("<h3 align=\"center\" style=\"font-size:16pt;\" id=\"ueberschrift\">Vorschaubilder</h3>\n"
                          "<div id=\"thumbs\"><table border=\"0\" cellpadding=\"4\" cellspacing=\"0\" width=\"100%\"><tbody>")
        + rows + QStringLiteral("</tbody></table></div>");
}

// Lets the engine finish laying out and loading the pictures of what it was given.
void settle()
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}

// Shows the editor at the bench's size and waits until it is ready.
bool startEditor(WebEditor &editor, QTextStream &out)
{
    editor.widget()->resize(1000, 800);
    editor.widget()->show();
    if (editor.waitUntilReady(60000))
        return true;
    out << "the editor did not start\n";
    return false;
}

// Pastes paragraphs as HTML from the clipboard and reads the body back until it holds them.
int pasteBench(int kilobytes)
{
    QTextStream out(stdout);
    WebEditor editor;
    if (!startEditor(editor, out))
        return 1;
    editor.setCallTimeout(600000);
    QString html;
    int n = 0;
    for (; html.size() < kilobytes * 1024; ++n)
        html += QStringLiteral("<p>Absatz %1 mit etwas <b>Text</b>, wie ihn ein Bericht hat</p>").arg(n);
    const QString last = QStringLiteral("<p>Absatz %1 mit").arg(n - 1);
    QList<double> times;
    for (int i = 0; i < 3; ++i) {
        editor.setDocumentHTML(QStringLiteral("<p>eins</p>"));
        editor.waitUntilReady(60000);
        auto *data = new QMimeData;
        data->setHtml(html);
        QGuiApplication::clipboard()->setMimeData(data);
        editor.ExecCommand(DECMD_SELECTALL, OLECMDEXECOPT_DONTPROMPTUSER);
        editor.collapseSelection(false);
        QElapsedTimer clock;
        clock.start();
        editor.ExecCommand(DECMD_PASTE, OLECMDEXECOPT_DODEFAULT);
        // A large paste is read off the page first; until then a read gets the page before it.
        QString body = editor.bodyInnerHTML();
        while (!body.contains(last) && clock.elapsed() < 600000) {
            QElapsedTimer pause;
            pause.start();
            while (pause.elapsed() < 20)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            body = editor.bodyInnerHTML();
        }
        times << clock.nsecsElapsed() / 1e6;
        if (!body.contains(last)) {
            out << "the body read back lacks the paste\n";
            return 1;
        }
    }
    out << Qt::fixed;
    out.setRealNumberPrecision(1);
    out << "paste of " << kilobytes << " KB until read back whole, median of 3: " << median(times) << " ms\n";
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--click") == 0)
        return clickBench(argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 2000);
    if (argc > 1 && qstrcmp(argv[1], "--paste-save") == 0)
        return pasteSaveBench(argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 5120);
    if (argc > 1 && qstrcmp(argv[1], "--paste") == 0)
        return pasteBench(argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 1024);
    const int kilobytes = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 300;
    // "--settled": read back only after the engine has laid the page out.
    const bool settled = argc > 2 && qstrcmp(argv[2], "--settled") == 0;
    QTextStream out(stdout);

    QElapsedTimer clock;
    clock.start();
    WebEditor editor;
    if (!startEditor(editor, out))
        return 1;
    out << "editor started in " << clock.elapsed() << " ms\n";

    QTemporaryDir vok;
    const QString body = thumbnailTable(kilobytes * 1024, vok.path());
    // The page store gives the editor a page's HTML as its document.
    const QString &document = body;
    out << "page: " << body.toUtf8().size() / 1024 << " KB of page HTML, " << body.count(QStringLiteral("<img")) << " pictures\n";

    QList<double> load, readBody, readBody2, selectAll, readDocument, setBody;
    const int runs = 7;
    for (int i = 0; i < runs; ++i) {
        clock.restart();
        editor.setDocumentHTML(document);
        if (!editor.waitUntilReady(60000)) {
            out << "load did not complete\n";
            return 1;
        }
        load << clock.nsecsElapsed() / 1e6;
        if (settled)
            settle();

        clock.restart();
        const QString back = editor.bodyInnerHTML();
        readBody << clock.nsecsElapsed() / 1e6;
        if (back != body) {
            out << "the body read back differs from the page loaded\n";
            return 1;
        }

        clock.restart();
        editor.bodyInnerHTML();
        readBody2 << clock.nsecsElapsed() / 1e6;

        clock.restart();
        const QString whole = editor.DocumentHTML();
        readDocument << clock.nsecsElapsed() / 1e6;
        if (!whole.contains(body)) {
            out << "the document read back lacks the page\n";
            return 1;
        }

        clock.restart();
        editor.ExecCommand(DECMD_SELECTALL, OLECMDEXECOPT_DONTPROMPTUSER);
        const int bold = editor.QueryStatus(DECMD_BOLD);
        selectAll << clock.nsecsElapsed() / 1e6;
        if (bold != DECMDF_NINCHED) {
            out << "the whole page should be partly bold, status " << bold << "\n";
            return 1;
        }

        clock.restart();
        editor.setBodyInnerHTML(back);
        setBody << clock.nsecsElapsed() / 1e6;
        settle();
    }
    out << Qt::fixed;
    out.setRealNumberPrecision(1);
    out << "median of " << runs << " runs:\n"
        << "  document in until complete: " << median(load) << " ms\n"
        << "  body HTML out:              " << median(readBody) << " ms\n"
        << "  body HTML out again:        " << median(readBody2) << " ms\n"
        << "  document HTML out:          " << median(readDocument) << " ms\n"
        << "  select all with statuses:   " << median(selectAll) << " ms\n"
        << "  body HTML in:               " << median(setBody) << " ms\n"
        << "  load and read back:         " << median(load) + median(readBody) << " ms\n";
    return 0;
}

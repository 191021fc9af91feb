// A paste from a browser's clipboard (text/html beside text/plain: paragraphs, as a long report
// copied from a web page) and a save asked for right after it, as "Seite speichern" asks: the
// page store reads the body with the editor's own time limit. Prints how long the save waited,
// what it got (the page before the paste, the paste whole, or nothing, when the editor did not
// answer) and how long until the paste was whole in the page. Run it on a busy core to see what
// a loaded machine makes of it:
//   taskset -c 3 ./editor_bench --paste-save 5120   (beside busy loops on core 3)
#include "pastesavebench.h"

#include "webeditor.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QMimeData>
#include <QTextStream>
#include <QWidget>

int pasteSaveBench(int kilobytes)
{
    QTextStream out(stdout);
    out << Qt::fixed;
    out.setRealNumberPrecision(1);
    WebEditor editor;
    editor.widget()->resize(1000, 800);
    editor.widget()->show();
    if (!editor.waitUntilReady(120000)) {
        out << "the editor did not start\n";
        return 1;
    }
    QString html = QStringLiteral("<meta charset='utf-8'>");
    QString text;
    int paragraphs = 0;
    for (; html.size() < kilobytes * 1024; ++paragraphs) {
        const QString line = QStringLiteral("Absatz %1 aus einem Bericht").arg(paragraphs, 5, 10, QLatin1Char('0'));
        html += QStringLiteral("<p>") + line + QStringLiteral(" mit <b>etwas</b> Text</p>");
        text += line + QStringLiteral(" mit etwas Text\n");
    }
    const QString last = QStringLiteral("Absatz %1 aus").arg(paragraphs - 1, 5, 10, QLatin1Char('0'));
    const QString before = QStringLiteral("<p>eins</p>");
    out << "clipboard: " << html.toUtf8().size() / 1024 << " KB of HTML beside " << text.toUtf8().size() / 1024
        << " KB of text, " << paragraphs << " paragraphs\n";

    editor.setDocumentHTML(before);
    editor.waitUntilReady(120000);
    auto *data = new QMimeData;
    data->setHtml(html);
    data->setText(text);
    QGuiApplication::clipboard()->setMimeData(data);
    editor.ExecCommand(DECMD_SELECTALL, OLECMDEXECOPT_DONTPROMPTUSER);
    editor.collapseSelection(false);

    QElapsedTimer clock;
    clock.start();
    editor.ExecCommand(DECMD_PASTE, OLECMDEXECOPT_DODEFAULT);
    const double pasted = clock.nsecsElapsed() / 1e6;
    // The save: the page store reads the body and stores nothing when the editor did not answer.
    const QString saved = editor.bodyInnerHTML();
    const double save = clock.nsecsElapsed() / 1e6 - pasted;
    const QString got = !editor.answered() ? QStringLiteral("nothing (the editor did not answer)")
        : saved.contains(last)             ? QStringLiteral("the paste whole")
        : saved == before                  ? QStringLiteral("the page before the paste")
                                           : QStringLiteral("a part of the paste");
    // Then the paste goes on (or is already in) until a save finds it whole.
    QElapsedTimer waited;
    waited.start();
    bool whole = saved.contains(last);
    while (!whole && waited.elapsed() < 1800 * 1000) {
        QElapsedTimer pause;
        pause.start();
        while (pause.elapsed() < 500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        whole = editor.bodyInnerHTML().contains(last);
    }
    const double wholeAfter = clock.nsecsElapsed() / 1e6;
    out << "paste command returned after:   " << pasted << " ms\n"
        << "save right after it waited:     " << save << " ms and stored " << got << "\n"
        << "paste whole in a save after:    " << (whole ? QString::number(wholeAfter, 'f', 1) + QStringLiteral(" ms") : QStringLiteral("never (30 min)"))
        << "\n";
    return whole ? 0 : 1;
}

// A paste from a browser's clipboard (text/html beside text/plain: paragraphs, as a long report
// copied from a web page) and a save asked for right after it, as "Seite speichern" asks: the
// page store reads the body with the editor's own time limit. Prints how long the save waited,
// what it got (the page before the paste, the paste whole, or nothing, when the editor did not
// answer), the longest waits for an answer and for a save while the paste went on, and how long
// until a save had the paste whole and until it was in the page. Run it on a busy core to see
// what a loaded machine makes of it:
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
    // Then the paste goes on until it is in the page (its progress bar gone). Meanwhile the
    // editor is asked something small every 100 ms, and the page is saved every 5 s: the longest
    // waits tell whether any step of the paste held the editor.
    auto *progress = editor.widget()->findChild<QWidget *>(QStringLiteral("pasteProgress"));
    double longestAnswer = 0, longestSave = save, wholeAfter = -1;
    bool whole = saved.contains(last);
    if (whole)
        wholeAfter = clock.nsecsElapsed() / 1e6;
    QElapsedTimer sinceSave;
    sinceSave.start();
    while (clock.elapsed() < 1800 * 1000) {
        QElapsedTimer pause;
        pause.start();
        while (pause.elapsed() < 100)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (!progress)
            progress = editor.widget()->findChild<QWidget *>(QStringLiteral("pasteProgress"));
        const bool going = progress && progress->isVisible();
        QElapsedTimer asked;
        asked.start();
        editor.body();
        longestAnswer = qMax(longestAnswer, asked.nsecsElapsed() / 1e6);
        if (sinceSave.elapsed() >= 5000 || !going) {
            asked.restart();
            const QString body = editor.bodyInnerHTML();
            longestSave = qMax(longestSave, asked.nsecsElapsed() / 1e6);
            sinceSave.restart();
            if (!whole && body.contains(last)) {
                whole = true;
                wholeAfter = clock.nsecsElapsed() / 1e6;
            }
            if (!going && whole)
                break;
        }
    }
    const double inPage = clock.nsecsElapsed() / 1e6;
    out << "paste command returned after:   " << pasted << " ms\n"
        << "save right after it waited:     " << save << " ms and stored " << got << "\n"
        << "longest wait for an answer:     " << longestAnswer << " ms\n"
        << "longest save during the paste:  " << longestSave << " ms\n"
        << "paste whole in a save after:    " << (whole ? QString::number(wholeAfter, 'f', 1) + QStringLiteral(" ms") : QStringLiteral("never (30 min)"))
        << "\n"
        << "paste in the page after:        " << inPage << " ms\n";
    return whole ? 0 : 1;
}

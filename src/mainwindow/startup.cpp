#include "startup.h"

#include "endrequests.h"
#include "frmstartbild.h"
#include "globals.h"
#include "mainform.h"
#include "messages.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QSessionManager>

#include <cstdio>
#include <unistd.h>

#ifdef GALVORA_HAVE_WEBEDITOR
#include "webeditor.h"
#else
#include "fakehtmleditor.h"
#endif

int runGalvora(QApplication &app)
{
    QPointer<FrmStartbild> splash = new FrmStartbild;
    splash->setAttribute(Qt::WA_DeleteOnClose);
    setSplashHider([splash] {
        if (splash)
            splash->hide();
    });
    splash->show();
    QApplication::processEvents();

    OpenLanguageDb();
    QApplication::processEvents();

#ifdef GALVORA_HAVE_WEBEDITOR
    auto *editor = new WebEditor;
    QWidget *view = editor->widget();
#else
    auto *editor = new FakeHtmlEditor;
    QWidget *view = new QLabel(QStringLiteral("Der HTML-Editor ist in diesem Build nicht enthalten."));
#endif
    auto window = std::make_unique<Mainform>(editor, view);
    window->Form_Load();
    hideSplashIfVisible();
    setSplashHider({});
    if (splash)
        splash->close();
    if (window->isUnloaded())
        return 0;
    return runMainform(app, std::move(window));
}

int runMainform(QApplication &app, std::unique_ptr<Mainform> window)
{
    // The program ends with the unload, however it came: a nested loop started after the
    // window closed (a wait for the editor) would drop a quit that was only posted.
    QObject::connect(window.get(), &Mainform::unloaded, &app, [] { QCoreApplication::exit(0); });
    // An end from outside stores the page and closes the project without a question, and the
    // program ends right there, wherever the request found it (a question open, a paste being
    // read): the loops around that place would wait for answers nobody gives.
    EndRequests ends;
    Mainform *w = window.get();
    QObject::connect(&ends, &EndRequests::ending, w, [w] {
        w->endWithoutQuestions();
        std::fflush(nullptr);
        ::_exit(0);
    });
    QObject::connect(&app, &QGuiApplication::commitDataRequest, w, [w](QSessionManager &) {
        w->storePageWithoutQuestions();
    });
    const int code = app.exec();
    window.reset();
    return code;
}

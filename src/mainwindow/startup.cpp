#include "startup.h"

#include "frmstartbild.h"
#include "globals.h"
#include "mainform.h"
#include "messages.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>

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
    auto *window = new Mainform(editor, view);
    window->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<Mainform> guard = window;
    window->Form_Load();
    hideSplashIfVisible();
    setSplashHider({});
    if (splash)
        splash->close();
    if (!guard || guard->isUnloaded())
        return 0;
    return app.exec();
}

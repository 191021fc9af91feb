/*
 * Starts the Qt application, sets its name and installs the Qt prompter and the accessible names.
 * With GALVORA_HAVE_MAINWINDOW defined it hands the application to runGalvora; otherwise it reads
 * the language from the ini file and shows a plain 800 by 600 window titled by programTitle.
 */
#include "accessiblenames.h"
#include "globals.h"
#include "ini.h"
#include "messages.h"
#include "prompter.h"
#include "qtprompter.h"
#include "setlanguage.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

#ifdef GALVORA_HAVE_MAINWINDOW
#include "startup.h"
#endif

int main(int argc, char **argv)
{
    // The web engine of the editing control shares its graphics contexts with the widgets.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Made after the attribute call, since Qt reads that attribute when the application object is
    // created.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Galvora"));
    installQtPrompter();
    installAccessibleNames();

#ifdef GALVORA_HAVE_MAINWINDOW
    return runGalvora(app);
#else
    OpenLanguageDb();
    AktSprache = normaliseLanguage(ReadINI(QStringLiteral("Language"), QStringLiteral("Lang"), iniFilePath()));
    QMainWindow window;
    window.setObjectName(QStringLiteral("Mainform"));
    window.setWindowTitle(programTitle());
    window.setCentralWidget(new QLabel(QStringLiteral("Galvora")));
    window.resize(800, 600);
    window.show();
    Setlanguage(&window);
    return app.exec();
#endif
}

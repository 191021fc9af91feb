/*
 * Opens, creates and switches the project database for the main window. DialogOpenChangeNewDB
 * drives every path: it takes a given or chosen file and retries openProjectDb with another access
 * when the project is in use or cannot be locked. It then loads the settings through
 * projectHost(), upgrades the schema, records the last file and shows the tree and page. When the
 * settings fail to load, it closes the new project and reopens the previous one with its earlier
 * access. NewProject_Click copies the template, writes English texts into the copy when needed and
 * hands the copy to DialogOpenChangeNewDB.
 */
#include "projectopen.h"

#include "apppaths.h"
#include "files.h"
#include "globals.h"
#include "ini.h"
#include "messages.h"
#include "projectdb.h"
#include "projecthost.h"
#include "prompter.h"
#include "uilanguage.h"
#include "update01.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>

namespace {
// Where the file dialogs start: the open project's folder, else the user's documents.
QString dialogFolder()
{
    const QString open = dbProjektPfad();
    if (!open.isEmpty())
        return QFileInfo(open).absolutePath();
    // Some platforms give no documents folder, so an empty location falls back to the home folder.
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return docs.isEmpty() ? QDir::homePath() : docs;
}

// The open dialog until a file is chosen; "" when the user gives up (messages 14 and 15).
QString chooseProjectFile()
{
    // Each cancel with no open project asks message 14. Retry loops back to the dialog; any other
    // answer shows message 15 and gives up with "".
    for (;;) {
        hideSplashIfVisible();
        const QString file = prompter().openFileName(
            inLanguage(AktSprache, QStringLiteral("Datenbank öffnen"), QStringLiteral("Open database")), dialogFolder(),
            projectFileFilter());
        if (!file.isEmpty())
            return file;
        if (dbProjekt().isValid())
            return QString(); // the open project stays open: a cancel is only a cancel
        hideSplashIfVisible();
        if (GetMsg(14, AktSprache.trimmed()) == MsgBox::Retry)
            continue;
        GetMsg(15, AktSprache.trimmed());
        return QString();
    }
}
} // namespace

QString projectFileFilter()
{
    return inLanguage(AktSprache, QStringLiteral("Galvora-Datenbanken (*.db)"), QStringLiteral("Galvora databases (*.db)"));
}

namespace {
// No lock can be taken on the project: Yes opens it for changes all the same, No as a view;
// Cancel, or a box that cannot be shown, opens nothing.
int askWithoutLock(const QString& problem)
{
    const QString text = problem + QStringLiteral("\n\n")
        + uiText(QStringLiteral("Ohne Sperre hält nichts ein zweites Fenster davon ab, das Projekt zugleich zu ändern; was "
                                "das eine speichert, kann das andere dann überschreiben.\n\nJa: trotzdem zum Ändern "
                                "öffnen\nNein: nur zum Ansehen öffnen\nAbbrechen: nicht öffnen"),
                 QStringLiteral("Without a lock nothing keeps a second window from changing the project at the same "
                                "time; what one saves, the other may then overwrite.\n\nYes: open it for changes "
                                "anyway\nNo: open it for viewing only\nCancel: do not open it"));
    return plainMessageBox(text, MsgBox::YesNoCancel | MsgBox::Exclamation | MsgBox::DefaultButton3);
}
} // namespace

bool DialogOpenChangeNewDB(const QString& dbFile)
{
    const QString procedure = QStringLiteral("DialogOpenChangeNewDB");
    ProjectHost& host = projectHost();
    host.setSeiteGeaendert(true);

    QString path;
    // A given name that does not exist falls back to the dialog instead of failing.
    if (!dbFile.isEmpty() && FileExists(dbFile))
        path = dbFile;
    else
        path = chooseProjectFile();
    if (path.isEmpty())
        return false;
    // An absolute path keeps the INI entry and later comparisons of this path independent of the
    // working directory.
    path = QFileInfo(path).absoluteFilePath();

    // These are saved before opening because a successful openProjectDb replaces them, and they
    // are needed to go back when the settings fail to load.
    const QString previous = dbProjektPfad();
    const bool previousReadOnly = projectReadOnly();
    ProjectOpenError error;
    // A project that another window holds for changes is not opened for changes here: the
    // user chooses (that window, another project, a view, or nothing).
    ProjectAccess access = ProjectAccess::Changes;
    // Only InUse and LockUnavailable loop, each time with the access the user picked. Every other
    // error shows its message and ends with false.
    while (!openProjectDb(path, &error, access)) {
        hideSplashIfVisible();
        if (error.kind == ProjectOpenError::InUse) {
            switch (host.projectInUse(path, error.holder)) {
            case ProjectInUseChoice::ReadOnly:
                // The same file is retried as a view, which takes no lock.
                access = ProjectAccess::ReadOnly;
                continue;
            case ProjectInUseChoice::OpenAnother:
                path = chooseProjectFile();
                if (path.isEmpty())
                    return false;
                path = QFileInfo(path).absoluteFilePath();
                // Access goes back to Changes because the newly chosen file is a different project
                // that may be free.
                access = ProjectAccess::Changes;
                continue;
            default:
                return false;
            }
        }
        if (error.kind == ProjectOpenError::LockUnavailable) {
            switch (askWithoutLock(error.text)) {
            case MsgBox::Yes:
                // The next pass opens for changes without taking the lock.
                access = ProjectAccess::ChangesWithoutLock;
                continue;
            case MsgBox::No:
                access = ProjectAccess::ReadOnly;
                continue;
            default:
                return false;
            }
        }
        if (error.kind == ProjectOpenError::PermissionDenied)
            GetMsg(16, AktSprache.trimmed());
        else if (error.kind == ProjectOpenError::Damaged)
            plainMessageBox(error.text, MsgBox::Critical);
        else
            ReportFormA(error.text, error.number, procedure);
        return false;
    }
    // The window learns the access mode before the settings loader runs.
    host.projectAccessChanged();

    QString loadError;
    if (!host.einstellungenladen(&loadError)) {
        // Back to the project that was open, with its settings, its tree and its page in the
        // window again: the loader emptied the editor, which must not be saved as a page.
        closeProjectDb();
        // The previous project reopens as a view if it was one, so going back never turns a view
        // into a project open for changes.
        if (!previous.isEmpty()
            && openProjectDb(previous, nullptr, previousReadOnly ? ProjectAccess::ReadOnly : ProjectAccess::Changes)) {
            host.projectAccessChanged();
            QString again;
            // The tree and page come back only when the old settings load again.
            if (host.einstellungenladen(&again)) {
                host.ZeigeStruktur();
                host.loadCurrentPage();
            }
        } else {
            // Even when nothing was reopened, the window is told that the access changed, since
            // closeProjectDb ended the new project.
            host.projectAccessChanged();
        }
        hideSplashIfVisible();
        ReportFormA(loadError, 0, procedure);
        return false;
    }
    // LastFile is written only after the settings loaded, so a project that failed to load never
    // becomes the last file.
    WriteINI(QStringLiteral("LastFile"), QStringLiteral("File1"), path, iniFilePath());
    UpdDatabase(); // reports its own failure; the project stays usable at its old version
    // The tree and page load after the upgrade, so they read the project at its new version.
    host.ZeigeStruktur();
    host.loadCurrentPage();
    return true;
}

void OpenProject_Click()
{
    DialogOpenChangeNewDB(QString());
}

QString NewProject_Click()
{
    QString file = prompter().saveFileName(inLanguage(AktSprache, QStringLiteral("Datenbank anlegen"),
                                                      QStringLiteral("Create database")),
        dialogFolder() + QStringLiteral("/gvrneu.db"), projectFileFilter());
    if (file.isEmpty())
        return QString();
    QString folder, name, extension;
    SplitPath(file, folder, name, extension);
    if (folder.isEmpty())
        return QString();
    // Only a missing extension gets ".db": "site" becomes "site.db", while "site.txt" keeps its
    // own extension.
    if (extension.isEmpty())
        file += QStringLiteral(".db");
    // The existence check runs after the extension is added, so "site" is refused when "site.db"
    // already exists.
    if (QFileInfo::exists(file)) {
        GetMsg(5, AktSprache.trimmed());
        return QString();
    }
    const QString leer = AppPaths::programFolder() + QStringLiteral("/gvrleer.db");
    if (!FileExists(leer)) {
        GetMsg(6, AktSprache.trimmed());
        return QString();
    }
    // The installed template may be read-only; the project must not be.
    if (!QFile::copy(leer, file)
        || !QFile::setPermissions(
            file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther)) {
        // A partial copy, or one whose permissions could not be set, is removed so no unusable
        // file is left.
        QFile::remove(file);
        GetMsg(16, AktSprache.trimmed());
        return QString();
    }
    // The texts are written through a separate connection before opening, so the settings loader
    // already sees them. A failed write only leaves the German texts.
    writeNewProjectTexts(file);
    if (!DialogOpenChangeNewDB(file)) {
        // The copy is removed unless it became the open project.
        if (QFileInfo(dbProjektPfad()) != QFileInfo(file))
            QFile::remove(file);
        return QString();
    }
    projectHost().showStartWizard(QFileInfo(file).absolutePath() + u'/');
    return file;
}

bool writeNewProjectTexts(const QString& file)
{
    // Any other language keeps the template's German texts and counts as success.
    if (normaliseLanguage(AktSprache) != QLatin1String("ENG"))
        return true;
    // A connection name of its own leaves the project's main connection untouched.
    const QString connection = QStringLiteral("galvora-new-project");
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(file);
        if (db.open()) {
            const QString heading = QStringLiteral("Home page");
            QSqlQuery page(db);
            page.prepare(QStringLiteral("UPDATE Seite SET \"Überschrift\" = ?, html = ? WHERE id = '00'"));
            page.addBindValue(heading);
            page.addBindValue(QStringLiteral("<h3 style=\"font-size:16pt;\" id=\"ueberschrift\">") + heading
                              + QStringLiteral("</h3>\r\n<div>Welcome to your new website! You can change this text in "
                                               "the editor.</div>"));
            QSqlQuery title(db);
            title.prepare(QStringLiteral("UPDATE Einstellungen SET Wert = ? WHERE Einstellung = 'Titel'"));
            title.addBindValue(QStringLiteral("My website"));
            // Both updates must succeed. Short-circuiting skips the title update when the page
            // update fails.
            ok = page.exec() && title.exec();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return ok;
}

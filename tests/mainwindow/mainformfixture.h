#pragma once

// A project for the main window's tests, made from the built template with the pages given,
// and the main window shown over it.

#include "apppaths.h"
#include "fakes.h"
#include "globals.h"
#include "mainform.h"
#include "messages.h"
#include "pagetree.h"
#include "projectdb.h"
#include "testenv.h"

#include <QFile>
#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QTreeWidget>
#include <QVariant>
#include <QtTest>

namespace {

struct Page
{
    QString id;
    QString heading;
    bool expanded = false;
};

// What a main-window test starts from: its own environment, a scripted prompter that
// answers No, and the language database, in German.
inline void startMainformTest(std::unique_ptr<TestEnvironment> &env, std::unique_ptr<FakePrompter> &prompter)
{
    env = std::make_unique<TestEnvironment>();
    prompter = std::make_unique<FakePrompter>();
    prompter->defaultAnswer = MsgBox::No;
    AktSprache = QStringLiteral("GER");
    CloseLanguageDb();
    QVERIFY(OpenLanguageDb());
}

inline bool exec(const QString &sql, const QVariantList &binds = {})
{
    QSqlQuery q(dbProjekt());
    q.prepare(sql);
    for (const QVariant &b : binds)
        q.addBindValue(b);
    if (!q.exec()) {
        qWarning("%s", qPrintable(sql));
        return false;
    }
    return true;
}

inline QVariant value(const QString &sql, const QVariantList &binds = {})
{
    QSqlQuery q(dbProjekt());
    q.prepare(sql);
    for (const QVariant &b : binds)
        q.addBindValue(b);
    if (!q.exec() || !q.next())
        return QVariant();
    return q.value(0);
}

inline QString pageHtml(const QString &id)
{
    return value(QStringLiteral("SELECT html FROM Seite WHERE id = ?"), {id}).toString();
}

inline QString pageHeading(const QString &id)
{
    return value(QStringLiteral("SELECT \"Überschrift\" FROM Seite WHERE id = ?"), {id}).toString();
}

// The built template copied to path and opened as the project; false when that failed.
inline bool openTemplateProject(const QString &path)
{
    QFile::remove(path);
    if (!QFile::copy(AppPaths::programFolder() + QStringLiteral("/gvrleer.db"), path))
        return false;
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return openProjectDb(path);
}

// A project made from the built template, with the pages given (the home page included).
inline QString makeProject(const QString &path, const QList<Page> &pages)
{
    if (!openTemplateProject(path))
        return QString();
    exec(QStringLiteral("DELETE FROM Seite"));
    for (const Page &p : pages)
        exec(QStringLiteral("INSERT INTO Seite (id, \"Überschrift\", html, \"seitentyp-id\", dateiname, expanded) "
                            "VALUES (?, ?, ?, 1, '*.htm', ?)"),
             {p.id, p.heading,
              QStringLiteral("<h3 id=\"ueberschrift\">") + p.heading + QStringLiteral("</h3><p>Text ") + p.id
                  + QStringLiteral("</p>"),
              p.expanded ? 1 : 0});
    exec(QStringLiteral("INSERT INTO Einstellungen (Einstellung, Wert) VALUES ('LastActivePage', '00')"));
    return path;
}

// Shows the window over the open project as the program's load leaves it: the settings in
// the controls, the page tree built, the current page in the editor. False when the window
// does not come up or the settings cannot be read.
inline bool showMainform(Mainform &w)
{
    w.resize(900, 600);
    w.show();
    if (!QTest::qWaitForWindowExposed(&w) || !w.einstellungenladen(nullptr))
        return false;
    w.ZeigeStruktur();
    w.loadCurrentPage();
    return true;
}

// Chooses the interface language in the running program, as the user does in the Extras menu.
inline void chooseLanguage(Mainform &w, const QString &language)
{
    if (language == QLatin1String("ENG"))
        w.eng_Click();
    else
        w.GER_Click();
}

// Presses the node of key in the page tree (a point in the tree's viewport), as the user does.
inline void pressTreeAt(Mainform &w, const QPoint &viewportPos)
{
    QTest::mouseClick(w.TreeView1->viewport(), Qt::LeftButton, {}, viewportPos);
}

inline bool pressTreeNode(Mainform &w, const QString &key)
{
    QTreeWidgetItem *node = w.pageTree()->ensureNode(key);
    if (!node)
        return false;
    w.TreeView1->scrollToItem(node);
    pressTreeAt(w, w.TreeView1->visualItemRect(node).center());
    return true;
}

} // namespace

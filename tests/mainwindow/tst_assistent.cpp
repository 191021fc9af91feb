// The start wizard and the about box.
#include "mainform.h"

#include "apppaths.h"
#include "assistent.h"
#include "fakehtmleditor.h"
#include "fakes.h"
#include "frmabout.h"
#include "frmassistent.h"
#include "frmstartbild.h"
#include "globals.h"
#include "messages.h"
#include "projectdb.h"
#include "qtprompter.h"
#include "registry.h"
#include "sysinfo.h"
#include "mainformfixture.h"
#include "testenv.h"

#include <QAccessible>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTextBrowser>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest>

namespace {

QString storedSetting(const QString &key)
{
    QSqlQuery q(dbProjekt());
    q.prepare(QStringLiteral("SELECT Wert FROM Einstellungen WHERE Einstellung = ?"));
    q.addBindValue(key);
    return q.exec() && q.next() ? q.value(0).toString() : QStringLiteral("<none>");
}

QString registryValue() { return Registry::getSetting(QStringLiteral("Assistent"), QStringLiteral("<none>")).toString(); }

// Writes a two-line shell script. QVERIFY in a void helper returns only from the helper, so a
// failed open does not stop the calling test.
void makeProgram(const QString &path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n");
    f.close();
    // Execute permission is set only for the owner and only after closing. sysInfoLookup counts a
    // file as a program only by this bit.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

// Drives the start wizard, the about box and the system-info lookup against a real main window, a
// fake editor and a scripted prompter. init builds all three for every test and cleanup tears them
// down.
class TestAssistent : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void shownAtStart_data();
    void shownAtStart();
    void loadTakesMainWindowValues();
    void storeFolder_data();
    void storeFolder();
    void noProjectStoresNothing();
    void untouchedValuesAreNotWrittenBack();
    void cancelStoresNothing_data();
    void cancelStoresNothing();
    void openingAnotherProjectClosesIt();
    void closedUnderItsQuestion_data();
    void closedUnderItsQuestion();
    void noQuestionUnderTheSplash();
    void helpMenuOpensWizardAndNewProjectProposesItsFolder();
    void aboutShowsVersionInEveryLanguage();
    void sysInfoLookup_data();
    void sysInfoLookup();
    void sysInfoMissingShowsMessage28();

private:
    // Opens the wizard through the main window's help handler and returns the instance that
    // FrmAssistent::openWizard() reports, or null if none is open.
    FrmAssistent *openWizard();

    // Reset last in cleanup, after everything that may still use its folder.
    std::unique_ptr<TestEnvironment> m_env;
    // Records every message box and answers from its queue, falling back to defaultAnswer; tests
    // inspect boxes and shown().
    std::unique_ptr<FakePrompter> m_prompter;
    // Reset first in cleanup, while the project database and the prompter it may still call are
    // alive.
    std::unique_ptr<Mainform> m_w;
};

void TestAssistent::init()
{
    m_env = std::make_unique<TestEnvironment>();
    m_prompter = std::make_unique<FakePrompter>();
    // Any question a test does not script ends in Cancel, the answer under which the wizard stores
    // nothing.
    m_prompter->defaultAnswer = MsgBox::Cancel;
    // German texts are required, because tests search the messages for "existiert nicht" and
    // "fehlt".
    AktSprache = QStringLiteral("GER");
    // Closing first means a language database left open by another test is reopened fresh for
    // AktSprache.
    CloseLanguageDb();
    QVERIFY(OpenLanguageDb());
    // The project is opened before the main window exists, because einstellungenladen at the end
    // of init reads its settings from it.
    QVERIFY(openTemplateProject(m_env->file(QStringLiteral("p.db"))));
    m_w = std::make_unique<Mainform>(new FakeHtmlEditor, new QWidget);
    QVERIFY(m_w->einstellungenladen(nullptr));
}

void TestAssistent::cleanup()
{
    m_w.reset();
    closeProjectDb();
    m_prompter.reset();
    m_env.reset();
}

FrmAssistent *TestAssistent::openWizard()
{
    // Every test opens the wizard the way a user does, through the help menu's handler, rather
    // than constructing it.
    m_w->HelpSub1_Click(3);
    return FrmAssistent::openWizard();
}

// Only the exact lowercase "nein" hides the wizard at start. "Nein", English "no", "ja" and a
// missing entry all show it.
void TestAssistent::shownAtStart_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("shown");
    QTest::newRow("nein") << "nein" << false;
    QTest::newRow("Nein") << "Nein" << true;
    QTest::newRow("no") << "no" << true;
    QTest::newRow("ja") << "ja" << true;
    QTest::newRow("missing") << "" << true;
}

void TestAssistent::shownAtStart()
{
    QFETCH(QString, value);
    QFETCH(bool, shown);
    // An empty value stands for a missing entry, so the entry is deleted instead of saving an
    // empty string.
    if (value.isEmpty())
        Registry::deleteSetting(QStringLiteral("Assistent"));
    else
        Registry::saveSetting(QStringLiteral("Assistent"), value);
    QCOMPARE(Assistent::shownAtStart(), shown);
}

void TestAssistent::loadTakesMainWindowValues()
{
    // The wizard takes its starting values from these main-window fields when it opens.
    m_w->tbFTPServer->setText(QStringLiteral("ftp.example.org"));
    m_w->tbtitel->setPlainText(QStringLiteral("Meine\nBilder"));
    m_w->tbpfadexport->setText(m_env->file(QStringLiteral("gone")));
    FrmAssistent *w = openWizard();
    QVERIFY(w);
    QCOMPARE(w->tbFTPServer->text(), QStringLiteral("ftp.example.org"));
    QCOMPARE(w->tbtitel->toPlainText(), QStringLiteral("Meine\nBilder"));
    QVERIFY(w->CheckAssistentaqnzeigen->isChecked()); // the fixture stores "nein"
    // A missing folder is proposed as it is, so that storing offers to create it; never a
    // folder of the program's own data.
    QCOMPARE(w->tbexportpfad->text(), m_env->file(QStringLiteral("gone/")));
    // A name without its folder lies in the home folder.
    const QByteArray home = qgetenv("HOME");
    // HOME points at the test folder, so relative names and the default folder resolve inside it.
    // A failing comparison before the restore leaves HOME changed for the rest of this test.
    qputenv("HOME", m_env->path().toUtf8());
    m_w->tbpfadexport->setText(QStringLiteral("meine-site"));
    w = openWizard();
    // A bare name resolves against HOME and gets a closing slash: "meine-site" becomes
    // "<env>/meine-site/".
    QCOMPARE(w->tbexportpfad->text(), m_env->file(QStringLiteral("meine-site/")));
    m_w->tbpfadexport->clear();
    w = openWizard();
    // An empty main-window field proposes a fixed default subfolder of HOME.
    QCOMPARE(w->tbexportpfad->text(), m_env->file(QStringLiteral("Galvora/export/")));
    qputenv("HOME", home);
    // An existing one, with the closing "/".
    m_w->tbpfadexport->setText(m_env->path());
    w = openWizard();
    // An existing folder is proposed with a "/" appended, e.g. "<env>" becomes "<env>/".
    QCOMPARE(w->tbexportpfad->text(), m_env->path() + u'/');
    // The quick-guide pane must carry text and stay read-only.
    QVERIFY(!w->DHTMLEditKurzanleitung->toPlainText().isEmpty());
    QVERIFY(w->DHTMLEditKurzanleitung->isReadOnly());
}

void TestAssistent::storeFolder_data()
{
    QTest::addColumn<QString>("folder"); // "<env>" stands for the test's folder
    QTest::addColumn<int>("answer");     // to the question about a missing folder, -1: none asked
    QTest::addColumn<bool>("stored");
    QTest::addColumn<bool>("created");
    QTest::addColumn<bool>("problemShown");
    // One row per outcome. A missing folder asks a question whose answer decides both whether the
    // settings are stored and whether the folder is made.
    QTest::newRow("existing") << "<env>/da" << -1 << true << true << false;
    // Yes creates the nested folder "neu/site" and, as checked at the end, fills it with the
    // site's files.
    QTest::newRow("missing, Yes") << "<env>/neu/site" << int(MsgBox::Yes) << true << true << false;
    // No still stores the path, with its slash, but no folder is made.
    QTest::newRow("missing, No") << "<env>/neu" << int(MsgBox::No) << true << false << false;
    // Cancel keeps the wizard open and leaves settings and registry as they were.
    QTest::newRow("missing, Cancel") << "<env>/neu" << int(MsgBox::Cancel) << false << false << false;
    // An empty folder asks no question and shows one problem box instead.
    QTest::newRow("empty") << "" << -1 << false << false << true;
    // A relative name resolves against HOME, here the test folder, so it is stored as
    // "<env>/site/export/".
    QTest::newRow("relative: in the home folder") << "site/export" << int(MsgBox::No) << true << false << false;
    // "datei" is a plain file made below, so no folder can be created under it. The Yes answer
    // then leads to a problem box, and nothing is stored.
    QTest::newRow("cannot be created") << "<env>/datei/unten" << int(MsgBox::Yes) << false << false << true;
}

void TestAssistent::storeFolder()
{
    QFETCH(QString, folder);
    QFETCH(int, answer);
    QFETCH(bool, stored);
    QFETCH(bool, created);
    QFETCH(bool, problemShown);
    // "da" exists for the "existing" row, and the file "datei" is there for "cannot be created".
    // Both are made for every row.
    QDir().mkpath(m_env->file(QStringLiteral("da")));
    QFile file(m_env->file(QStringLiteral("datei")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    folder.replace(QLatin1String("<env>"), m_env->path());
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", m_env->path().toUtf8());
    // The guard restores HOME even when a QVERIFY or QCOMPARE returns early.
    const auto restoreHome = qScopeGuard([home] { qputenv("HOME", home); });
    // Starting from "ja" makes a successful store visible as "nein", since the check box is set
    // below, while a refused one leaves "ja".
    Registry::saveSetting(QStringLiteral("Assistent"), QStringLiteral("ja"));
    const QString before = storedSetting(QStringLiteral("Exportpfad"));
    const QString serverBefore = storedSetting(QStringLiteral("ftpserver"));
    FrmAssistent *w = openWizard();
    QVERIFY(w);
    w->tbexportpfad->setText(folder);
    w->tbFTPServer->setText(QStringLiteral("ftp.neu.example"));
    w->CheckAssistentaqnzeigen->setChecked(true);
    // Only rows that expect a question queue an answer. An unexpected question would get the
    // default Cancel and show up in the box count.
    if (answer >= 0)
        m_prompter->answers.enqueue(answer);
    w->cbschliessen->click();
    // Expected boxes are one per question plus one per problem. "cannot be created" gives 1 + 1 =
    // 2, "empty" gives 0 + 1 = 1, and "existing" gives 0.
    QCOMPARE(m_prompter->boxes.size(), (answer >= 0 ? 1 : 0) + (problemShown ? 1 : 0));
    if (answer >= 0)
        QVERIFY(m_prompter->boxes.first().text.contains(QStringLiteral("existiert nicht")));
    // Mirrors the wizard's resolution of a relative name against HOME, which is still the test
    // folder here.
    if (!folder.isEmpty() && QFileInfo(folder).isRelative())
        folder = m_env->path() + u'/' + folder;
    // The stored form ends in exactly one "/": "<env>/neu" becomes "<env>/neu/". An empty name
    // stays empty, so the "empty" row checks isDir("") as false.
    const QString withSlash = folder.endsWith(u'/') || folder.isEmpty() ? folder : folder + u'/';
    if (stored) {
        // A successful store closes the wizard: it is either gone or hidden.
        QVERIFY(!FrmAssistent::openWizard() || FrmAssistent::openWizard()->isHidden());
        QCOMPARE(storedSetting(QStringLiteral("Exportpfad")), withSlash);
        // The server is compared after trimming, so only surrounding whitespace may differ.
        QCOMPARE(storedSetting(QStringLiteral("ftpserver")).trimmed(), QStringLiteral("ftp.neu.example"));
        QCOMPARE(m_w->tbpfadexport->text(), withSlash);
        QCOMPARE(registryValue(), QStringLiteral("nein"));
    } else {
        QVERIFY(FrmAssistent::openWizard() && !FrmAssistent::openWizard()->isHidden());
        QCOMPARE(storedSetting(QStringLiteral("Exportpfad")), before);
        QCOMPARE(storedSetting(QStringLiteral("ftpserver")), serverBefore);
        QCOMPARE(registryValue(), QStringLiteral("ja"));
    }
    QCOMPARE(QFileInfo(withSlash).isDir(), created);
    // Only after a Yes does the store copy the site's files into the new folder: the "vok"
    // subfolder, the script and the banner picture.
    if (created && answer == MsgBox::Yes) {
        QVERIFY(QFileInfo(withSlash + QStringLiteral("vok")).isDir());
        QVERIFY(QFile::exists(withSlash + QStringLiteral("gvrnav.js")));
        QVERIFY(QFile::exists(withSlash + QStringLiteral("vok/gvrbanner.gif")));
    }
}

// Closing the project under the open wizard makes storing fail with exactly one box. The registry
// keeps the fixture's "nein", and the main window keeps its old path.
void TestAssistent::noProjectStoresNothing()
{
    FrmAssistent *w = openWizard();
    w->tbexportpfad->setText(m_env->path());
    closeProjectDb();
    QVERIFY(!w->cbschliessen_Click());
    QCOMPARE(m_prompter->boxes.size(), 1);
    QCOMPARE(registryValue(), QStringLiteral("nein"));
    QVERIFY(m_w->tbpfadexport->text() != m_env->path() + u'/');
}

// Storing writes back only the fields edited in the wizard. A title left alone keeps its line
// break, and a base URL typed into the main window after the wizard opened survives.
void TestAssistent::untouchedValuesAreNotWrittenBack()
{
    m_w->tbtitel->setPlainText(QStringLiteral("Zeile 1\nZeile 2"));
    m_w->tbpfadexport->setText(m_env->path() + u'/');
    FrmAssistent *w = openWizard();
    // Meanwhile typed in the main window.
    m_w->tbbasisurl->setPlainText(QStringLiteral("https://neu.example/"));
    w->tbFTPServer->setText(QStringLiteral("ftp.neu.example"));
    QVERIFY(w->cbschliessen_Click());
    QCOMPARE(m_w->tbtitel->toPlainText(), QStringLiteral("Zeile 1\nZeile 2"));
    QCOMPARE(m_w->tbbasisurl->toPlainText(), QStringLiteral("https://neu.example/"));
    QCOMPARE(m_w->tbFTPServer->text(), QStringLiteral("ftp.neu.example"));
    // The stored settings follow the main window's current fields, including the URL typed there
    // after the wizard opened.
    QCOMPARE(storedSetting(QStringLiteral("Titel")), QStringLiteral("Zeile 1\nZeile 2"));
    QCOMPARE(storedSetting(QStringLiteral("BasisURL")), QStringLiteral("https://neu.example/"));
}

// Three ways to close the wizard without storing: its Abbrechen button, the Escape key and the
// window's close box.
void TestAssistent::cancelStoresNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Abbrechen") << "button";
    QTest::newRow("Esc") << "esc";
    QTest::newRow("close box") << "close";
}

void TestAssistent::cancelStoresNothing()
{
    QFETCH(QString, how);
    Registry::saveSetting(QStringLiteral("Assistent"), QStringLiteral("ja"));
    const QString serverBefore = m_w->tbFTPServer->text();
    const QString storedBefore = storedSetting(QStringLiteral("ftpserver"));
    FrmAssistent *w = openWizard();
    // Waiting for exposure lets the Escape key reach a shown, focused window.
    QVERIFY(QTest::qWaitForWindowExposed(w));
    w->CheckAssistentaqnzeigen->setChecked(true);
    w->tbFTPServer->setText(QStringLiteral("ftp.neu.example"));
    w->tbexportpfad->setText(m_env->file(QStringLiteral("nie")));
    if (how == QLatin1String("button"))
        w->cbabbrechen->click();
    else if (how == QLatin1String("esc"))
        QTest::keyClick(w, Qt::Key_Escape);
    else
        w->close();
    // Every way only hides the wizard. Settings, registry and the main window keep their values.
    QVERIFY(w->isHidden());
    QCOMPARE(registryValue(), QStringLiteral("ja"));
    QCOMPARE(m_w->tbFTPServer->text(), serverBefore);
    QCOMPARE(storedSetting(QStringLiteral("ftpserver")), storedBefore);
    // The missing folder "nie" is neither created nor asked about; no box at all appears.
    QVERIFY(!QFileInfo::exists(m_env->file(QStringLiteral("nie"))));
    QVERIFY(m_prompter->boxes.isEmpty());
}

void TestAssistent::openingAnotherProjectClosesIt()
{
    const QString storedBefore = storedSetting(QStringLiteral("ftpserver"));
    // QPointer becomes null if reloading the settings deletes the wizard, so the check below
    // covers both closing and deleting.
    QPointer<FrmAssistent> w = openWizard();
    w->tbFTPServer->setText(QStringLiteral("ftp.neu.example"));
    // Reloading the settings, as opening a project does, closes the wizard and drops its edits
    // without storing them.
    QVERIFY(m_w->einstellungenladen(nullptr));
    QVERIFY(!w || w->isHidden());
    QCOMPARE(storedSetting(QStringLiteral("ftpserver")), storedBefore);
}

void TestAssistent::closedUnderItsQuestion_data()
{
    QTest::addColumn<QString>("closed"); // what a screen reader closes while the question is open
    QTest::newRow("the wizard's Abbrechen") << "wizard";
    QTest::newRow("the main window") << "main";
}

// A screen reader presses a button of a window that the question blocks for mouse and keys;
// the window that asked must outlive its question.
void TestAssistent::closedUnderItsQuestion()
{
    QFETCH(QString, closed);
    // The fake prompter goes away, so questions come from the Qt prompter installed next as real
    // QMessageBox windows.
    m_prompter.reset();
    installQtPrompter(); // the real question, with its own loop
    Registry::saveSetting(QStringLiteral("Assistent"), QStringLiteral("ja"));
    // The main window must be shown and the wizard active, so the question becomes QApplication's
    // active modal widget.
    m_w->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
    QPointer<FrmAssistent> w = openWizard();
    QVERIFY(w);
    w->activateWindow();
    // Activation arrives asynchronously from the window system, so the comparison is retried.
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(w.data()));
    // A nested missing folder makes storing ask its "existiert nicht" question.
    const QString folder = m_env->file(QStringLiteral("nie/da"));
    w->tbexportpfad->setText(folder);
    w->tbFTPServer->setText(QStringLiteral("ftp.neu.example"));
    QString asked;
    // The zero timer fires inside the question's own event loop, after cbschliessen_Click has
    // opened it. If no QMessageBox is modal by then, it does nothing, and the checks after the
    // click fail.
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        asked = box->text();
        if (closed == QLatin1String("wizard")) {
            // The button is pressed through its accessibility action, which reaches it although
            // the modal question blocks mouse and keys.
            QAccessibleInterface *button = QAccessible::queryAccessibleInterface(w->cbabbrechen);
            QVERIFY(button && button->actionInterface());
            button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        } else {
            // The main-window row closes the whole program under the question instead.
            m_w->FileExit_Click();
        }
        // Should the question stay open, it is answered later, so that the test ends.
        QTimer::singleShot(3000, box, [box] { box->reject(); });
    });
    // The click must report that nothing was stored, since the question ended without a Yes.
    QVERIFY(!w->cbschliessen_Click());
    QVERIFY(asked.contains(QStringLiteral("existiert nicht")));
    // The question was closed with its safe answer, and then its window.
    QVERIFY(!QApplication::activeModalWidget());
    // Closing may happen after the question's loop returns, so the check is retried; a deleted
    // wizard also passes.
    QTRY_VERIFY(!w || w->isHidden());
    QVERIFY(!QFileInfo::exists(folder));
    QCOMPARE(registryValue(), QStringLiteral("ja"));
    QVERIFY(m_w->tbFTPServer->text() != QStringLiteral("ftp.neu.example"));
    // Only in the main-window row must the main window end up unloaded.
    if (closed == QLatin1String("main"))
        QTRY_VERIFY(m_w->isUnloaded());
}

// At start the splash lies over everything; a question is never hidden under it.
void TestAssistent::noQuestionUnderTheSplash()
{
    m_prompter.reset();
    installQtPrompter();
    const QString folder = m_env->file(QStringLiteral("weg/site/"));
    // The stored export path points at a folder that does not exist, so loading the settings asks
    // about it with a "fehlt" text.
    QVERIFY(exec(QStringLiteral("UPDATE Einstellungen SET Wert = ? WHERE Einstellung = 'Exportpfad'"), {folder}));
    m_w->show();
    // The splash lies over the main window, as at program start, when the settings are loaded.
    FrmStartbild splash;
    splash.show();
    QVERIFY(QTest::qWaitForWindowExposed(&splash));
    bool splashShown = true;
    QString asked;
    // Records whether the splash was still visible while the question was up, then rejects the
    // question so einstellungenladen can return.
    QTimer::singleShot(0, this, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            asked = box->text();
            splashShown = splash.isVisible();
            box->reject();
        }
    });
    QVERIFY(m_w->einstellungenladen(nullptr));
    QVERIFY(asked.contains(QStringLiteral("fehlt")));
    QVERIFY(!splashShown);
}

void TestAssistent::helpMenuOpensWizardAndNewProjectProposesItsFolder()
{
    // The help menu has four entries: the F1 item, a separator, the wizard item at index 2 and one
    // more. The wizard opens non-modal on its first tab.
    QCOMPARE(m_w->HelpSub1.size(), 4);
    QCOMPARE(m_w->HelpSub1.at(0)->shortcut(), QKeySequence(Qt::Key_F1));
    QVERIFY(m_w->HelpSub1.at(1)->isSeparator());
    m_w->HelpSub1.at(2)->trigger();
    QVERIFY(FrmAssistent::openWizard());
    QVERIFY(!FrmAssistent::openWizard()->isModal());
    QCOMPARE(FrmAssistent::openWizard()->TabAssistent->currentIndex(), 0);
    // zeigen can open the wizard on a given tab with a given folder. The folder is proposed with a
    // closing slash.
    FrmAssistent::zeigen(*m_w, false, 1, m_env->path());
    FrmAssistent *w = FrmAssistent::openWizard();
    QCOMPARE(w->TabAssistent->currentIndex(), 1);
    QCOMPARE(w->tbexportpfad->text(), m_env->path() + u'/');
}

void TestAssistent::aboutShowsVersionInEveryLanguage()
{
    // For each language the about box's version label equals the splash's version text and begins
    // with "Version ". Its title is the language's one.
    for (const QString &language : {QStringLiteral("GER"), QStringLiteral("ENG")}) {
        AktSprache = language;
        frmAbout box(m_w.get());
        QCOMPARE(box.lblVersion->text(), FrmStartbild::versionText());
        QVERIFY(box.lblVersion->text().startsWith(QStringLiteral("Version ")));
        QCOMPARE(box.windowTitle(), language == QLatin1String("GER") ? QStringLiteral("Info zu Galvora")
                                                                     : QStringLiteral("About Galvora"));
        // Building the box leaves the current language alone.
        QCOMPARE(AktSprache, language); // the box leaves the language alone
    }
    // The language is reset here so the last loop value does not leak into later tests.
    AktSprache = QStringLiteral("GER");
}

void TestAssistent::sysInfoLookup_data()
{
    QTest::addColumn<QString>("configured");
    QTest::addColumn<QStringList>("programs"); // in the first folder of the search path
    QTest::addColumn<QString>("found");
    // The "a known one" row expects hardinfo, although lxtask is also present. The "configured but
    // missing" row falls back to lxtask when nothing better exists. A configured name that exists
    // wins over hardinfo.
    QTest::newRow("none") << "" << QStringList() << "";
    QTest::newRow("a known one") << "" << QStringList{"lxtask", "hardinfo"} << "hardinfo";
    QTest::newRow("the configured name first") << "meininfo" << QStringList{"meininfo", "hardinfo"} << "meininfo";
    QTest::newRow("configured but missing") << "fehlt" << QStringList{"lxtask"} << "lxtask";
}

void TestAssistent::sysInfoLookup()
{
    QFETCH(QString, configured);
    QFETCH(QStringList, programs);
    QFETCH(QString, found);
    const QString bin = m_env->file(QStringLiteral("bin"));
    QDir().mkpath(bin);
    for (const QString &p : std::as_const(programs))
        makeProgram(bin + u'/' + p);
    // A file that is not executable is no program.
    QFile plain(bin + QStringLiteral("/gnome-system-monitor"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    // The search path holds a relative entry, the program folder and a folder that does not exist.
    // Only the middle one has files, so every hit is "<bin>/<name>", and the other two must be
    // passed over without harm.
    const QString path = QStringLiteral("relative/bin:") + bin + QStringLiteral(":") + m_env->file("empty");
    QCOMPARE(SysInfo::findProgram(configured, path), found.isEmpty() ? QString() : bin + u'/' + found);
}

void TestAssistent::sysInfoMissingShowsMessage28()
{
    const QByteArray oldPath = qgetenv("PATH");
    // PATH holds only the test folder, which contains no program. The SysInfo button therefore
    // finds none and shows message 28.
    qputenv("PATH", m_env->path().toLocal8Bit());
    frmAbout box(m_w.get());
    box.cmdSysInfo->click();
    // PATH is restored before the check, so a failing QVERIFY cannot leave it changed.
    qputenv("PATH", oldPath);
    QVERIFY(m_prompter->shown(28));
}

QTEST_MAIN(TestAssistent)
#include "tst_assistent.moc"

/*
 * Opens the read-only SQLite language database under one fixed connection name, looks up numbered
 * messages in it and shows them as modal boxes, and provides the three plain failure reports.
 * OpenLanguageDb has to succeed before dbLanguage, messageText or GetMsg find anything; until then
 * they see an invalid database and fall back to empty text or error boxes. The connection name and
 * g_path are the only shared state. GetMsg reads one active row, builds its prompt with
 * composeMessagePrompt and hands a MessageBoxRequest to prompter(), returning the button pressed.
 */
#include "messages.h"

#include "apppaths.h"
#include "files.h"
#include "globals.h"
#include "ini.h"
#include "prompter.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace {
// Every function reaches the database through this one name, so opening another file replaces the
// connection instead of adding a second one.
const QString kConnection = QStringLiteral("galvora_language");
// Path of the file that last opened successfully; CloseLanguageDb does not clear it.
QString g_path;

// Runs pending events other than user input, so nothing the user does is handled here; does
// nothing before a QCoreApplication exists.
void yieldOnce()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
} // namespace

QSqlDatabase dbLanguage()
{
    if (!QSqlDatabase::contains(kConnection))
        return QSqlDatabase();
    // open = false: looking the connection up must not reopen it, and a connection that is not
    // open counts as none.
    QSqlDatabase db = QSqlDatabase::database(kConnection, false);
    return db.isOpen() ? db : QSqlDatabase();
}

QString dbLanguagePfad() { return g_path; }

void CloseLanguageDb()
{
    if (QSqlDatabase::contains(kConnection)) {
        {
            QSqlDatabase db = QSqlDatabase::database(kConnection, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(kConnection);
    }
}

namespace {
// Opens path as the language database; the error text when it is none.
QString openLanguageFile(const QString &path)
{
    // Removes any earlier connection first so that addDatabase never meets an existing connection
    // of the same name.
    CloseLanguageDb();
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnection);
        db.setDatabaseName(path);
        // The program only reads the language database.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open()) {
            error = db.lastError().text();
        } else {
            // Opening alone does not look at the file's contents; counting the rows of Messages
            // shows that the file is a database with that table.
            QSqlQuery probe(db);
            if (!probe.exec(QStringLiteral("SELECT count(*) FROM Messages")))
                error = probe.lastError().text();
        }
    }
    // A file that failed leaves no connection behind, so dbLanguage reports none.
    if (!error.isEmpty())
        CloseLanguageDb();
    return error;
}
} // namespace

bool OpenLanguageDb()
{
    const QString ini = iniFilePath();
    const QString named = ReadINI(QStringLiteral("LastFile"), QStringLiteral("LangFile"), ini).trimmed();
    const QString own = AppPaths::programFolder() + QStringLiteral("/language.db");
    // The file the INI names, else (missing or broken) the program folder's own.
    QStringList candidates;
    if (FileExists(named))
        candidates << named;
    // The contains check keeps the program folder's file from being tried twice when the INI
    // already names exactly that path.
    if (FileExists(own) && !candidates.contains(own))
        candidates << own;
    if (candidates.isEmpty()) {
        hideSplashIfVisible();
        plainMessageBox(QStringLiteral("Language Database konnte nicht gefunden werden. \n"
                                       "Bitte wenden Sie sich an den Support."),
                        MsgBox::Critical);
        CloseLanguageDb();
        return false;
    }
    QString firstError;
    // Candidates are tried in order, the INI's file first; only the first error is kept, so the
    // report belongs to the file tried first.
    for (const QString &path : std::as_const(candidates)) {
        const QString error = openLanguageFile(path);
        if (error.isEmpty()) {
            g_path = path;
            // Recorded only once the file opened, so a broken file is not remembered.
            WriteINI(QStringLiteral("LastFile"), QStringLiteral("LangFile"), path, ini);
            return true;
        }
        if (firstError.isEmpty())
            firstError = error;
    }
    hideSplashIfVisible();
    ReportFormC(3049, firstError, true);
    return false;
}

QString composeMessagePrompt(const QString &p1, const QString &p2, const QString &p3, const QString &param,
                             const QString &pos)
{
    const QChar b = u' ';
    if (param.isEmpty())
        return (p1 + b + p2 + b + p3).trimmed();
    const QString x = param.trimmed();
    // pos is trimmed and upper-cased, so " r" counts as R.
    const QString where = pos.trimmed().toUpper();
    if (where == QLatin1String("L"))
        return (x + b + p1 + b + p2 + b + p3).trimmed();
    if (where == QLatin1String("R")) {
        // X follows P2 directly ("Fehler" and x give "Fehlerx"); a P2 that ends in a colon
        // introduces it ("Antwort des Servers: 530"), and its trimmed blank is put back.
        const QString glue = p2.endsWith(u':') ? QString(b) : QString();
        return (p1 + b + p2 + glue + x + b + p3).trimmed();
    }
    if (where == QLatin1String("Z"))
        return (p1 + b + x + b + p2 + b + p3).trimmed();
    // Any other pos, including an empty one, gives only p1; p2, p3 and param are left out.
    return p1.trimmed();
}

namespace {

// The active row of message msgNo in language lang (compared in upper case, as everywhere):
// its three prompts, title, help file, help context and buttons. False when the query failed
// or there is no language database; q.next() then tells whether the row exists.
bool queryMessage(QSqlQuery &q, int msgNo, const QString &lang)
{
    q.prepare(QStringLiteral("SELECT MsgPrompt1, MsgPrompt2, MsgPrompt3, MsgTitle, MsgHelpFile, MsgContext, "
                             "MsgCButtons FROM Messages WHERE MsgNo = ? AND MsgLang = ? AND MsgActive <> 0"));
    q.addBindValue(msgNo);
    q.addBindValue(lang.trimmed().toUpper());
    return q.exec();
}

} // namespace

QString messageText(int msgNo, const QString &lang, const QStringList &args)
{
    QSqlDatabase db = dbLanguage();
    if (!db.isValid())
        return QString();
    QSqlQuery q(db);
    // A failed query and a missing row both give an empty string, and neither shows a box.
    if (!queryMessage(q, msgNo, lang) || !q.next())
        return QString();
    QString text = composeMessagePrompt(q.value(0).toString().trimmed(), q.value(1).toString().trimmed(),
                                        q.value(2).toString().trimmed(), QString(), QString());
    // Each arg replaces the lowest-numbered marker left, so args {"a", "b"} turn "%1 und %2" into
    // "a und b".
    for (const QString &arg : args)
        text = text.arg(arg);
    return text;
}

int GetMsg(int msgNo, const QString &lang, const QString &param, const QString &pos)
{
    const QString detail = QStringLiteral("GetMsg: Nr.") + QString::number(msgNo) + QStringLiteral(" Spr.")
                           + lang + QStringLiteral(" Wert:") + param;
    // Shows the detail as a warning box and returns MsgBox::None whatever button was pressed
    // there.
    auto failure = [&]() {
        hideSplashIfVisible();
        MessageBoxRequest r;
        r.text = QStringLiteral("Achtung! ") + detail;
        r.msgNo = msgNo;
        prompter().messageBox(r);
        return int(MsgBox::None);
    };

    QSqlDatabase db = dbLanguage();
    if (!db.isValid())
        return failure();
    QSqlQuery q(db);
    if (!queryMessage(q, msgNo, lang))
        return failure();
    if (!q.next()) {
        hideSplashIfVisible();
        MessageBoxRequest r;
        r.msgNo = msgNo;
        // Only the exact code "GER" gets the German fallback; the query itself compares the
        // language in upper case.
        if (lang == QLatin1String("GER")) {
            r.text = QStringLiteral("Fehlerbehandlungsmodul\n") + detail;
            r.title = QStringLiteral("Fehler im Fehlerbehandlungsmodul!");
        } else {
            r.text = QStringLiteral("Error in errorhandler!\n") + detail;
            r.title = QStringLiteral("Errorhandler");
        }
        prompter().messageBox(r);
        return MsgBox::Ok;
    }
    auto text = [&](int i) { return q.value(i).isNull() ? QString() : q.value(i).toString().trimmed(); };
    bool styleOk = false;
    // The buttons column must parse as a short; a null, empty or non-numeric value ends in the
    // failure box instead of a message.
    const int style = text(6).toShort(&styleOk);
    if (!styleOk)
        return failure();
    MessageBoxRequest r;
    r.msgNo = msgNo;
    r.text = composeMessagePrompt(text(0), text(1), text(2), param, pos);
    r.title = text(3);
    r.helpFile = text(4);
    // A help context that is not a number becomes 0.
    r.helpContext = text(5).toInt();
    r.style = style;
    // Events are processed before and after the splash is hidden, so its removal is handled before
    // the modal box opens.
    yieldOnce();
    hideSplashIfVisible();
    yieldOnce();
    return prompter().messageBox(r);
}

void ReportFormA(const QString &description, int number, const QString &procedure, const QString &prefix)
{
    // Message 1 in the current language, with the composed text put directly after its second part
    // (position R).
    GetMsg(1, AktSprache.trimmed(),
           prefix + description + QStringLiteral(" (") + QString::number(number) + QStringLiteral(") in Modul ")
               + procedure + u'.',
           QStringLiteral("R"));
}

void ReportFormB(const QString &description, const QString &procedure)
{
    plainMessageBox(QStringLiteral("Fehler ") + description + QStringLiteral(" in Modul ") + procedure + u'.');
}

void ReportFormC(int number, const QString &description, bool critical)
{
    // critical selects the Critical icon, otherwise the box has only an OK button.
    plainMessageBox(QStringLiteral(" Fehler: ") + QString::number(number) + u'\n' + description
                        + QStringLiteral("\n ist aufgetreten!"),
                    critical ? MsgBox::Critical : MsgBox::OkOnly);
}

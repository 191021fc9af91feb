/*
 * Creates an SQLite file holding empty Messages and tbl_Language tables, runs the caller's
 * statements on it and writes its path into the INI file under LastFile/LangFile; execAll fails
 * the running test on the first statement that does not execute.
 */
#pragma once

// Builds a small language database for a test and makes it the one the INI file names.

#include "ini.h"
#include "messages.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QTest>

// QVERIFY2 returns from execAll only, so later statements are skipped while the caller goes on.
inline void execAll(QSqlDatabase &db, const QStringList &statements)
{
    for (const QString &s : statements) {
        QSqlQuery q(db);
        QVERIFY2(q.exec(s), qPrintable(s));
    }
}

inline QString makeLanguageDb(const QString &path, const QStringList &inserts)
{
    {
        // Inside this scope db is destroyed before removeDatabase, so no handle still uses the
        // fixed "mklang" connection when it is dropped.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("mklang"));
        db.setDatabaseName(path);
        db.open();
        // Index is quoted because INDEX is an SQL keyword.
        execAll(db, {QStringLiteral("CREATE TABLE Messages (MsgNo INTEGER, MsgLang TEXT, MsgActive INTEGER, "
                                    "MsgPrompt1 TEXT, MsgPrompt2 TEXT, MsgPrompt3 TEXT, MsgTitle TEXT, "
                                    "MsgHelpFile TEXT, MsgContext TEXT, MsgCButtons TEXT)"),
                     QStringLiteral("CREATE TABLE tbl_Language (FormName TEXT, ControlType TEXT, controlname TEXT, "
                                    "\"Index\" TEXT, Language TEXT, CaptionText TEXT, ToolTipText TEXT, "
                                    "controlenabled INTEGER, controlvisible INTEGER)")});
        execAll(db, inserts);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("mklang"));
    WriteINI(QStringLiteral("LastFile"), QStringLiteral("LangFile"), path, iniFilePath());
    return path;
}

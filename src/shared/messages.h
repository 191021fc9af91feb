#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

// The language database: numbered messages (table Messages) and window texts
// (table tbl_Language). Opened read-only once at start-up.

// Finds the language database (INI key LastFile/LangFile, else language.db in the
// program folder) and opens it. Returns whether a database is open afterwards.
bool OpenLanguageDb();
// The open language database (invalid when none is open) and its path.
QSqlDatabase dbLanguage();
QString dbLanguagePfad();
void CloseLanguageDb();

// Shows message msgNo in language lang as a modal box and returns the button pressed
// (MsgBox::Result). param is inserted at pos ("L", "Z" or "R", any case).
// When the message cannot be shown (no database, failing query) the result is
// MsgBox::None after an error box; when no active row exists a fallback box is shown and
// the result is MsgBox::Ok. Callers that confirm something destructive test for the
// positive answer only, so neither case lets them go ahead.
int GetMsg(int msgNo, const QString &lang, const QString &param = QString(), const QString &pos = QString());

// The text of message msgNo in language lang (its three prompts), with %1, %2 … replaced by
// args, for a sentence that goes into another message; empty when there is no such message.
QString messageText(int msgNo, const QString &lang, const QStringList &args = {});

// The prompt of a message from its three parts and the inserted text.
QString composeMessagePrompt(const QString &p1, const QString &p2, const QString &p3, const QString &param,
                             const QString &pos);

// The program's three forms of failure report.
// Form A: message 1 with "<description> (<number>) in Modul <procedure>." at R;
// prefix is put in front of the description where a caller has a text of its own.
void ReportFormA(const QString &description, int number, const QString &procedure,
                 const QString &prefix = QString());
// Form B: a plain box "Fehler <description> in Modul <procedure>."
void ReportFormB(const QString &description, const QString &procedure);
// Form C: a plain box " Fehler: <number>\n<description>\n ist aufgetreten!"; critical adds the stop icon.
void ReportFormC(int number, const QString &description, bool critical);

// Build-time tool: creates an SQLite database file from SQL text files.
//   sqlbuild OUT.db FILE.sql [FILE.sql ...]
// Statements end with ";" outside quotes; "--" starts a comment to the end of the line.
#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

#include <cstdio>

// Walks the text one character at a time. Inside quotes, characters are copied until the same
// quote character appears; a doubled quote such as 'it''s' closes and at once reopens, so its text
// is kept whole. "--" drops the rest of the line and leaves a single newline in its place. Each
// ";" outside quotes ends a statement, and empty or all-blank pieces are dropped, so "a;;b" gives
// "a" and "b". Text after the last ";" is kept as a statement too.
static QStringList splitStatements(const QString &sql)
{
    QStringList out;
    QString current;
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (!quote.isNull()) {
            current += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'-' && i + 1 < sql.size() && sql.at(i + 1) == u'-') {
            while (i < sql.size() && sql.at(i) != u'\n')
                ++i;
            current += u'\n';
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            current += c;
            continue;
        }
        if (c == u';') {
            if (!current.trimmed().isEmpty())
                out << current.trimmed();
            current.clear();
            continue;
        }
        current += c;
    }
    if (!current.trimmed().isEmpty())
        out << current.trimmed();
    return out;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: sqlbuild OUT.db FILE.sql...\n");
        return 2;
    }
    const QString out = args.at(1);
    // The database is built under a .tmp name and renamed only after every statement succeeded, so
    // a failed run never replaces OUT.db.
    const QString tmp = out + QStringLiteral(".tmp");
    QFile::remove(tmp);
    int rc = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("build"));
        db.setDatabaseName(tmp);
        if (!db.open()) {
            std::fprintf(stderr, "sqlbuild: cannot create %s\n", qPrintable(tmp));
            return 1;
        }
        // All files run in one transaction, and the commit happens only if no statement failed.
        db.transaction();
        for (int i = 2; i < args.size() && rc == 0; ++i) {
            QFile f(args.at(i));
            if (!f.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "sqlbuild: cannot read %s\n", qPrintable(args.at(i)));
                rc = 1;
                break;
            }
            const QString text = QString::fromUtf8(f.readAll());
            for (const QString &stmt : splitStatements(text)) {
                QSqlQuery q(db);
                if (!q.exec(stmt)) {
                    std::fprintf(stderr, "sqlbuild: %s: %s\n  in: %s\n", qPrintable(args.at(i)),
                                 qPrintable(q.lastError().text()), qPrintable(stmt.left(200)));
                    rc = 1;
                    break;
                }
            }
        }
        if (rc == 0)
            db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("build"));
    if (rc != 0) {
        QFile::remove(tmp);
        return rc;
    }
    // QFile::rename does not overwrite, so the old output is removed first.
    QFile::remove(out);
    if (!QFile::rename(tmp, out)) {
        std::fprintf(stderr, "sqlbuild: cannot write %s\n", qPrintable(out));
        return 1;
    }
    return 0;
}

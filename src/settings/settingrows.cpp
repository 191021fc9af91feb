/*
 * Writes setting rows in one transaction, matching keys after case folding. writeSettingRows first
 * maps each folded key to all its rowids. It then updates every row of a present key or inserts a
 * row for an absent one. Any failure rolls back and returns its message.
 */
#include "settingrows.h"

#include "textlength.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

QString foldSettingKey(const QString &key) { return key.toCaseFolded(); }

QString writeSettingRows(QSqlDatabase db, const QList<std::pair<QString, QString>> &values,
                         const std::function<QString(const QString &key)> &refuseNew)
{
    if (!db.isValid() || !db.isOpen())
        return QStringLiteral("Keine Projektdatenbank geöffnet");
    if (!db.transaction())
        return db.lastError().text();
    auto fail = [&db](const QString &message) {
        db.rollback();
        return message;
    };
    // Built once before any write, so rows inserted below are not in it.
    QHash<QString, QList<qint64>> rowsByKey;
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("SELECT rowid, Einstellung FROM Einstellungen")))
            return fail(q.lastError().text());
        // Rows with a Null key can never match and are left out.
        while (q.next())
            if (!q.value(1).isNull())
                rowsByKey[foldSettingKey(q.value(1).toString())] << q.value(0).toLongLong();
    }
    // Pairs are handled in order; a null text is written as an empty one, so no row gets Null.
    for (const auto &[name, text] : values) {
        // Well-formed, so that the file holds valid UTF-8.
        const QString value = text.isNull() ? QStringLiteral("") : wellFormed(text);
        const QList<qint64> rowIds = rowsByKey.value(foldSettingKey(name));
        if (rowIds.isEmpty()) {
            // refuseNew is asked only for keys without a row; a non-empty answer aborts the whole
            // write.
            if (refuseNew) {
                if (const QString reason = refuseNew(name); !reason.isEmpty())
                    return fail(reason);
            }
            QSqlQuery insert(db);
            insert.prepare(QStringLiteral("INSERT INTO Einstellungen (Einstellung, Wert) VALUES (?, ?)"));
            insert.addBindValue(name);
            insert.addBindValue(value);
            if (!insert.exec())
                return fail(name + QStringLiteral(": ") + insert.lastError().text());
            continue;
        }
        // Duplicate rows of a key all get the same value, e.g. "ShopId" and "ShopID" both change.
        for (qint64 rowId : rowIds) {
            QSqlQuery update(db);
            update.prepare(QStringLiteral("UPDATE Einstellungen SET Wert = ? WHERE rowid = ?"));
            update.addBindValue(value);
            update.addBindValue(rowId);
            if (!update.exec())
                return fail(name + QStringLiteral(": ") + update.lastError().text());
        }
    }
    if (!db.commit())
        return fail(db.lastError().text());
    return QString();
}

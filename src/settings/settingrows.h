#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <utility>

// Rows of table Einstellungen. Keys compare without letter case ("ShopId" is "ShopID").
QString foldSettingKey(const QString &key);

// Writes (key, value) pairs in one transaction: every row of a key gets its value (an empty
// text, never Null); a key without a row gets one, unless refuseNew gives a reason for that key.
// Returns an empty text on success; otherwise the reason, and nothing is written.
QString writeSettingRows(QSqlDatabase db, const QList<std::pair<QString, QString>> &values,
                         const std::function<QString(const QString &key)> &refuseNew = {});

#include "projectdb.h"

#include "clock.h"
#include "projecthost.h"
#include "sha256.h"
#include "uilanguage.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QRandomGenerator>
#include <QFile>

#include <sys/stat.h>
#include <QSqlRecord>
#include <QThread>

#include <memory>

QString AktExportpfad;

namespace {
QString g_connection; // name of the open project's connection, "" when none
QString g_path;
int g_serial = 0;
QThread* g_owner = nullptr; // the thread that opened the project
std::unique_ptr<ProjectLock> g_lock; // the open project's lock, when it has one
bool g_readOnly = false; // the open project is a view

// The options of every connection to the open project.
QString connectOptions(bool readOnly)
{
    return readOnly ? QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000;QSQLITE_OPEN_READONLY")
                    : QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000");
}

ProjectHost g_nullHost;
ProjectHost* g_host = nullptr;

void dropConnection(const QString& name)
{
    if (name.isEmpty() || !QSqlDatabase::contains(name))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

void setError(ProjectOpenError* error, ProjectOpenError::Kind kind, int number, const QString& text)
{
    if (error) {
        error->kind = kind;
        error->number = number;
        error->text = text;
    }
}

// Whether path can be opened at all (a file; readable, and for changes writable with its
// folder, where SQLite writes its journal); false with *error set when not.
bool accessible(const QString& path, bool readOnly, ProjectOpenError* error)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile()) {
        setError(error, ProjectOpenError::NotFound, 53, QStringLiteral("Datei nicht gefunden: ") + path);
        return false;
    }
    if (!info.isReadable() || (!readOnly && (!info.isWritable() || !QFileInfo(info.absolutePath()).isWritable()))) {
        setError(
            error, ProjectOpenError::PermissionDenied, 70, QStringLiteral("Zugriff verweigert: ") + path);
        return false;
    }
    return true;
}

// Opens path under a fresh connection name and checks it is a project; "" on failure.
QString openChecked(const QString& path, ProjectOpenError* error, bool readOnly = false)
{
    const QFileInfo info(path);
    if (!accessible(path, readOnly, error))
        return QString();
    const QString name = QStringLiteral("galvora_project_%1").arg(++g_serial);
    QString failure;
    ProjectOpenError::Kind kind = ProjectOpenError::None;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(info.absoluteFilePath());
        db.setConnectOptions(connectOptions(readOnly));
        if (!db.open()) {
            kind = ProjectOpenError::NotADatabase;
            failure = db.lastError().text();
        } else {
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"))) {
                kind = ProjectOpenError::NotADatabase;
                failure = q.lastError().text();
            } else {
                QStringList tables;
                while (q.next())
                    tables << q.value(0).toString().toLower();
                QStringList missing;
                for (const char* t : { "seite", "einstellungen", "dateien" })
                    if (!tables.contains(QLatin1String(t)))
                        missing << QString::fromLatin1(t);
                if (!missing.isEmpty()) {
                    kind = ProjectOpenError::NotAProject;
                    failure = QStringLiteral("Keine Galvora-Projektdatei (es fehlt: ") + missing.join(u", ")
                        + u')';
                } else if (const QString damage = projectDamage(db); !damage.isEmpty()) {
                    kind = ProjectOpenError::Damaged;
                    failure = projectDamagedText(info.absoluteFilePath(), damage);
                }
            }
        }
    }
    if (kind != ProjectOpenError::None) {
        dropConnection(name);
        setError(error, kind, kind == ProjectOpenError::NotADatabase || kind == ProjectOpenError::Damaged ? 3049 : 3078, failure);
        return QString();
    }
    setError(error, ProjectOpenError::None, 0, QString());
    return name;
}
} // namespace

namespace {
// The check reads the pages it has in its cache, and the end of a page as it stands: a file
// that lost its tail passes where the lost bytes held nothing it looks at. The file must be as
// long as the pages it claims (in WAL mode pages may live in the log instead); bytes after its
// last page are no damage (SQLite reads none of them).
QString truncation(QSqlDatabase db)
{
    QSqlQuery q(db);
    qint64 pages = 0, pageSize = 0;
    QString journal;
    if (q.exec(QStringLiteral("PRAGMA page_count")) && q.next())
        pages = q.value(0).toLongLong();
    if (q.exec(QStringLiteral("PRAGMA page_size")) && q.next())
        pageSize = q.value(0).toLongLong();
    if (q.exec(QStringLiteral("PRAGMA journal_mode")) && q.next())
        journal = q.value(0).toString().toLower();
    const QFileInfo file(db.databaseName());
    if (pageSize <= 0 || journal == QLatin1String("wal") || !file.isFile())
        return QString();
    if (file.size() < pages * pageSize)
        return uiText(QStringLiteral("Die Datei ist kürzer, als ihre Seiten es verlangen (%1 statt %2 Bytes)."),
                      QStringLiteral("The file is shorter than its pages require (%1 instead of %2 bytes)."))
            .arg(file.size())
            .arg(pages * pageSize);
    return QString();
}
} // namespace

QString projectDamage(QSqlDatabase db)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // A few findings are enough to tell; the check stops early on a badly broken file.
    if (!q.exec(QStringLiteral("PRAGMA quick_check(5)")))
        return q.lastError().text();
    QStringList findings;
    while (q.next())
        findings << q.value(0).toString();
    if (q.lastError().type() != QSqlError::NoError)
        findings << q.lastError().text();
    if (findings == QStringList { QStringLiteral("ok") })
        return truncation(db);
    if (findings.isEmpty())
        return uiText(QStringLiteral("Die Prüfung lieferte kein Ergebnis."), QStringLiteral("The check gave no result."));
    return findings.join(QStringLiteral("; "));
}

QString noProjectText()
{
    return uiText(QStringLiteral("Es ist kein Projekt geöffnet."), QStringLiteral("No project is open."));
}

QString projectDamagedText(const QString& path, const QString& detail)
{
    return uiText(QStringLiteral("Die Projektdatei %1 ist beschädigt und wird nicht verwendet; es wurde nichts in "
                                 "sie geschrieben. Bitte nehmen Sie eine Sicherungskopie. (SQLite: %2)"),
                  QStringLiteral("The project file %1 is damaged and is not used; nothing was written into it. "
                                 "Please take a backup copy. (SQLite: %2)"))
        .arg(QDir::toNativeSeparators(path), detail);
}

void setProjectHost(ProjectHost* host)
{
    g_host = host;
}
ProjectHost& projectHost()
{
    return g_host ? *g_host : g_nullHost;
}

QSqlDatabase dbProjekt()
{
    if (g_connection.isEmpty() || !QSqlDatabase::contains(g_connection))
        return QSqlDatabase();
    QSqlDatabase db = QSqlDatabase::database(g_connection, false);
    return db.isOpen() ? db : QSqlDatabase();
}

QString dbProjektPfad()
{
    return g_path;
}

bool openProjectDb(const QString& path, ProjectOpenError* error, ProjectAccess access)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const bool readOnly = access == ProjectAccess::ReadOnly;
    const bool sameFile = QFileInfo(g_path) == QFileInfo(absolute) || (g_lock && g_lock->sameFile(absolute));
    if (!g_path.isEmpty() && dbProjekt().isValid() && sameFile && (readOnly || !g_readOnly)) {
        setError(error, ProjectOpenError::None, 0, QString());
        return true;
    }
    // The lock first, so that a project another window holds is not even read for changes;
    // a file that cannot be opened at all is said as such, whoever holds it.
    std::unique_ptr<ProjectLock> lock;
    if (access == ProjectAccess::Changes) {
        if (!accessible(absolute, false, error))
            return false;
        lock = std::make_unique<ProjectLock>(absolute);
        if (lock->state() == ProjectLock::State::Busy) {
            setError(error, ProjectOpenError::InUse, 0, projectInUseText(absolute, lock->holder()));
            if (error)
                error->holder = lock->holder();
            return false;
        }
        if (lock->state() == ProjectLock::State::Unavailable) {
            setError(error, ProjectOpenError::LockUnavailable, 0, lock->problem());
            return false;
        }
    } else {
        // Without the lock the file is still kept open here for as long as the connection
        // lives, so that looking at its lock never drops SQLite's (projectlock.h).
        lock = std::make_unique<ProjectLock>(absolute, ProjectLock::Purpose::View);
    }
    const QString name = openChecked(absolute, error, readOnly);
    if (name.isEmpty())
        return false;
    const QString previous = g_connection;
    g_connection = name;
    g_path = absolute;
    g_owner = QThread::currentThread();
    g_readOnly = readOnly;
    dropConnection(previous);
    // The lock of the project that was open goes with its connection.
    g_lock = std::move(lock);
    return true;
}

bool projectReadOnly()
{
    return g_readOnly && !g_connection.isEmpty();
}

namespace {
// A file name as the question shows it: a character that would turn or hide the text after it
// (a control, a bidi override, a zero width) is shown by its number instead.
QString visibleText(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Other_Format || category == QChar::Separator_Line
            || category == QChar::Separator_Paragraph)
            out += QStringLiteral("[U+%1]").arg(QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0'));
        else
            out += c;
    }
    return out;
}
} // namespace

QString projectInUseText(const QString& path, const ProjectHolder& holder)
{
    return uiText(QStringLiteral("Das Projekt %1 ist schon %2 zum Ändern geöffnet."),
                  QStringLiteral("The project %1 is already open for changes %2."))
        .arg(visibleText(QDir::toNativeSeparators(path)), holder.inWindow());
}

QString readOnlyRefusalText()
{
    if (!projectReadOnly())
        return QString();
    const QString project = QDir::toNativeSeparators(g_path);
    if (const std::optional<ProjectHolder> holder = ProjectLock::currentHolder(g_path))
        return uiText(QStringLiteral("Das Projekt %1 ist in diesem Fenster nur zum Ansehen geöffnet; zum Ändern hält es "
                                     "%2. Es wurde nichts geschrieben."),
                      QStringLiteral("The project %1 is open for viewing only in this window; %2 holds it for changes. "
                                     "Nothing was written."))
            .arg(project, holder->description());
    return uiText(QStringLiteral("Das Projekt %1 ist in diesem Fenster nur zum Ansehen geöffnet; es wurde nichts "
                                 "geschrieben. Kein anderes Fenster hält es mehr: öffnen Sie es erneut, um es zu ändern."),
                  QStringLiteral("The project %1 is open for viewing only in this window; nothing was written. No other "
                                 "window holds it any more: open it again to change it."))
        .arg(project);
}

namespace {
QString threadConnectionPrefix()
{
    return QStringLiteral("galvora_thread_%1_").arg(quintptr(QThread::currentThreadId()));
}
} // namespace

QSqlDatabase dbProjektForThread()
{
    if (QThread::currentThread() == g_owner || g_connection.isEmpty())
        return dbProjekt();
    const QString name = threadConnectionPrefix() + g_connection;
    if (QSqlDatabase::contains(name))
        return QSqlDatabase::database(name, true);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(g_path);
    db.setConnectOptions(connectOptions(g_readOnly));
    if (!db.open())
        return QSqlDatabase();
    return db;
}

void releaseProjectDbForThread()
{
    const QString prefix = threadConnectionPrefix();
    for (const QString& name : QSqlDatabase::connectionNames())
        if (name.startsWith(prefix))
            dropConnection(name);
}

void closeProjectDb()
{
    const QString previous = g_connection;
    g_connection.clear();
    g_path.clear();
    g_owner = nullptr;
    g_readOnly = false;
    dropConnection(previous);
    g_lock.reset();
}

bool probeProjectFile(const QString& path, ProjectOpenError* error)
{
    const QString name = openChecked(QFileInfo(path).absoluteFilePath(), error);
    if (name.isEmpty())
        return false;
    dropConnection(name);
    return true;
}

// ---- dates ----

QString dbDateText(const QDateTime& moment)
{
    // In UTC, marked "Z": a later change of the clock's zone (travel, the end of summer time)
    // cannot reorder the stored times.
    return moment.isValid() ? moment.toUTC().toString(Qt::ISODate) : QString();
}

QDateTime dbDateValue(const QVariant& stored)
{
    if (stored.isNull())
        return QDateTime();
    if (stored.typeId() == QMetaType::QDateTime)
        return stored.toDateTime();
    const QString text = stored.toString().trimmed();
    if (text.isEmpty())
        return QDateTime();
    QDateTime d = QDateTime::fromString(text, Qt::ISODate);
    if (d.isValid())
        return d;
    d = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (d.isValid())
        return d;
    static const char* const formats[] = {
        "dd.MM.yyyy HH:mm:ss",
        "d.M.yyyy H:mm:ss",
        "d.M.yyyy H:mm",
        "d.M.yyyy",
        "M/d/yyyy h:mm:ss AP",
        "M/d/yyyy H:mm:ss",
        "M/d/yyyy",
        "yyyy-MM-dd HH:mm:ss",
        "yyyy-MM-dd",
    };
    for (const char* f : formats) {
        d = QDateTime::fromString(text, QString::fromLatin1(f));
        if (d.isValid())
            return d;
        const QDate date = QDate::fromString(text, QString::fromLatin1(f));
        if (date.isValid())
            return QDateTime(date, QTime(0, 0));
    }
    return QDateTime();
}

namespace {
// Digits of text at [from, from + count), or -1.
int digitsAt(QStringView text, qsizetype from, qsizetype count)
{
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const QChar c = text.at(i);
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}
} // namespace

namespace {
// The UTC offsets of the local minutes one read of many times has met: the zone's rules are
// asked once per minute of local time, not once per value (a minute never holds a change of
// offset). Lives for one read only, so that a change of zone between reads is seen.
class LocalMinutes
{
public:
    QDateTime toUtc(const QDate& date, const QTime& time)
    {
        const qint64 minute = date.toJulianDay() * 1440 + time.hour() * 60 + time.minute();
        auto it = m_start.constFind(minute);
        if (it == m_start.cend())
            it = m_start.insert(minute, QDateTime(date, QTime(time.hour(), time.minute())).toUTC());
        return it->addSecs(time.second());
    }

private:
    QHash<qint64, QDateTime> m_start; // local minute -> its first second in UTC
};

QDateTime plainDateValue(const QVariant& stored, LocalMinutes* local, bool* withoutZone = nullptr)
{
    if (stored.isNull())
        return QDateTime();
    if (stored.typeId() == QMetaType::QString) {
        // The form dbDateText writes ("...Z"), one with an offset ("+02:00"), and a date and
        // time without a zone as earlier versions wrote them, read without QDateTime's parser.
        const QString text = stored.toString().trimmed();
        const QStringView t(text);
        if (t.size() >= 19 && (t.at(10) == u'T' || t.at(10) == u' ') && t.at(4) == u'-' && t.at(7) == u'-'
            && t.at(13) == u':' && t.at(16) == u':') {
            const QDate date(digitsAt(t, 0, 4), digitsAt(t, 5, 2), digitsAt(t, 8, 2));
            const QTime time(digitsAt(t, 11, 2), digitsAt(t, 14, 2), digitsAt(t, 17, 2));
            if (date.isValid() && time.isValid()) {
                const QStringView zone = t.mid(19);
                if (zone == u"Z")
                    return QDateTime(date, time, Qt::UTC);
                if (zone.size() == 6 && (zone.at(0) == u'+' || zone.at(0) == u'-') && zone.at(3) == u':') {
                    const int hours = digitsAt(zone, 1, 2), minutes = digitsAt(zone, 4, 2);
                    if (hours >= 0 && minutes >= 0) {
                        const int offset = (hours * 60 + minutes) * 60 * (zone.at(0) == u'-' ? -1 : 1);
                        return QDateTime(date, time, Qt::UTC).addSecs(-offset);
                    }
                }
                // A local time of an earlier version: the zone the computer has now.
                if (zone.isEmpty()) {
                    if (withoutZone)
                        *withoutZone = true;
                    return local ? local->toUtc(date, time) : QDateTime(date, time).toUTC();
                }
            }
        }
        if (t.size() == 10 && t.at(4) == u'-' && t.at(7) == u'-') {
            const QDate date(digitsAt(t, 0, 4), digitsAt(t, 5, 2), digitsAt(t, 8, 2));
            if (date.isValid()) {
                if (withoutZone)
                    *withoutZone = true;
                return QDateTime(date, QTime(0, 0)).toUTC();
            }
        }
    }
    const QDateTime value = dbDateValue(stored);
    if (withoutZone)
        *withoutZone = value.timeSpec() == Qt::LocalTime;
    return value.toUTC();
}
} // namespace

QDateTime dbPlainDateValue(const QVariant& stored) { return plainDateValue(stored, nullptr); }

// ---- pages ----

namespace {
const QString kPageColumns
    = QStringLiteral("id, \"Überschrift\", html, \"seitentyp-id\", dateiname, expanded, script, "
                     "changingdate");

std::optional<QString> optionalText(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    // A page text read as the bytes it is stored in (pageTextColumn).
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

// SQLite hands a text out through a decoder that turns the noncharacters U+FFFE and U+FFFF into
// U+FFFD, so a page holding one would change by being read. A page's text is therefore read as
// the UTF-8 bytes the file stores and decoded here, and comes back as it was written. A file
// that stores its texts in UTF-16 is read as text, as before.
QString pageTextColumn(QSqlDatabase db)
{
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("PRAGMA encoding")) && q.next()
        && q.value(0).toString().compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("CAST(html AS BLOB)");
    return QStringLiteral("html");
}

PageRecord pageFromQuery(const QSqlQuery& q, PageRead read = PageRead::Whole, LocalMinutes* local = nullptr)
{
    PageRecord p;
    p.id = q.value(0).toString();
    p.ueberschrift = q.value(1).toString();
    p.html = optionalText(q.value(2));
    if (!q.value(3).isNull()) {
        bool ok = false;
        const int t = q.value(3).toString().trimmed().toInt(&ok);
        if (ok)
            p.seitentypId = t;
    }
    p.dateiname = optionalText(q.value(4));
    p.expanded = q.value(5).toInt() != 0;
    p.script = optionalText(q.value(6));
    if (read == PageRead::Whole) {
        p.changingdate = dbDateValue(q.value(7));
        p.changingdateWithoutZone = p.changingdate.timeSpec() == Qt::LocalTime;
    } else {
        p.changingdate = plainDateValue(q.value(7), local, &p.changingdateWithoutZone);
    }
    return p;
}

// Older projects may lack the columns of later versions; read them as Null there.
QString pageSelectList(QSqlDatabase db, PageRead read = PageRead::Whole)
{
    const QStringList cols = tableColumns(db, QStringLiteral("Seite"));
    QStringList lower;
    for (const QString& c : cols)
        lower << c.toLower();
    QStringList out;
    for (const QString& c : kPageColumns.split(QStringLiteral(", "))) {
        const QString bare = QString(c).remove(u'"');
        const bool wanted = read != PageRead::Outline || bare != QLatin1String("html");
        if (!wanted || !lower.contains(bare.toLower()))
            out << QStringLiteral("NULL");
        else
            out << (bare == QLatin1String("html") ? pageTextColumn(db) : c);
    }
    return out.join(QStringLiteral(", "));
}

// Sets *error (when given) to what went wrong with q, if anything did.
bool queryFailed(const QSqlQuery& q, QString* error)
{
    const QSqlError e = q.lastError();
    if (e.type() == QSqlError::NoError)
        return false;
    if (error)
        *error = e.text();
    return true;
}

QList<PageRecord> pagesWhere(const QString& where, const QVariantList& binds, PageRead read = PageRead::Whole,
    QString* error = nullptr)
{
    QList<PageRecord> out;
    QSqlDatabase db = dbProjektForThread();
    if (!db.isValid()) {
        if (error)
            *error = noProjectText();
        return out;
    }
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT ") + pageSelectList(db, read) + QStringLiteral(" FROM Seite ") + where
        + QStringLiteral(" ORDER BY id"));
    for (const QVariant& b : binds)
        q.addBindValue(b.typeId() == QMetaType::QString ? QVariant(sqlText(b.toString())) : b);
    if (!q.exec()) {
        queryFailed(q, error);
        return out;
    }
    LocalMinutes local;
    while (q.next())
        out << pageFromQuery(q, read, &local);
    // next() ends on the last row and on a failed step alike.
    queryFailed(q, error);
    return out;
}
} // namespace

std::optional<PageRecord> readPage(const QString& id)
{
    const QList<PageRecord> rows = pagesWhere(QStringLiteral("WHERE id = ?"), { id });
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

int pageRowCount(const QString& id)
{
    QSqlDatabase db = dbProjektForThread();
    if (!db.isValid())
        return 0;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT count(*) FROM Seite WHERE id = ?"));
    q.addBindValue(sqlText(id));
    if (!q.exec() || !q.next())
        return 0;
    return q.value(0).toInt();
}

QList<PageRecord> allPages(PageRead read, QString* error)
{
    return pagesWhere(QString(), {}, read, error);
}

QHash<QString, std::optional<QString>> pageHtmlTexts(const QStringList& ids, QString* error)
{
    QHash<QString, std::optional<QString>> out;
    QSqlDatabase db = dbProjektForThread();
    if (!db.isValid()) {
        if (error)
            *error = noProjectText();
        return out;
    }
    // A scan of the table per group of IDs; only the wanted rows' texts are converted.
    constexpr qsizetype group = 500;
    for (qsizetype from = 0; from < ids.size(); from += group) {
        const QStringList part = ids.mid(from, group);
        QStringList marks;
        for (qsizetype i = 0; i < part.size(); ++i)
            marks << QStringLiteral("?");
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT id, ") + pageTextColumn(db) + QStringLiteral(" FROM Seite WHERE id IN (") + marks.join(u',')
            + QStringLiteral(") ORDER BY id"));
        for (const QString& id : part)
            q.addBindValue(sqlText(id));
        if (!q.exec()) {
            queryFailed(q, error);
            return out;
        }
        while (q.next()) {
            const QString id = q.value(0).toString();
            if (!out.contains(id))
                out.insert(id, optionalText(q.value(1)));
        }
        if (queryFailed(q, error))
            return out;
    }
    return out;
}

QList<PageRecord> subtreePages(const QString& id)
{
    return pagesWhere(QStringLiteral("WHERE substr(id, 1, ?) = ?"), { int(id.size()), id });
}

QList<PageRecord> childPages(const QString& id)
{
    if (id == QLatin1String("00"))
        return pagesWhere(QStringLiteral("WHERE length(id) = 2 AND id <> '00'"), {});
    return pagesWhere(QStringLiteral("WHERE substr(id, 1, ?) = ? AND length(id) = ?"),
        { int(id.size()), id, int(id.size() + 2) });
}

PageWriteResult writePage(const PageRecord& page, QString* error)
{
    QSqlDatabase db = dbProjektForThread();
    if (!db.isValid() || projectReadOnly()) {
        if (error)
            *error = db.isValid() ? readOnlyRefusalText() : noProjectText();
        return PageWriteResult::Failed;
    }
    const int rows = pageRowCount(page.id);
    if (rows > 1)
        return PageWriteResult::Duplicate;
    QString heading = page.ueberschrift.trimmed();
    if (heading.isEmpty())
        heading = QStringLiteral("- - -");
    heading = cutToCharacters(heading, 255);
    auto nullable = [](const std::optional<QString>& v) {
        return v ? QVariant(sqlText(*v)) : QVariant(QMetaType(QMetaType::QString));
    };
    QSqlQuery q(db);
    if (rows == 0)
        q.prepare(
            QStringLiteral("INSERT INTO Seite (\"Überschrift\", html, \"seitentyp-id\", dateiname, script, "
                           "changingdate, id) VALUES (?, ?, ?, ?, ?, ?, ?)"));
    else
        q.prepare(QStringLiteral(
            "UPDATE Seite SET \"Überschrift\" = ?, html = ?, \"seitentyp-id\" = ?, dateiname = ?, "
            "script = ?, changingdate = ? WHERE id = ?"));
    q.addBindValue(sqlText(heading));
    q.addBindValue(nullable(page.html));
    q.addBindValue(page.seitentypId ? QVariant(*page.seitentypId) : QVariant(QMetaType(QMetaType::Int)));
    q.addBindValue(nullable(page.dateiname));
    q.addBindValue(nullable(page.script));
    q.addBindValue(dbDateText(appClock().now()));
    q.addBindValue(sqlText(page.id));
    if (!q.exec()) {
        if (error)
            *error = q.lastError().text();
        return PageWriteResult::Failed;
    }
    return PageWriteResult::Written;
}

bool writeExpandedStates(const QHash<QString, bool>& expandedById, QString* error)
{
    // A view keeps the tree's states as the window that holds the project stored them.
    if (projectReadOnly())
        return true;
    QSqlDatabase db = dbProjekt();
    if (!db.isValid() || !db.transaction()) {
        if (error)
            *error = db.isValid() ? db.lastError().text() : noProjectText();
        return false;
    }
    QSqlQuery q(db);
    q.prepare(QStringLiteral("UPDATE Seite SET expanded = ? WHERE id = ?"));
    for (auto it = expandedById.cbegin(); it != expandedById.cend(); ++it) {
        q.addBindValue(it.value() ? 1 : 0);
        q.addBindValue(sqlText(it.key()));
        if (!q.exec()) {
            if (error)
                *error = q.lastError().text();
            db.rollback();
            return false;
        }
    }
    if (!db.commit()) {
        if (error)
            *error = db.lastError().text();
        db.rollback();
        return false;
    }
    return true;
}

// ---- settings ----

std::optional<QString> readSetting(const QString& key)
{
    QSqlDatabase db = dbProjektForThread();
    if (!db.isValid())
        return std::nullopt;
    QSqlQuery q(db);
    q.prepare(QStringLiteral(
        "SELECT Wert FROM Einstellungen WHERE Einstellung = ? COLLATE NOCASE ORDER BY rowid LIMIT 1"));
    q.addBindValue(sqlText(key));
    if (!q.exec() || !q.next())
        return std::nullopt;
    return q.value(0).isNull() ? QString() : q.value(0).toString();
}

bool writeSetting(const QString& key, const QString& value, QString* error)
{
    QSqlDatabase db = dbProjektForThread();
    if (!db.isValid() || projectReadOnly()) {
        if (error)
            *error = db.isValid() ? readOnlyRefusalText() : noProjectText();
        return false;
    }
    QSqlQuery q(db);
    q.prepare(
        QStringLiteral("UPDATE Einstellungen SET Wert = ? WHERE rowid = (SELECT rowid FROM Einstellungen "
                       "WHERE Einstellung = ? COLLATE NOCASE ORDER BY rowid LIMIT 1)"));
    q.addBindValue(sqlText(value));
    q.addBindValue(sqlText(key));
    if (q.exec() && q.numRowsAffected() > 0)
        return true;
    if (q.lastError().isValid()) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    QSqlQuery add(db);
    add.prepare(QStringLiteral("INSERT INTO Einstellungen (Einstellung, Wert) VALUES (?, ?)"));
    add.addBindValue(sqlText(key));
    add.addBindValue(sqlText(value));
    if (!add.exec()) {
        if (error)
            *error = add.lastError().text();
        return false;
    }
    return true;
}

// ---- helpers ----

bool tableExists(QSqlDatabase db, const QString& table)
{
    if (!db.isValid())
        return false;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"));
    q.addBindValue(sqlText(table));
    return q.exec() && q.next();
}

QStringList tableColumns(QSqlDatabase db, const QString& table)
{
    QStringList out;
    if (!db.isValid())
        return out;
    QSqlQuery q(db);
    // pragma_table_info finds the table without regard to letter case.
    q.prepare(QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid"));
    q.addBindValue(sqlText(table));
    if (!q.exec())
        return out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

QString projectIdentity() { return projectKeys().identity; }

QString recordOwnerTag(const QString &key)
{
    if (key.isEmpty())
        return QString();
    Sha256 hash;
    const QByteArray bytes = QByteArrayLiteral("Galvora-Projekt\n") + key.toLatin1();
    hash.addData(bytes.constData(), bytes.size());
    return QString::fromLatin1(hash.hexResult()).left(32);
}

namespace {
const QString kIdentityRow = QStringLiteral("projektkennung");
const QString kKeyRow = QStringLiteral("projektschluessel");
const QString kPlaceRow = QStringLiteral("projektort");
const QString kCopiedFromRow = QStringLiteral("kopievon");

QString newKey()
{
    QString key;
    for (int i = 0; i < 4; ++i)
        key += QString::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, u'0');
    return key;
}

// The key of the project file at path, read without changing it; "" when it is no readable
// project, or the open project's own file.
QString keyOfProjectAt(const QString &path, const QString &ownFile)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return QString();
    struct stat a, b;
    if (::stat(QFile::encodeName(path).constData(), &a) == 0 && ::stat(QFile::encodeName(ownFile).constData(), &b) == 0
        && a.st_dev == b.st_dev && a.st_ino == b.st_ino)
        return QString();
    QString key;
    const QString connection = QStringLiteral("galvora-peer-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        QSqlDatabase peer = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        peer.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        peer.setDatabaseName(path);
        if (peer.open()) {
            QSqlQuery q(peer);
            q.prepare(QStringLiteral("SELECT Wert FROM Einstellungen WHERE Einstellung = ? COLLATE NOCASE "
                                     "ORDER BY rowid LIMIT 1"));
            q.addBindValue(kKeyRow);
            if (q.exec() && q.next())
                key = q.value(0).toString().trimmed();
        }
        peer.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return key;
}
} // namespace

ProjectKeys projectKeys(const QString &recordedPlace)
{
    ProjectKeys keys;
    QSqlDatabase db = dbProjektForThread();
    if (!db.isValid())
        return keys;
    const QString file = dbProjektPfad();
    const QString here = QFileInfo(file).canonicalFilePath().isEmpty() ? QDir::cleanPath(QFileInfo(file).absoluteFilePath())
                                                                         : QFileInfo(file).canonicalFilePath();
    auto read = [](const QString &row) { return readSetting(row).value_or(QString()).trimmed(); };
    QString identity = read(kIdentityRow);
    QString key = read(kKeyRow);
    QString copiedFrom = read(kCopiedFromRow);
    const QString place = read(kPlaceRow);
    // A project that stands elsewhere than it last stood (or than a folder's record says it
    // wrote from), while the project there has the same key: this one is a copy.
    bool copy = false;
    if (!key.isEmpty()) {
        for (const QString &other : { place, recordedPlace })
            if (!copy && !other.isEmpty() && other != here && keyOfProjectAt(other, file) == key)
                copy = true;
    }
    if (copy) {
        copiedFrom = (key + u' ' + copiedFrom).trimmed();
        identity.clear();
        key.clear();
    }
    const bool change = identity.isEmpty() || key.isEmpty() || place != here || copy;
    if (identity.isEmpty())
        identity = QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (key.isEmpty())
        key = newKey();
    if (change) {
        bool ok = db.transaction();
        ok = ok && writeSetting(kIdentityRow, identity) && writeSetting(kKeyRow, key) && writeSetting(kPlaceRow, here);
        if (copy) {
            // The copied rows name the original's files; the copy's runs make their own.
            QSqlQuery drop(db);
            ok = ok && writeSetting(kCopiedFromRow, copiedFrom)
                && drop.exec(QStringLiteral("DELETE FROM Dateien WHERE \"dateityp-id\" = 1 OR \"dateityp-id\" = 2"));
        }
        if (!ok || !db.commit()) {
            db.rollback();
            return keys;
        }
    }
    keys.identity = identity;
    keys.owner.tag = recordOwnerTag(key);
    for (const QString &k : copiedFrom.split(u' ', Qt::SkipEmptyParts))
        keys.owner.inherited << recordOwnerTag(k);
    keys.place = here;
    keys.becameCopy = copy;
    return keys;
}

#include "exportrules.h"

#include "files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>

#include <algorithm>

namespace {

QString canonicalFolderOf(const QString &folder)
{
    const QString c = QFileInfo(folder).canonicalFilePath();
    return c.isEmpty() ? QDir::cleanPath(QDir(folder).absolutePath()) : c;
}

// The canonical path a file of folder would have: where a link points when it is one, else
// the canonical folder followed by the name (name is a bare file name).
QString canonicalTarget(const QString &canonicalFolder, const QString &path, const QString &name)
{
    const QFileInfo info(path);
    if (info.isSymLink()) {
        const QString c = info.canonicalFilePath();
        if (!c.isEmpty())
            return c;
    }
    return canonicalFolder + name;
}

} // namespace

QString pageIdProblem(const QString &id)
{
    const bool digits = std::all_of(id.cbegin(), id.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (id.size() < 2 || id.size() > 8 || id.size() % 2 != 0 || !digits)
        return QStringLiteral("Die Seite hat keine gültige ID (zwei bis acht Ziffern, paarweise).");
    return QString();
}

QString pageIdProblem(const QString &id, QSet<QString> &seen)
{
    if (QString p = pageIdProblem(id); !p.isEmpty())
        return p;
    if (seen.contains(id))
        return QStringLiteral("Eine Seite vor ihr hat dieselbe ID %1.").arg(id);
    seen.insert(id);
    return QString();
}

QString pageTextProblem(qsizetype length)
{
    if (length <= PageLimits::maxPageChars)
        return QString();
    return QStringLiteral("Die Seite ist länger als %1 Zeichen.").arg(PageLimits::maxPageChars);
}

const QStringList &reservedPageNames()
{
    static const QStringList names { QStringLiteral("gvrnav.js"),          QStringLiteral("popupbild.htm"),
                                     QStringLiteral("cookiefunctions.js"), QStringLiteral("gvrshop.js"),
                                     QStringLiteral("picturetransfer.js"), QStringLiteral("gvrstyle.css"),
                                     QStringLiteral("vok"),                QStringLiteral(".galvora-kopien") };
    return names;
}

QString pageNotWritten(const QString &reason)
{
    return reason + QStringLiteral(" Die Seite wurde nicht geschrieben.");
}

QString batchNotPlaced()
{
    return QStringLiteral("Nicht alle Dateien konnten geschrieben werden; es wurde keine Datei ersetzt, die bisherige "
                          "Website blieb, wie sie war.");
}

QString pageItem(const QString &id)
{
    return id.isEmpty() ? QStringLiteral("Seite (ohne ID)") : QStringLiteral("Seite ") + id;
}

// ---- PageTargets ----

PageTargets::PageTargets(const QString &exportFolder, const QString &projectFile)
{
    m_folder = QDir::fromNativeSeparators(exportFolder);
    if (!m_folder.endsWith(u'/'))
        m_folder += u'/';
    if (QFileInfo(m_folder).isDir())
        m_canonicalFolder = canonicalFolderOf(m_folder) + u'/';
    if (!projectFile.isEmpty()) {
        const QFileInfo project(projectFile);
        const QString folder = canonicalFolderOf(project.absolutePath()) + u'/';
        const QString name = project.fileName();
        // The project and the files SQLite keeps beside it while it is open.
        for (const QString &suffix : { QString(), QStringLiteral("-journal"), QStringLiteral("-wal"),
                                       QStringLiteral("-shm") })
            m_protected.insert(canonicalTarget(folder, project.absoluteFilePath() + suffix, name + suffix).toLower());
    }
}

QString PageTargets::problem(const QString &id, const QString &fileName) const
{
    if (QString p = pageIdProblem(id); !p.isEmpty())
        return p;
    if (const QString p = bareFileNameProblem(fileName); !p.isEmpty())
        return p + QStringLiteral(" (") + fileName + QStringLiteral(")");
    const QString lower = fileName.toLower();
    if (reservedPageNames().contains(lower))
        return QStringLiteral("Der Dateiname %1 gehört einer Datei, die der Export selbst schreibt.").arg(fileName);
    // A name with a leading dot is a hidden file (.bashrc, .htaccess): never a page.
    if (fileName.startsWith(u'.'))
        return QStringLiteral("Der Dateiname %1 beginnt mit einem Punkt; solche Dateien sind verborgen und keine "
                              "Seiten.")
            .arg(fileName);
    if (!m_protected.isEmpty() && !m_canonicalFolder.isEmpty()
        && m_protected.contains(canonicalTarget(m_canonicalFolder, m_folder + fileName, fileName).toLower()))
        return QStringLiteral("Die Datei %1 ist die geöffnete Projektdatei oder ihr Journal.").arg(fileName);
    if (const QString owner = m_owners.value(lower); !owner.isEmpty() && owner != id)
        return QStringLiteral("Die Datei %1 schreibt schon die Seite %2.").arg(fileName, owner);
    if (m_replaceable)
        return foreignFileProblem(m_folder + fileName, *m_replaceable, isExportPage);
    return QString();
}

void PageTargets::guardForeignFiles(RegisteredFiles registered) { m_replaceable = std::move(registered); }

// ---- RegisteredFiles ----

QString RegisteredFiles::key(const QString &path) { return QDir::cleanPath(path).toLower(); }

void RegisteredFiles::add(const QString &path, const QDateTime &modified) { m_files.insert(key(path), modified); }

bool RegisteredFiles::matchesRow(const QString &path) const
{
    const auto it = m_files.constFind(key(path));
    if (it == m_files.cend() || !it->isValid())
        return false;
    const QDateTime modified = QFileInfo(path).lastModified();
    return modified.isValid() && modified.toSecsSinceEpoch() == it->toSecsSinceEpoch();
}

QString foreignFileProblem(const QString &path, const RegisteredFiles &registered,
                           const std::function<bool(const QString &)> &ours)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return QString();
    if (info.isFile() && !info.isSymLink() && (registered.matchesRow(path) || (ours && ours(path))))
        return QString();
    return QStringLiteral("Im Exportordner gibt es schon die Datei %1, und kein Export hat sie geschrieben; "
                          "sie wird nicht ersetzt.")
        .arg(QDir::toNativeSeparators(path));
}

bool holdsBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() != bytes.size())
        return false;
    return file.readAll() == bytes;
}

bool sameContent(const QString &path, const QString &source)
{
    QFile file(source);
    return file.open(QIODevice::ReadOnly) && holdsBytes(path, file.readAll());
}

void RefusedPages::refuse(const QString &id, const QString &reason)
{
    if (!m_reasons.contains(id))
        m_reasons.insert(id, reason);
}

QSet<QString> RefusedPages::ids() const
{
    QSet<QString> out;
    for (auto it = m_reasons.cbegin(); it != m_reasons.cend(); ++it)
        out.insert(it.key());
    return out;
}

RefusedPages claimPageFiles(PageTargets &targets, const QList<PageFileName> &pages)
{
    RefusedPages refused;
    for (const PageFileName &p : pages)
        if (const QString problem = targets.claim(p.id, p.fileName); !problem.isEmpty())
            refused.refuse(p.id, problem);
    return refused;
}

bool holdsLocalAddress(QStringView value)
{
    static const QString scheme = QStringLiteral("file:");
    for (qsizetype at = value.indexOf(scheme, 0, Qt::CaseInsensitive); at >= 0;
         at = value.indexOf(scheme, at + 1, Qt::CaseInsensitive)) {
        // "file:" as a scheme, not the end of a word ("Profile:").
        if (at == 0)
            return true;
        const QChar before = value.at(at - 1);
        if (!before.isLetterOrNumber() && before != u'+' && before != u'-' && before != u'.')
            return true;
    }
    return false;
}

QStringList dropLocalAddresses(QString &html)
{
    QStringList dropped;
    if (!holdsLocalAddress(html))
        return dropped;
    // Attribute values in quotes: name = "value" or name = 'value'.
    static const QRegularExpression attribute(QStringLiteral("[\\s\"'][^\\s=<>\"'/]+\\s*=\\s*(\"[^\"]*\"|'[^']*')"));
    QString out;
    qsizetype from = 0;
    for (QRegularExpressionMatchIterator it = attribute.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QStringView quoted = QStringView(html).mid(m.capturedStart(1), m.capturedLength(1));
        const QStringView value = quoted.mid(1, quoted.size() - 2);
        if (!holdsLocalAddress(value))
            continue;
        dropped << value.toString();
        out += QStringView(html).mid(from, m.capturedStart(1) + 1 - from);
        from = m.capturedEnd(1) - 1;
    }
    if (!dropped.isEmpty()) {
        out += QStringView(html).mid(from);
        html = out;
    }
    return dropped;
}

QString localAddressDropped(const QString &value)
{
    return QStringLiteral("%1 ist eine Datei dieses Rechners, die nicht als Bild nach vok kopiert werden kann; das "
                          "Element hat diese Adresse nicht mehr.")
        .arg(value);
}

bool isExportPage(const QString &path)
{
    // Every exported page names the program as its generator near the top of its head.
    static const QByteArray marker = "<meta name='generator' content='https://www.galvora.example";
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return file.read(64 * 1024).contains(marker);
}

QString PageTargets::claim(const QString &id, const QString &fileName)
{
    QString p = problem(id, fileName);
    if (p.isEmpty())
        m_owners.insert(fileName.toLower(), id);
    return p;
}

// ---- CopySources ----

CopySources::CopySources(const QString &folder)
    : m_folder(QDir::cleanPath(QDir(QDir::fromNativeSeparators(folder)).absolutePath())),
      m_canonicalFolder(canonicalFolderOf(m_folder))
{
}

QString CopySources::insideFolder(const QString &relative) const
{
    QString rel = relative;
    while (rel.startsWith(u'/'))
        rel.remove(0, 1);
    const QString path = QDir::cleanPath(m_folder + u'/' + rel);
    if (!path.startsWith(m_folder + u'/'))
        return QString();
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (!canonical.isEmpty() && !canonical.startsWith(m_canonicalFolder + u'/'))
        return QString();
    return path;
}

bool CopySources::isInside(const QString &path) const
{
    const QString clean = QDir::cleanPath(path);
    if (!clean.startsWith(m_folder + u'/') && !clean.startsWith(m_canonicalFolder + u'/'))
        return false;
    const QString canonical = QFileInfo(clean).canonicalFilePath();
    return canonical.isEmpty() || canonical.startsWith(m_canonicalFolder + u'/');
}

QString CopySources::refusal(const QString &sourcePath)
{
    const QFileInfo info(sourcePath);
    if (!info.exists())
        return QString();
    const QString canonical = info.canonicalFilePath();
    if (const auto it = m_checked.constFind(canonical); it != m_checked.cend())
        return *it;
    QString reason;
    if (!info.isFile()) {
        reason = QStringLiteral("keine gewöhnliche Datei");
    } else {
        // The content decides, never the name: a text file called "x.jpg" is no picture.
        QImageReader reader(canonical);
        reader.setDecideFormatFromContent(true);
        if (!reader.canRead())
            reason = QStringLiteral("kein Bild");
    }
    m_checked.insert(canonical, reason);
    if (!reason.isEmpty())
        refuse(sourcePath, reason);
    return reason;
}

void CopySources::refuse(const QString &sourcePath, const QString &reason)
{
    const QString canonical = QFileInfo(sourcePath).canonicalFilePath();
    const QString key = canonical.isEmpty() ? QDir::cleanPath(sourcePath) : canonical;
    if (m_reported.contains(key))
        return;
    m_reported.insert(key);
    m_refused.append({ sourcePath, reason });
}

QList<CopySources::Refused> CopySources::takeRefused()
{
    const QList<Refused> out = m_refused.mid(m_taken);
    m_taken = m_refused.size();
    return out;
}

#include "imodepictures.h"

#include "files.h"
#include "gifwriter.h"
#include "htmldocument.h"
#include "imaging.h"
#include "pagepaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>

namespace {

const QString kRecordName = QStringLiteral(".galvora-kopien");
const QString kStage = QStringLiteral("Bilder");

bool sameContent(const QString &a, const QString &b)
{
    QFile fa(a), fb(b);
    if (fa.size() != fb.size() || !fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly))
        return false;
    while (!fa.atEnd()) {
        const QByteArray x = fa.read(1 << 16);
        if (x != fb.read(x.size()))
            return false;
    }
    return true;
}

bool swapsSides(QImageIOHandler::Transformations t)
{
    return t.testFlag(QImageIOHandler::TransformationRotate90);
}

} // namespace

QSize pictureSize(const QString &path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return QSize();
    if (swapsSides(reader.transformation()))
        size.transpose();
    return size;
}

ImodePictures::ImodePictures(const QString &imodeFolder, RegisterList *registerList)
    : m_vok(imodeFolder + QStringLiteral("vok/")), m_register(registerList)
{
}

void ImodePictures::loadRecord()
{
    m_recordLoaded = true;
    QFile f(m_vok + kRecordName);
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        if (tab > 0)
            m_record.insert(line.left(tab), line.mid(tab + 1));
    }
}

bool ImodePictures::saveRecord(QString *error)
{
    if (!m_recordChanged)
        return true;
    QStringList names = m_record.keys();
    names.sort();
    QString text;
    for (const QString &n : names)
        text += n + QLatin1Char('\t') + m_record.value(n) + QLatin1Char('\n');
    QSaveFile f(m_vok + kRecordName);
    if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0 || !f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    m_recordChanged = false;
    return true;
}

QList<ExportProblem> ImodePictures::takeProblems()
{
    QList<ExportProblem> out;
    out.swap(m_problems);
    return out;
}

void ImodePictures::problem(const QString &item, const QString &message)
{
    m_problems.append({ ExportProblem::Failure, kStage, item, message });
}

void ImodePictures::findebilderImode(HtmlDocument &doc)
{
    const QList<HtmlDocument::Element> images = doc.images();
    for (HtmlDocument::Element img : images) {
        const QUrl url = img.url(QStringLiteral("src"));
        if (!url.isLocalFile())
            continue;
        const QString name = makeImodeThumbnail(url.toLocalFile());
        if (!name.isEmpty())
            img.setAttribute(QStringLiteral("src"), QStringLiteral("vok/") + PagePaths::addressName(name));
    }
}

QString ImodePictures::makeImodeThumbnail(const QString &sourcePath) { return provide(sourcePath, false); }

QString ImodePictures::copyUnchanged(const QString &sourcePath) { return provide(sourcePath, true); }

QString ImodePictures::provide(const QString &sourcePath, bool forceCopy)
{
    const QFileInfo src(sourcePath);
    if (src.fileName().isEmpty())
        return QString();
    const QString source = src.isFile() ? src.canonicalFilePath() : src.absoluteFilePath();
    const QString key = source + (forceCopy ? QStringLiteral("|copy") : QString());
    if (const auto it = m_bySource.constFind(key); it != m_bySource.cend())
        return *it;
    auto remember = [&](const QString &name) {
        m_bySource.insert(key, name);
        return name;
    };
    if (!src.isFile()) {
        if (!m_listed.contains(source)) {
            m_listed.insert(source);
            m_missing << sourcePath;
        }
        return remember(QString());
    }
    const QSize size = pictureSize(source);
    if (!size.isValid()) {
        if (!m_listed.contains(source)) {
            m_listed.insert(source);
            m_problems.append({ ExportProblem::Warning, kStage, sourcePath,
                                QStringLiteral("Das Bild kann nicht gelesen werden; die Seite verweist weiter auf "
                                               "die Datei selbst.") });
        }
        return remember(QString());
    }
    const bool copy = forceCopy || (size.width() <= MaxSide && size.height() <= MaxSide);
    if (!m_recordLoaded)
        loadRecord();
    if (!QFileInfo(m_vok).isDir())
        QDir().mkpath(m_vok);

    const QString lower = src.fileName().toLower();
    const qsizetype dot = lower.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? lower.left(dot) : lower;
    const QString ext = dot > 0 ? lower.mid(dot) : QString();
    for (int n = 1; n < 1000; ++n) {
        const QString suffix = n == 1 ? QString() : QLatin1Char('_') + QString::number(n);
        const QString name = copy ? stem + suffix + ext : stem + suffix + QStringLiteral("_xs.gif");
        if (!isBareFileName(name))
            break;
        if (m_reserved.contains(name))
            continue;
        const QString claimedBy = m_claims.value(name);
        if (!claimedBy.isEmpty() && claimedBy != source)
            continue;
        const QString target = m_vok + name;
        const QFileInfo t(target);
        const QString recorded = m_record.value(name);
        bool make = true;
        if (recorded == source) {
            make = !t.isFile() || src.lastModified() > t.lastModified() || (copy && src.size() != t.size());
        } else if (!recorded.isEmpty() && t.exists()) {
            continue; // made from another source
        } else if (recorded.isEmpty() && t.exists()) {
            // A file whose source is unknown: only an identical copy is taken over.
            if (!copy || !t.isFile() || !sameContent(source, target))
                continue;
            make = false;
        }
        m_claims.insert(name, source);
        if (make) {
            QString error;
            bool ok;
            if (copy) {
                ok = copyFileSafely(source, target, &error);
            } else {
                const Imaging::Loaded reduced = Imaging::load(source, MaxSide);
                error = reduced.error;
                GIF gif;
                ok = reduced.ok() && gif.SaveGIF(reduced.image, target, &error);
            }
            if (!ok) {
                problem(target, QStringLiteral("%1 konnte nicht erzeugt werden: %2").arg(sourcePath, error));
                return remember(QString());
            }
            ++m_written;
        } else {
            ++m_reused;
        }
        if (recorded != source) {
            m_record.insert(name, source);
            m_recordChanged = true;
        }
        m_register->add(target, 2);
        return remember(name);
    }
    problem(sourcePath, QStringLiteral("Kein freier Name in imode/vok."));
    return remember(QString());
}

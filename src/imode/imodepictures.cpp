/*
 * Provides the pictures of the i-mode pages in "vok/" below the i-mode folder. findebilderImode
 * goes through a page's images and passes each local source to provide. provide either copies the
 * file unchanged or writes a reduced GIF, and remembers the result for each source and mode, so a
 * picture used on many pages is handled once. m_claims ties each name to one source for the run,
 * and m_record keeps that tie between runs. Files go through the FileBatch when there is one;
 * saveRecord writes the record the same way, so it belongs after the last picture.
 */
#include "imodepictures.h"

#include "exportrules.h"
#include "filebatch.h"
#include "files.h"
#include "gifwriter.h"
#include "htmldocument.h"
#include "imaging.h"
#include "pagepaths.h"
#include "uilanguage.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Stage name given to every problem this class reports.
const QString kStage = QStringLiteral("Bilder");

} // namespace

ImodePictures::ImodePictures(const QString &imodeFolder, RegisterList *registerList, FileBatch *batch)
    : m_vok(imodeFolder + QStringLiteral("vok/")), m_register(registerList), m_batch(batch), m_record(m_vok)
{
}

bool ImodePictures::saveRecord(QString *error) { return m_record.save(error, m_batch); }

QList<ExportProblem> ImodePictures::takeProblems()
{
    // The swap hands the collected problems over and leaves the member empty, so a second call
    // returns only newer ones.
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
        // Only file: addresses are handled; remote and relative sources stay as they are.
        if (!url.isLocalFile())
            continue;
        const QString name = makeImodeThumbnail(url.toLocalFile());
        if (!name.isEmpty()) {
            // The address is relative to the page, which lies in the i-mode folder above "vok/".
            img.setAttribute(QStringLiteral("src"), QStringLiteral("vok/") + PagePaths::addressName(name));
            continue;
        }
        // No i-mode picture: the page keeps no address of the user's computer.
        img.removeAttribute(QStringLiteral("src"));
        m_problems.append({ ExportProblem::Warning, kStage, QString(),
                            uiText(QStringLiteral("Zum Bild %1 gibt es kein i-mode-Bild; es steht ohne Adresse in der "
                                                  "Seite."),
                                   QStringLiteral("The picture %1 has no i-mode picture; it stands without an address "
                                                  "in the page."))
                                .arg(QDir::toNativeSeparators(url.toLocalFile())) });
    }
}

QString ImodePictures::makeImodeThumbnail(const QString &sourcePath) { return provide(sourcePath, false); }

QString ImodePictures::copyUnchanged(const QString &sourcePath) { return provide(sourcePath, true); }

// Returns the file name inside vok, or "" when no picture could be provided. Every outcome, ""
// included, is remembered under key, so a repeated source returns at once and raises no problem
// twice.
QString ImodePictures::provide(const QString &sourcePath, bool forceCopy)
{
    const QFileInfo src(sourcePath);
    if (src.fileName().isEmpty())
        return QString();
    // A file that exists is keyed by its canonical path, so two spellings of one file share a
    // result; a missing one is keyed by its absolute path.
    const QString source = src.isFile() ? src.canonicalFilePath() : src.absoluteFilePath();
    // The suffix keeps a forced copy and a conversion of the same source apart, as "c:/a/logo.png"
    // and "c:/a/logo.png|copy".
    const QString key = source + (forceCopy ? QStringLiteral("|copy") : QString());
    if (const auto it = m_bySource.constFind(key); it != m_bySource.cend())
        return *it;
    auto remember = [&](const QString &name) {
        m_bySource.insert(key, name);
        return name;
    };
    if (!src.isFile()) {
        // m_listed reports each missing or unreadable source once, whichever mode asked.
        if (!m_listed.contains(source)) {
            m_listed.insert(source);
            m_missing << sourcePath;
        }
        return remember(QString());
    }
    // What it really decodes to: an icon's directory may say 16 × 16 for a far larger picture.
    const QSize size = Imaging::pictureSize(source);
    if (!size.isValid() || size.isEmpty()) {
        if (!m_listed.contains(source)) {
            m_listed.insert(source);
            m_problems.append({ ExportProblem::Warning, kStage, sourcePath,
                                uiText(QStringLiteral("Das Bild kann nicht gelesen werden; die Seite verweist weiter "
                                                      "auf die Datei selbst."),
                                       QStringLiteral("The picture cannot be read; the page still refers to the file "
                                                      "itself.")) });
        }
        return remember(QString());
    }
    // A picture fitting within MaxSide on both sides is copied unchanged; if either side is
    // larger, it becomes a reduced GIF.
    const bool copy = forceCopy || (size.width() <= MaxSide && size.height() <= MaxSide);
    if (m_batch)
        m_batch->makeFolder(m_vok);
    else if (!QFileInfo(m_vok).isDir())
        QDir().mkpath(m_vok);

    // "Photo.JPG" gives stem "photo" and ext ".jpg"; its conversion is tried as "photo_xs.gif",
    // then "photo_2_xs.gif". A name whose only dot is its first character has no extension.
    const QString lower = src.fileName().toLower();
    const qsizetype dot = lower.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? lower.left(dot) : lower;
    const QString ext = dot > 0 ? lower.mid(dot) : QString();
    for (int n = 1; n < 1000; ++n) {
        const QString suffix = n == 1 ? QString() : QLatin1Char('_') + QString::number(n);
        const QString name = copy ? stem + suffix + ext : stem + suffix + QStringLiteral("_xs.gif");
        // Adding a suffix does not make a name bare, so the search stops and the no-free-name
        // problem follows.
        if (!isBareFileName(name))
            break;
        if (m_reserved.contains(name))
            continue;
        // A name that another source took earlier in this run is skipped, even if the file on disk
        // looks reusable.
        const QString claimedBy = m_claims.value(name);
        if (!claimedBy.isEmpty() && claimedBy != source)
            continue;
        const QString target = m_vok + name;
        const QFileInfo t(target);
        const bool ours = copy ? m_record.isCopyOf(name, source) : m_record.isConversionOf(name, source);
        bool make = true;
        if (ours) {
            // A file this source already made is made again only when it is missing or older than
            // the source, or, for a copy, of a different size.
            make = !t.isFile() || src.lastModified() > t.lastModified() || (copy && src.size() != t.size());
        } else if (!m_record.origin(name).isEmpty() && t.exists()) {
            continue; // made from another source, or made otherwise from this one
        } else if (!copy && t.isFile() && !t.isSymLink()
                   && ((m_registered && m_registered->matchesRow(target)) || pictureMarkOwner(target))) {
            // A reduced picture of this program whose source is unknown (a run killed before
            // its record was in place, which recorded its content in the register; one earlier
            // version marked it instead): taken over and made anew.
        } else if (t.exists()) {
            // A file whose source is unknown: only an identical copy is taken over.
            if (!copy || !t.isFile() || !sameFileContent(source, target))
                continue;
            make = false;
        }
        // The claim stays even when writing fails below.
        m_claims.insert(name, source);
        if (make) {
            QString error;
            bool ok;
            if (copy) {
                ok = m_batch ? m_batch->addCopy(source, target, &error) : copyFileSafely(source, target, &error);
            } else {
                // Loading with MaxSide gives the reduced image. Damage text means the picture
                // loaded with faults; the GIF is kept and a warning is added.
                const Imaging::Loaded reduced = Imaging::load(source, MaxSide);
                error = reduced.error;
                ok = reduced.ok() && writeGif(reduced.image, target, m_batch, &error);
                if (ok && !reduced.damage.isEmpty())
                    m_problems.append({ ExportProblem::Warning, kStage, sourcePath, reduced.damage });
            }
            if (!ok) {
                problem(target, uiText(QStringLiteral("%1 konnte nicht erzeugt werden: %2"),
                                       QStringLiteral("%1 could not be made: %2"))
                                    .arg(sourcePath, error));
                return remember(QString());
            }
            ++m_written;
        } else {
            ++m_reused;
        }
        // Reused files are recorded too, so the saved record names every file the run uses.
        if (copy)
            m_record.setCopy(name, source);
        else
            m_record.setConversion(name, source);
        // Made and reused files alike are registered.
        m_register->add(target, 2);
        return remember(name);
    }
    // Reached when all 999 candidates are taken or a name is not bare.
    problem(sourcePath, uiText(QStringLiteral("Kein freier Name in imode/vok."), QStringLiteral("No free name in imode/vok.")));
    return remember(QString());
}

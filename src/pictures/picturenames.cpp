/*
 * Plans the pictures of one import before any is made: for each source it decides whether the
 * picture is converted, copied, kept, used in place, repeated or failed, and which name in vok it
 * gets. PicturePlanner::plan is called once per source in list order. It appends every plan to
 * m_plans and maps each working plan's canonical source to its index in m_bySource, so a later
 * listing of the same file becomes a Repeat. It hands the wanted name to claim, which checks it
 * against m_claims and the files in vok. The free functions build the wanted names;
 * derivedPictureName also names thumbnails and shadow copies.
 */
#include "picturenames.h"

#include "files.h"
#include "vokrecord.h"

#include <QDir>
#include <QFileInfo>
#include <QImageIOHandler>
#include <QRegularExpression>

#include "imaging.h"

// Every ";" becomes "i" and every "@" is removed, wherever they stand, not only at the start; an
// empty source gives just "_".
QString picturePrefix(const QString &prefixSource)
{
    QString p = prefixSource;
    p.replace(QLatin1Char(';'), QLatin1Char('i'));
    p.remove(QLatin1Char('@'));
    return p + QLatin1Char('_');
}

namespace {

// MakeSafeFileName, and every character that a URL path does not allow and an address would
// have to encode ("\\" above all, which browsers read as "/") replaced by "_", so a page's
// address of the picture is its name as it stands.
QString safePictureName(const QString &name)
{
    QString s = MakeSafeFileName(name);
    // The loop changes s in place through the reference: control characters below 0x20 and DEL are
    // replaced along with the listed characters.
    for (QChar &c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || QStringView(u"\\<>^`{|}").contains(c))
            c = u'_';
    return s;
}

} // namespace

QString reducedPictureName(const QString &prefix, const QString &baseName, int maxSize)
{
    // The prefix is made safe together with the rest: prefix "0102_", base "urlaub" and 580 give
    // "0102_urlaub_580.jpg" before sanitising.
    return safePictureName(prefix + baseName + QLatin1Char('_') + QString::number(maxSize) + QStringLiteral(".jpg"));
}

QString unreducedPictureName(const QString &baseName) { return safePictureName(baseName + QStringLiteral(".jpg")); }

// Only the file name goes through safePictureName; the prefix is put before it as it stands.
QString copiedPictureName(const QString &prefix, const QString &fileName) { return prefix + safePictureName(fileName); }

QString derivedPictureName(const QString &folder, const QString &sourceFileName,
                           const std::function<QString(int)> &candidate)
{
    const QDir dir(folder);
    // The loop has no upper bound; it ends at the first candidate that is absent or is a plain
    // file marked as made from sourceFileName. A link, a folder or a foreign file at a name moves
    // on to the next n.
    for (int n = 1;; ++n) {
        const QString name = candidate(n);
        const QFileInfo file(dir.filePath(name));
        // A dangling link reports exists() as false, so isSymLink is checked too; otherwise a name
        // held by a broken link would count as free.
        if (!file.exists() && !file.isSymLink())
            return name;
        if (file.isFile() && !file.isSymLink() && Imaging::madeFrom(file.filePath()) == sourceFileName)
            return name;
    }
}

int parsePictureSize(const QString &text)
{
    // At most six digits, so toInt cannot overflow; "0" passes the pattern and gives 0, and "0580"
    // gives 580.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,6}$"));
    const QString t = text.trimmed();
    if (!digits.match(t).hasMatch())
        return 0;
    return t.toInt();
}

PicturePlanner::PicturePlanner(const QString &vokFolder, const VokRecord &record, const ImportNaming &naming)
    : m_vok(vokFolder), m_record(record), m_naming(naming)
{
    // Empty when the folder does not exist, which turns off the AsIs case in plan.
    m_vokCanonical = QFileInfo(vokFolder).canonicalFilePath();
}

bool PicturePlanner::claim(PicturePlan &p, const QString &wanted)
{
    const qsizetype dot = wanted.lastIndexOf(QLatin1Char('.'));
    // dot > 0 keeps a leading dot in the stem. "bild.jpg" is tried as "bild.jpg", "bild_2.jpg",
    // "bild_3.jpg" and so on up to n = 9999.
    const QString stem = dot > 0 ? wanted.left(dot) : wanted;
    const QString ext = dot > 0 ? wanted.mid(dot) : QString();
    for (int n = 1; n < 10000; ++n) {
        const QString name = n == 1 ? wanted : stem + QLatin1Char('_') + QString::number(n) + ext;
        // Checked before the disk, so two sources of one run never share a name, even while
        // neither file exists yet.
        if (m_claims.contains(name))
            continue; // another source of this run
        const QFileInfo t(m_vok + name);
        // A name is free only when nothing is there, not even a link; an existing plain file is
        // ours only when the record lists it as this source's copy or conversion. A folder or a
        // link at the name is never ours.
        bool ours = !t.exists() && !t.isSymLink();
        if (!ours && t.isFile()) {
            ours = p.action == PicturePlan::Copy ? m_record.isCopyOf(name, p.canonicalSource)
                                                  : m_record.isConversionOf(name, p.canonicalSource);
            // Only a Convert whose existing file is this source's own conversion turns into Keep;
            // a Copy stays a Copy.
            if (ours && p.action == PicturePlan::Convert && m_naming.existing == ImportNaming::Keep)
                p.action = PicturePlan::Keep;
        }
        if (!ours)
            continue;
        p.target = name;
        m_claims.insert(name, p.canonicalSource);
        return true;
    }
    // After 9999 taken names the plan fails without a target.
    p.action = PicturePlan::Failed;
    p.error = QStringLiteral("kein freier Name in vok für %1").arg(wanted);
    return false;
}

PicturePlan PicturePlanner::plan(const QString &sourcePath, const QString &prefixSource)
{
    PicturePlan p;
    p.source = sourcePath;
    const QFileInfo fi(sourcePath);
    QString folder, base, ext;
    SplitPath(sourcePath, folder, base, ext);
    p.baseName = base;
    // Every plan is appended, failed ones too, so plan indexes match list positions. Failed and
    // Repeat plans stay out of m_bySource, so repeatOf always points at the first working plan of
    // a source.
    auto done = [&]() -> PicturePlan {
        m_plans.append(p);
        if (p.action != PicturePlan::Failed && p.action != PicturePlan::Repeat)
            m_bySource.insert(p.canonicalSource, int(m_plans.size() - 1));
        return p;
    };
    p.error = Imaging::readProblem(sourcePath);
    // An unreadable source fails here with the default action Failed and no canonicalSource.
    if (!p.error.isEmpty())
        return done();
    p.canonicalSource = fi.canonicalFilePath();
    if (const auto it = m_bySource.constFind(p.canonicalSource); it != m_bySource.cend()) {
        p.action = PicturePlan::Repeat;
        p.repeatOf = *it;
        p.target = m_plans.at(*it).target;
        return done();
    }
    // A source lying directly in vok keeps its own name, and that name is claimed so no later
    // source takes it.
    if (!m_vokCanonical.isEmpty() && QFileInfo(p.canonicalSource).absolutePath() == m_vokCanonical) {
        p.action = PicturePlan::AsIs;
        p.target = QFileInfo(p.canonicalSource).fileName();
        m_claims.insert(p.target, p.canonicalSource);
        return done();
    }
    const QString lowerBase = base.toLower();
    // Base and extension are both lowercased: "Bild.PNG" works as "bild.png".
    const QString working = ext.isEmpty() ? lowerBase : lowerBase + QLatin1Char('.') + ext.toLower();
    // Only Rename puts the page prefix before a name; Keep and Overwrite use the bare names.
    const QString prefix = m_naming.existing == ImportNaming::Rename ? picturePrefix(prefixSource) : QString();
    if (!m_naming.convert) {
        p.action = PicturePlan::Copy;
        // claim's result is not needed: on failure it has already set Failed and the error.
        claim(p, copiedPictureName(prefix, working));
        return done();
    }
    QSize size = Imaging::pictureSize(sourcePath);
    if (!size.isValid()) {
        // A format that tells its size only when decoded.
        const Imaging::Loaded loaded = Imaging::load(sourcePath);
        if (!loaded.ok()) {
            p.error = loaded.error;
            return done();
        }
        size = loaded.sourceSize;
    }
    p.action = PicturePlan::Convert;
    p.size = size;
    // Either side above maxSize reduces: with 580, 800×400 is reduced and 580×580 is not. Only a
    // reduced name carries the prefix.
    p.reduce = size.width() > m_naming.maxSize || size.height() > m_naming.maxSize;
    claim(p, p.reduce ? reducedPictureName(prefix, lowerBase, m_naming.maxSize) : unreducedPictureName(lowerBase));
    return done();
}

/*
 * Decides what a run does with a support file already standing at its target in the export folder,
 * and words the note for a file left alone. supportFileStep looks at the target without following
 * a link and copies when nothing is there. Otherwise it opens the target through openRegularFile
 * and hashes that descriptor. It registers bytes equal to the source's SHA-256, copies over bytes
 * an earlier release shipped under the same file name, and leaves anything else as the user's.
 * usersSupportFileText gives the German or English note for that last case.
 */
#include "supportfiles.h"

#include "files.h"
#include "sha256.h"
#include "uilanguage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringList>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The bytes earlier releases shipped, by the file's name (what their program folder held).
const QHash<QString, QStringList> &earlierReleases()
{
    static const QHash<QString, QStringList> hashes {
        { QStringLiteral("gvrshop.js"),
          { QStringLiteral("c60afb011ba0dcf5d870bb79919fbd35c5077226679ee37e60523bba69b58ecf"),
            QStringLiteral("1f46a80ac2ecd1ed8316fe931269a35a14f0e81eb261b5a6e69e79c44689f9e2") } },
        { QStringLiteral("popupbild.htm"),
          { QStringLiteral("30153eb88a63caa72516b8f2351d9d6e8a9600e344ef4fe4fc3db023d8eb239c") } },
        { QStringLiteral("gvrnav.js"),
          { QStringLiteral("06b9715aa04770e35a4ac2b9419b88983edf85dcf7252e57efe9a24bbb465a04") } },
    };
    return hashes;
}

} // namespace

SupportFileStep supportFileStep(const QString &target, const QString &source)
{
    struct stat st;
    // lstat also succeeds for a link, so only a target that cannot be found at all leads straight
    // to Copy.
    if (::lstat(QFile::encodeName(target).constData(), &st) != 0)
        return SupportFileStep::Copy;
    const int fd = openRegularFile(target, false);
    if (fd < 0)
        return SupportFileStep::KeepUsers;
    const QString hash = hashOfDescriptor(fd);
    ::close(fd);
    // A hash that could not be taken gives no proof of the program's bytes, so the file counts as
    // the user's.
    if (hash.isEmpty())
        return SupportFileStep::KeepUsers;
    if (hash == Sha256::ofFile(source))
        return SupportFileStep::Register;
    // Earlier releases are looked up by the target's own file name, so known bytes under another
    // name do not count.
    return isEarlierReleaseFile(QFileInfo(target).fileName(), hash) ? SupportFileStep::Copy
                                                                    : SupportFileStep::KeepUsers;
}

bool isEarlierReleaseFile(const QString &name, const QString &hash)
{
    // A name missing from the table yields an empty list, so this is false.
    return earlierReleases().value(name).contains(hash);
}

QString usersSupportFileText(const QString &path)
{
    return uiText(QStringLiteral("Die Datei %1 im Exportordner ist nicht die, die das Programm dorthin schreibt "
                                 "(sie wurde geändert oder durch eine andere ersetzt); sie bleibt, wie sie ist, und "
                                 "wird weder als Datei des Exports verzeichnet noch übertragen."),
                  QStringLiteral("The file %1 in the export folder is not the one the program writes there (it was "
                                 "changed or replaced by another); it stays as it is and is neither registered as a "
                                 "file of the export nor uploaded."))
        .arg(QDir::toNativeSeparators(path));
}

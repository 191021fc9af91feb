/*
 * Exercises FileBatch, which writes new contents into temporary files beside their targets and on
 * commit renames them into place; a failed write, a refusing hook or a target that cannot take its
 * rename keeps every target as it was. The tests drive batches through add, addCopy, reserve/write
 * and writeNow, then check the folders with plain file calls and inode comparisons. Static hooks
 * (setWriteFault, setBeforeFirstRename) inject failures and swaps into the write and rename steps
 * and are cleared again right after the step they target; setBeforeRenames is set per batch.
 * Rooted batches, leftover cleanup and FolderLock run on real files in a QTemporaryDir.
 */
#include "filebatch.h"
#include "folderlock.h"
#include "sha256.h"
#include "unprivileged.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>

namespace {
// A file that cannot be opened reads as the text <missing>, so a comparison tells an absent file
// from an empty one.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// QVERIFY returns from this helper only; the QFile closes, and so flushes, when it goes out of
// scope.
void writeText(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Hidden and System are included so temporary files and named pipes are counted; folders are not
// listed, and sorting by name keeps index-based checks stable.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}
} // namespace

// Each slot is one test; a slot with a _data twin runs once per row that twin adds, reading the
// row with QFETCH.
class TestFileBatch : public QObject
{
    Q_OBJECT

private slots:
    void targetsChangeOnlyOnCommit();
    void laterSlotForOneTargetWins();
    void recordBeforeRenamesSeesTheNewContent_data();
    void recordBeforeRenamesSeesTheNewContent();
    void targetWithTheSameContentIsLeftAlone_data();
    void targetWithTheSameContentIsLeftAlone();
    void failedWriteLeavesTheTargetAlone();
    void oneFailedWriteKeepsTheWholeBatchOut_data();
    void oneFailedWriteKeepsTheWholeBatchOut();
    void copyRefusesWhatIsNoRegularFile();
    void discardRemovesTemporaryFiles();
    void targetThatCannotTakeARenameStopsTheBatch_data();
    void targetThatCannotTakeARenameStopsTheBatch();
    void onlyTemporaryFilesOfBatchesAreLeftovers_data();
    void onlyTemporaryFilesOfBatchesAreLeftovers();
    void overLongNameFailsOnlyItsFile();
    void rootedBatchWritesOnlyBelowItsOpenFolders_data();
    void rootedBatchWritesOnlyBelowItsOpenFolders();
    void folderTheUserMayOnlyWriteIsLockedAndLeftClean();
    void onlyTheFileWrittenIsRenamedIntoPlace_data();
    void onlyTheFileWrittenIsRenamedIntoPlace();
    void writeNowPutsOneFileInPlaceThroughItsOpenFolder_data();
    void writeNowPutsOneFileInPlaceThroughItsOpenFolder();
};

void TestFileBatch::targetsChangeOnlyOnCommit()
{
    QTemporaryDir dir;
    const QString a = dir.filePath("a.htm"), b = dir.filePath("sub/b.jpg"), source = dir.filePath("quelle.jpg");
    QDir().mkpath(dir.filePath("sub"));
    writeText(a, "alt");
    writeText(source, "bild");
    FileBatch batch;
    QVERIFY(batch.add(a, "neu"));
    QVERIFY(batch.addCopy(source, b));
    QVERIFY(batch.isPending(a));
    // Until the commit the targets are untouched and the new content waits beside them.
    QCOMPARE(readAll(a), QByteArray("alt"));
    QVERIFY(!QFileInfo::exists(b));
    // b's temporary file does not show in this listing, since b lies in the subfolder.
    QCOMPARE(entries(dir.path()).size(), 3); // a.htm, its temporary file, quelle.jpg
    // Sorted by name, a.htm's temporary file falls between a.htm and quelle.jpg, at index 1.
    QVERIFY(entries(dir.path()).at(1).contains(FileBatch::kTempMarker));

    // commit returns the targets it failed on; an empty list here means both were placed.
    QVERIFY(batch.commit().isEmpty());
    QCOMPARE(readAll(a), QByteArray("neu"));
    QCOMPARE(readAll(b), QByteArray("bild"));
    QCOMPARE(entries(dir.path()), QStringList({ "a.htm", "quelle.jpg" }));
    QCOMPARE(entries(dir.filePath("sub")), QStringList({ "b.jpg" }));
    QVERIFY(!batch.isPending(a));
    // After a commit the batch holds no pending entries.
    QCOMPARE(batch.size(), 0);
}

void TestFileBatch::laterSlotForOneTargetWins()
{
    QTemporaryDir dir;
    const QString a = dir.filePath("a.htm");
    FileBatch batch;
    // reserve hands out one slot per call, even for the same target; write later fills a slot by
    // its number.
    const int first = batch.reserve(a);
    const int second = batch.reserve(a);
    // Written out of order (as writer threads may), put into place in reservation order.
    QVERIFY(batch.write(second, "zwei"));
    QVERIFY(batch.write(first, "eins"));
    QVERIFY(batch.commit().isEmpty());
    QCOMPARE(readAll(a), QByteArray("zwei"));
    // The temporary file of the losing slot is removed as well, so only a.htm stays.
    QCOMPARE(entries(dir.path()), QStringList({ "a.htm" }));
}

void TestFileBatch::recordBeforeRenamesSeesTheNewContent_data()
{
    // The text the hook returns: empty means it recorded the placements, any other text is a
    // reason that declines the commit.
    QTest::addColumn<QString>("answer");
    QTest::newRow("recorded") << "";
    QTest::newRow("not recorded") << "database is locked";
}

// The hook before the renames sees every target's coming content while the targets are still
// old; a hook that could not record keeps the whole batch out.
void TestFileBatch::recordBeforeRenamesSeesTheNewContent()
{
    QFETCH(QString, answer);
    QTemporaryDir dir;
    const QString a = dir.filePath("a.htm"), same = dir.filePath("gleich.htm"), source = dir.filePath("quelle.jpg");
    writeText(a, "alt");
    writeText(same, "gleich");
    writeText(source, "bild");
    FileBatch batch;
    QVERIFY(batch.add(a, "neu"));
    QVERIFY(batch.add(same, "gleich"));
    QVERIFY(batch.addCopy(source, dir.filePath("b.jpg")));
    QHash<QString, QByteArray> seen;
    // p.content names the temporary file with the coming content, which the hook reads; p.target
    // is the final path.
    batch.setBeforeRenames([&](const QList<FileBatch::Placement> &placements) {
        for (const FileBatch::Placement &p : placements)
            seen.insert(QFileInfo(p.target).fileName(), readAll(p.content));
        // Read inside the hook, this proves that no rename has happened yet.
        seen.insert(QStringLiteral("a.htm then"), readAll(a));
        return answer;
    });
    const QList<FileBatch::Failure> failures = batch.commit();
    QCOMPARE(seen.value("a.htm"), QByteArray("neu"));
    // A target whose content does not change is still handed to the hook.
    QCOMPARE(seen.value("gleich.htm"), QByteArray("gleich"));
    QCOMPARE(seen.value("b.jpg"), QByteArray("bild"));
    QCOMPARE(seen.value("a.htm then"), QByteArray("alt"));
    QCOMPARE(batch.committed(), answer.isEmpty());
    // A declining hook is reported as exactly one failure.
    QCOMPARE(failures.size(), answer.isEmpty() ? 0 : 1);
    QCOMPARE(readAll(a), answer.isEmpty() ? QByteArray("neu") : QByteArray("alt"));
    // Recorded: a.htm, gleich.htm, quelle.jpg and b.jpg. Declined: b.jpg never appears, leaving 3.
    QCOMPARE(entries(dir.path()).size(), answer.isEmpty() ? 4 : 3); // no temporary file stays
}

void TestFileBatch::targetWithTheSameContentIsLeftAlone_data()
{
    QTest::addColumn<bool>("link");      // the target is a link to a file with the old content
    QTest::addColumn<QByteArray>("old");
    QTest::addColumn<QByteArrayList>("writes"); // the slots for the target, in order
    QTest::addColumn<bool>("kept");      // the very same file stays in place
    QTest::newRow("same bytes") << false << QByteArray("alt") << QByteArrayList { "alt" } << true;
    QTest::newRow("empty stays empty") << false << QByteArray() << QByteArrayList { "" } << true;
    QTest::newRow("same size, other bytes") << false << QByteArray("alt") << QByteArrayList { "neu" } << false;
    QTest::newRow("longer") << false << QByteArray("alt") << QByteArrayList { "alt!" } << false;
    QTest::newRow("shorter") << false << QByteArray("alt") << QByteArrayList { "al" } << false;
    // Only the last slot counts, so new then old ends as before and keeps the file, while old then
    // new does not.
    QTest::newRow("last slot as before") << false << QByteArray("alt") << QByteArrayList { "neu", "alt" } << true;
    QTest::newRow("first slot as before") << false << QByteArray("alt") << QByteArrayList { "alt", "neu" } << false;
    // A link is replaced by a regular file even when the bytes it leads to match.
    QTest::newRow("link is replaced") << true << QByteArray("alt") << QByteArrayList { "alt" } << false;
}

void TestFileBatch::targetWithTheSameContentIsLeftAlone()
{
    QFETCH(bool, link);
    QFETCH(QByteArray, old);
    QFETCH(QByteArrayList, writes);
    QFETCH(bool, kept);
    QTemporaryDir dir;
    const QString a = dir.filePath("a.htm"), elsewhere = dir.filePath("woanders.txt");
    if (link) {
        writeText(elsewhere, old);
        QVERIFY(QFile::link(elsewhere, a));
    } else {
        writeText(a, old);
    }
    struct stat before;
    // lstat examines the link itself, not the file it leads to, so the inode compared is that of
    // the name a.
    QCOMPARE(::lstat(QFile::encodeName(a).constData(), &before), 0);

    FileBatch batch;
    for (const QByteArray &bytes : writes)
        QVERIFY(batch.add(a, bytes));
    QVERIFY(batch.commit().isEmpty());

    struct stat after;
    QCOMPARE(::lstat(QFile::encodeName(a).constData(), &after), 0);
    QVERIFY(S_ISREG(after.st_mode));
    QCOMPARE(readAll(a), writes.last());
    // A kept target has the same inode; a renamed-in file has a new one.
    QCOMPARE(after.st_ino == before.st_ino, kept);
    if (link)
        QCOMPARE(readAll(elsewhere), old);
    // No temporary file stays, whether the target was replaced or left alone.
    for (const QString &name : entries(dir.path()))
        QVERIFY2(!name.contains(FileBatch::kTempMarker), qPrintable(name));
}

void TestFileBatch::failedWriteLeavesTheTargetAlone()
{
    QTemporaryDir dir;
    const QString a = dir.filePath("a.htm"), gone = dir.filePath("fehlt/b.htm");
    writeText(a, "alt");
    FileBatch batch;
    QString error;
    // The folder fehlt does not exist, so no temporary file can be made and add fails at once with
    // a reason.
    QVERIFY(!batch.add(gone, "neu", &error));
    QVERIFY(!error.isEmpty());
    // A missing source fails addCopy as well and leaves a untouched.
    QVERIFY(batch.addCopy(dir.filePath("nichtda.jpg"), a, &error) == false);
    // Failed adds are reported by add, not by commit, which has nothing pending and returns no
    // failures.
    QVERIFY(batch.commit().isEmpty());
    QCOMPARE(readAll(a), QByteArray("alt"));
    QCOMPARE(entries(dir.path()), QStringList({ "a.htm" }));
}

void TestFileBatch::oneFailedWriteKeepsTheWholeBatchOut_data()
{
    QTest::addColumn<QString>("fault");
    // placed: whether the two good files still go into place after the third fails.
    QTest::addColumn<bool>("placed");
    QTest::newRow("full disk on the third file") << "ENOSPC" << false;
    QTest::newRow("quota on the third file") << "EDQUOT" << false;
    QTest::newRow("third file in a folder that is gone") << "folder" << false;
    // An unreadable copy source fails that copy only and does not mark the batch as failed.
    QTest::newRow("source of the third file unreadable") << "source" << true;
}

// A batch goes into place whole or not at all: one temporary file that could not be written
// keeps every target as it was. A copy whose source cannot be read is that copy's failure only.
void TestFileBatch::oneFailedWriteKeepsTheWholeBatchOut()
{
    QFETCH(QString, fault);
    QFETCH(bool, placed);
    QTemporaryDir dir;
    const QString a = dir.filePath("a.htm"), b = dir.filePath("b.htm"), c = dir.filePath("c.jpg");
    writeText(a, "alt");
    std::atomic<int> writes { 0 };
    // ENOSPC and EDQUOT rows inject the error; the other rows make the third file fail on their
    // own.
    if (fault.startsWith(u'E'))
        FileBatch::setWriteFault([&writes, fault](const QString &) {
            return ++writes == 3 ? (fault == QLatin1String("ENOSPC") ? ENOSPC : EDQUOT) : 0;
        });
    FileBatch batch;
    QVERIFY(batch.add(a, "neu"));
    QVERIFY(batch.add(b, "neu"));
    QString error;
    bool third = false;
    if (fault == QLatin1String("folder"))
        third = batch.add(dir.filePath("weg/c.jpg"), "bild", &error);
    else if (fault == QLatin1String("source"))
        third = batch.addCopy(dir.filePath("nichtda.jpg"), c, &error);
    else
        third = batch.add(c, "bild", &error);
    // The fault hook is static, so it is cleared before any check can leave the test and leak it
    // into later writes.
    FileBatch::setWriteFault({});
    QVERIFY(!third);
    QVERIFY(!error.isEmpty());
    // A write fault or a missing folder marks the batch failed; an unreadable source does not.
    QCOMPARE(batch.hasFailedWrite(), !placed);
    // A batch kept out by a failed write reports no failures at commit; committed() tells whether
    // it was placed.
    QVERIFY(batch.commit().isEmpty());
    QCOMPARE(batch.committed(), placed);
    QCOMPARE(readAll(a), placed ? QByteArray("neu") : QByteArray("alt"));
    // When kept out, b.htm is never created and every temporary file is gone.
    QCOMPARE(entries(dir.path()), placed ? QStringList({ "a.htm", "b.htm" }) : QStringList({ "a.htm" }));
    // The next batch starts afresh.
    QVERIFY(batch.add(b, "neu"));
    QVERIFY(batch.commit().isEmpty());
    QVERIFY(batch.committed());
    QCOMPARE(readAll(b), QByteArray("neu"));
}

void TestFileBatch::copyRefusesWhatIsNoRegularFile()
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("x.jpg");
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    FileBatch batch;
    QString error;
    // Neither a named pipe (which would block a reader) nor a folder is copied.
    QVERIFY(!batch.addCopy(fifo, dir.filePath("y.jpg"), &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!batch.addCopy(dir.path(), dir.filePath("z.jpg"), &error));
    QVERIFY(batch.commit().isEmpty());
    // Only the pipe remains: no target and no temporary file was made for either copy.
    QCOMPARE(entries(dir.path()), QStringList({ "x.jpg" }));
}

void TestFileBatch::discardRemovesTemporaryFiles()
{
    QTemporaryDir dir;
    {
        FileBatch batch;
        QVERIFY(batch.add(dir.filePath("a.htm"), "neu"));
        // The one entry is the temporary file; a.htm itself does not exist before a commit.
        QCOMPARE(entries(dir.path()).size(), 1);
    } // never committed
    // Destroying an uncommitted batch removes its temporary files.
    QVERIFY(entries(dir.path()).isEmpty());
}

void TestFileBatch::targetThatCannotTakeARenameStopsTheBatch_data()
{
    // How many files the batch holds (beyond kFlushFilesAlone the file system is flushed as a
    // whole), and which of them has a folder standing at its name.
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("blocked");
    QTest::newRow("first of three") << 3 << 0;
    QTest::newRow("last of three") << 3 << 2;
    // kFlushFilesAlone + 8 files take the whole-file-system flush path; the folder stands at index
    // 20.
    QTest::newRow("middle of a large batch") << int(FileBatch::kFlushFilesAlone) + 8 << 20;
}

// A target that cannot take its rename (a folder stands there) is found before the first
// rename: every target keeps its old content, the folder stays, no temporary file is left.
void TestFileBatch::targetThatCannotTakeARenameStopsTheBatch()
{
    QFETCH(int, files);
    QFETCH(int, blocked);
    QTemporaryDir dir;
    // Names are padded to two digits (00.htm, 01.htm, ...) so they sort in index order.
    const auto target = [&dir](int i) { return dir.filePath(QStringLiteral("%1.htm").arg(i, 2, 10, QLatin1Char('0'))); };
    QStringList before;
    for (int i = 0; i < files; ++i) {
        if (i == blocked) {
            // The folder gets a file inside, so the test can check that its content survives the
            // failed commit.
            QVERIFY(QDir().mkdir(target(i)));
            writeText(target(i) + QStringLiteral("/inhalt.txt"), "im Ordner");
        } else {
            writeText(target(i), "alt");
        }
    }
    before = entries(dir.path());
    FileBatch batch;
    for (int i = 0; i < files; ++i)
        QVERIFY(batch.add(target(i), "neu"));
    const QList<FileBatch::Failure> failures = batch.commit();
    // One blocked target keeps the whole batch out, reported as a single failure naming that path.
    QVERIFY(!batch.committed());
    QCOMPARE(failures.size(), 1);
    QCOMPARE(failures.first().path, target(blocked));
    QVERIFY(!failures.first().error.isEmpty());
    for (int i = 0; i < files; ++i)
        if (i != blocked)
            QCOMPARE(readAll(target(i)), QByteArray("alt"));
    QVERIFY(QFileInfo(target(blocked)).isDir());
    QCOMPARE(readAll(target(blocked) + QStringLiteral("/inhalt.txt")), QByteArray("im Ordner"));
    // The same listing as before the batch: no temporary file survives.
    QCOMPARE(entries(dir.path()), before);
}

void TestFileBatch::onlyTemporaryFilesOfBatchesAreLeftovers_data()
{
    // The shape the rows accept: an optional file name and dot, then the marker, a token of
    // exactly six letters or digits, a dash and a counter of digits without a leading zero, with
    // nothing after it.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("removed");
    QTest::newRow("batch file of a page") << QStringLiteral("index.htm.gvrtmp-k3Jd9a-4") << true;
    QTest::newRow("batch file, large counter") << QStringLiteral("bild.jpg.gvrtmp-ZZ0099-1234567") << true;
    QTest::newRow("batch file, short form") << QStringLiteral("gvrtmp-k3Jd9a-12") << true;
    QTest::newRow("user: word suffix") << QStringLiteral("index.htm.Backup") << false;
    QTest::newRow("user: letters and digits") << QStringLiteral("01.htm.ORIG01") << false;
    QTest::newRow("user: quarter") << QStringLiteral("index.htm.2024Q3") << false;
    QTest::newRow("user: six mixed letters") << QStringLiteral("index.htm.AbCdEf") << false;
    QTest::newRow("user: marker alone") << QStringLiteral("index.htm.gvrtmp-") << false;
    QTest::newRow("user: token too short") << QStringLiteral("index.htm.gvrtmp-abc-1") << false;
    QTest::newRow("user: token too long") << QStringLiteral("index.htm.gvrtmp-abcdefg-1") << false;
    QTest::newRow("user: no counter") << QStringLiteral("index.htm.gvrtmp-k3Jd9a-") << false;
    QTest::newRow("user: counter with a zero in front") << QStringLiteral("index.htm.gvrtmp-k3Jd9a-01") << false;
    QTest::newRow("user: something after the counter") << QStringLiteral("index.htm.gvrtmp-k3Jd9a-1.bak") << false;
    // A dot with no name before it is not the short form.
    QTest::newRow("user: marker with nothing before") << QStringLiteral(".gvrtmp-k3Jd9a-1") << false;
    QTest::newRow("user: token of other signs") << QStringLiteral("index.htm.gvrtmp-k3_d9a-1") << false;
}

// Only names of the exact shape a batch gives its temporary files are removed; a user's file
// that merely looks alike stays byte for byte. The names a batch really writes have that shape.
void TestFileBatch::onlyTemporaryFilesOfBatchesAreLeftovers()
{
    QFETCH(QString, name);
    QFETCH(bool, removed);
    QTemporaryDir dir;
    writeText(dir.filePath(name), "Inhalt des Nutzers");
    // isTemporaryName judges the bare name; removeLeftovers deletes only matching files and
    // returns their full paths.
    QCOMPARE(FileBatch::isTemporaryName(name), removed);
    const QStringList gone = FileBatch::removeLeftovers(dir.path());
    QCOMPARE(gone, removed ? QStringList { dir.filePath(name) } : QStringList());
    QCOMPARE(readAll(dir.filePath(name)), removed ? QByteArray("<missing>") : QByteArray("Inhalt des Nutzers"));

    // The names a real batch gives its temporary files must pass the same check.
    FileBatch batch;
    QVERIFY(batch.add(dir.filePath("seite.htm"), "neu"));
    // The target name is 254 characters, so the usual 255-byte name limit leaves no room to append
    // a marker and token; its temporary name must still have the accepted shape.
    QVERIFY(batch.add(dir.filePath(QString(250, u'x') + ".htm"), "neu"));
    // The targets themselves are not listed, since nothing was committed; only the user's file is
    // skipped.
    for (const QString &entry : entries(dir.path()))
        if (entry != name)
            QVERIFY2(FileBatch::isTemporaryName(entry), qPrintable(entry));
}

// A name longer than the file system takes fails that file alone; the batch goes into place.
void TestFileBatch::overLongNameFailsOnlyItsFile()
{
    QTemporaryDir dir;
    FileBatch batch;
    // QChar(0xfc) lies outside ASCII and takes two bytes in UTF-8: 130 × 2 + 4 = 264 bytes, the
    // length the error must name.
    const QString tooLong = dir.filePath(QString(130, QChar(0xfc)) + QStringLiteral(".htm"));
    QString error;
    QVERIFY(!batch.add(tooLong, "lang", &error));
    QVERIFY2(error.contains(QLatin1String("264")), qPrintable(error));
    // A name the file system cannot take fails only that add; the batch is not marked as failed.
    QVERIFY(!batch.hasFailedWrite());
    QVERIFY(batch.add(dir.filePath("a.htm"), "neu"));
    QVERIFY(batch.commit().isEmpty());
    QVERIFY(batch.committed());
    // Nothing was left behind for the over-long name.
    QCOMPARE(entries(dir.path()), QStringList({ "a.htm" }));
}

void TestFileBatch::rootedBatchWritesOnlyBelowItsOpenFolders_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("refused"); // the files for vok are refused
    // vok is a link to outside here, or a plain file in the next row, so makeFolder and the
    // picture's add are both refused.
    QTest::newRow("link at vok") << "link at vok" << true;
    QTest::newRow("file at vok") << "file at vok" << true;
    // The target lies outside the root: makeFolder for the real vok succeeds, the add outside is
    // refused.
    QTest::newRow("target outside the root") << "outside" << true;
    QTest::newRow("vok swapped before the renames") << "swap vok" << false;
    QTest::newRow("root swapped before the renames") << "swap root" << false;
    // root is given through a link the user made; the writes reach the real site folder.
    QTest::newRow("root reached through the user's link") << "link to root" << false;
}

// A batch confined to a folder writes into the folders it opened, without following a link at
// a folder's place, and renames there: a link present at vok, or one swapped in for vok or for
// the folder itself between the writes and the renames, leads nothing elsewhere.
void TestFileBatch::rootedBatchWritesOnlyBelowItsOpenFolders()
{
    QFETCH(QString, change);
    QFETCH(bool, refused);
    QTemporaryDir dir;
    QString root = dir.filePath("site");
    const QString outside = dir.filePath("draussen");
    QVERIFY(QDir().mkpath(root + "/vok"));
    QVERIFY(QDir().mkpath(outside));
    writeText(outside + "/eigen.txt", "meins");
    if (change == QLatin1String("link at vok")) {
        QVERIFY(QDir(root + "/vok").removeRecursively());
        QVERIFY(QFile::link(outside, root + "/vok"));
    } else if (change == QLatin1String("file at vok")) {
        QVERIFY(QDir(root + "/vok").removeRecursively());
        writeText(root + "/vok", "");
    } else if (change == QLatin1String("link to root")) {
        QVERIFY(QFile::link(root, dir.filePath("verweis")));
        // From here root is the link's path, so every path below is built through it.
        root = dir.filePath("verweis");
    }
    FileBatch batch;
    QVERIFY(batch.setRoot(root));
    QString error;
    // makeFolder fails exactly where something other than a folder stands at vok; in the outside
    // row vok is a real folder.
    QCOMPARE(batch.makeFolder(root + "/vok", &error), !refused || change == QLatin1String("outside"));
    if (change != QLatin1String("outside") && refused)
        QVERIFY2(error.contains(QDir::toNativeSeparators(root + "/vok") + QLatin1Char(' ')), qPrintable(error));
    const QString picture = change == QLatin1String("outside") ? outside + "/bild.jpg" : root + "/vok/bild.jpg";
    QCOMPARE(batch.add(picture, "bild", &error), !refused);
    QVERIFY(batch.add(root + "/index.htm", "seite"));
    // Refused adds do not mark the batch as failed.
    QVERIFY(!batch.hasFailedWrite());
    if (change.startsWith(QLatin1String("swap"))) {
        const QString swapped = change == QLatin1String("swap vok") ? root + "/vok" : root;
        // The static hook runs before the first rename: it moves the folder aside and puts a link
        // to outside at its old name.
        FileBatch::setBeforeFirstRename([&] {
            QVERIFY(QFile::rename(swapped, swapped + ".alt"));
            QVERIFY(QFile::link(outside, swapped));
        });
    }
    // Renames go into the folders the batch opened, so files land in the moved folder and none
    // through the link.
    const QList<FileBatch::Failure> failures = batch.commit();
    FileBatch::setBeforeFirstRename({});
    QVERIFY(failures.isEmpty());
    QVERIFY(batch.committed());
    // The first listing checks files, the second also folders and links: outside holds only its
    // own file.
    QCOMPARE(entries(outside), QStringList({ "eigen.txt" }));
    QCOMPARE(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList({ "eigen.txt" }));
    // After swap root the folder the batch opened is the one now named site.alt.
    const QString placed = change == QLatin1String("swap root") ? dir.filePath("site.alt") : dir.filePath("site");
    QCOMPARE(readAll(placed + "/index.htm"), QByteArray("seite"));
    if (!refused)
        QCOMPARE(readAll(placed + (change == QLatin1String("swap vok") ? "/vok.alt" : "/vok") + "/bild.jpg"),
                 QByteArray("bild"));
}

// A folder the user may write but not read cannot be opened to be locked: the lock is taken on
// the hidden lock file in it, a second lock finds it busy, and the file goes with the lock.
void TestFileBatch::folderTheUserMayOnlyWriteIsLockedAndLeftClean()
{
    UnprivilegedRun run;
    QVERIFY(QDir().mkpath(run.file("site")));
    // run.message() is reported when exec says the lambda's run failed.
    QVERIFY2(run.exec([&] {
        const QString site = run.file("site");
        // The owner may write and enter the folder but not read it.
        QVERIFY(QFile::setPermissions(site, QFile::WriteOwner | QFile::ExeOwner));
        {
            // Constructed within a scope that ends both locks and the batch before the check that
            // the lock file is gone.
            const FolderLock lock(site);
            QVERIFY2(lock.held(), qPrintable(lock.problem()));
            const FolderLock second(site);
            // A second lock on the same folder, taken while the first is held, reports Busy.
            QCOMPARE(second.state(), FolderLock::State::Busy);
            FileBatch batch;
            QVERIFY(batch.setRoot(site));
            QVERIFY(batch.add(site + "/index.htm", "seite"));
            // The result is not checked; the file's existence below shows the commit placed it.
            batch.commit();
            QVERIFY(QFileInfo::exists(site + "/index.htm"));
        }
        QVERIFY(!QFileInfo::exists(site + u'/' + FolderLock::kLockFileName));
        // Read permission is restored so the folder can be listed: only index.htm, no lock file or
        // temporary file.
        QVERIFY(QFile::setPermissions(site, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QCOMPARE(QDir(site).entryList(QDir::Files | QDir::Hidden), QStringList({ "index.htm" }));
    }), qPrintable(run.message()));
}

void TestFileBatch::onlyTheFileWrittenIsRenamedIntoPlace_data()
{
    QTest::addColumn<QString>("swap");
    QTest::addColumn<bool>("beforeCommit"); // else between the flush and the renames
    // Every swap kind runs twice: swapped before commit, or by the hook just before the first
    // rename.
    for (const bool early : { true, false }) {
        const char *when = early ? " before the commit" : " before the renames";
        QTest::newRow(QByteArray("link").append(when).constData()) << "link" << early;
        QTest::newRow(QByteArray("named pipe").append(when).constData()) << "fifo" << early;
        QTest::newRow(QByteArray("hard link").append(when).constData()) << "hard link" << early;
        QTest::newRow(QByteArray("other file").append(when).constData()) << "other file" << early;
    }
}

// What is put at a temporary file's name after it was written (a link to a private file, a
// named pipe, a hard link of another file, another file) is never renamed into place: that
// target keeps its old content and is reported, the others are placed, the hook before the
// renames gets the hash of what was written, and nothing blocks on the pipe.
void TestFileBatch::onlyTheFileWrittenIsRenamedIntoPlace()
{
    QFETCH(QString, swap);
    QFETCH(bool, beforeCommit);
    QTemporaryDir dir;
    const QString root = dir.filePath("site");
    QVERIFY(QDir().mkpath(root));
    const QString secret = dir.filePath("geheim.txt");
    writeText(secret, "privat");
    const QString a = root + "/a.htm", b = root + "/b.htm";
    writeText(a, "alt");
    FileBatch batch;
    QVERIFY(batch.setRoot(root));
    QVERIFY(batch.add(a, "neu-a"));
    QVERIFY(batch.add(b, "neu-b"));
    QString temp;
    // a.htm's temporary file is found by its prefix and the temporary-name shape.
    for (const QString &name : QDir(root).entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (name.startsWith(QLatin1String("a.htm")) && FileBatch::isTemporaryName(name))
            temp = root + u'/' + name;
    QVERIFY(!temp.isEmpty());
    // Replaces the written temporary file with something else at the same name.
    const auto swapIn = [&] {
        QVERIFY(QFile::remove(temp));
        const QByteArray t = QFile::encodeName(temp);
        if (swap == QLatin1String("link"))
            QVERIFY(QFile::link(secret, temp));
        else if (swap == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(t.constData(), 0600), 0);
        else if (swap == QLatin1String("hard link"))
            QCOMPARE(::link(QFile::encodeName(secret).constData(), t.constData()), 0);
        else
            writeText(temp, "fremd");
    };
    if (beforeCommit)
        swapIn();
    else
        FileBatch::setBeforeFirstRename(swapIn);
    QHash<QString, QString> hashes;
    batch.setBeforeRenames([&](const QList<FileBatch::Placement> &placements) {
        for (const FileBatch::Placement &p : placements)
            hashes.insert(QFileInfo(p.target).fileName(), p.hash);
        // An empty answer records the placements, so the commit goes on to the renames.
        return QString();
    });
    // The commit runs aside, so that a commit that blocks on the pipe fails here instead of
    // hanging: the pipe is then opened for writing, which lets it go on.
    std::atomic<bool> done { false };
    QList<FileBatch::Failure> failures;
    std::thread committer([&] {
        failures = batch.commit();
        done = true;
    });
    // Its destructor runs on every way out of the test, including a failing QTRY below: it keeps
    // opening the pipe for writing until the commit ends, then joins the thread, since destroying
    // a joinable std::thread terminates the program.
    struct Unblock
    {
        std::thread &thread;
        const QString &fifo;
        std::atomic<bool> &done;
        ~Unblock()
        {
            while (!done) {
                // O_NONBLOCK makes the open fail at once while no reader waits, instead of
                // blocking this loop; the loop then retries every 20 ms.
                const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                    ::close(fd);
                QThread::msleep(20);
            }
            thread.join();
            // Cleared only after the join, so the hook is not changed while commit may still call
            // it.
            FileBatch::setBeforeFirstRename({});
        }
    } unblock { committer, temp, done };
    // Waits up to 20 seconds for the commit thread.
    QTRY_VERIFY_WITH_TIMEOUT(done.load(), 20000);

    QCOMPARE(failures.size(), 1);
    QCOMPARE(failures.first().path, a);
    // The batch counts as committed though one target failed; b was placed.
    QVERIFY(batch.committed());
    const QFileInfo placed(a);
    // a is still a regular file, not the swapped-in link, and keeps its old content.
    QVERIFY(placed.isFile() && !placed.isSymLink());
    QCOMPARE(readAll(a), QByteArray("alt"));
    QCOMPARE(readAll(b), QByteArray("neu-b"));
    QCOMPARE(readAll(secret), QByteArray("privat"));
    // The hook's hash is that of the 5 bytes "neu-a" written, not of what was swapped in.
    Sha256 expected;
    expected.addData("neu-a", 5);
    QCOMPARE(hashes.value("a.htm"), QString::fromLatin1(expected.hexResult()));
}

void TestFileBatch::writeNowPutsOneFileInPlaceThroughItsOpenFolder_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("written");
    QTest::newRow("plain") << "" << true;
    QTest::newRow("link at the name") << "link at name" << true; // the link is replaced, not followed
    // vok is a link to outside from the start, so makeFolder refuses it and nothing is written.
    QTest::newRow("link at vok") << "link at vok" << false;
    // vok is swapped for a link after makeFolder opened it; the file lands in the moved folder,
    // vok.alt.
    QTest::newRow("vok swapped after opening") << "swap vok" << true;
    // The producer writes bytes but reports failure with a reason.
    QTest::newRow("producer fails") << "fails" << false;
}

// One file written at once goes into the folder the batch opened, never through a link, and
// a failed write leaves the old file and no temporary file.
void TestFileBatch::writeNowPutsOneFileInPlaceThroughItsOpenFolder()
{
    QFETCH(QString, change);
    QFETCH(bool, written);
    QTemporaryDir dir;
    const QString root = dir.filePath("site"), outside = dir.filePath("draussen");
    QVERIFY(QDir().mkpath(root + "/vok"));
    QVERIFY(QDir().mkpath(outside));
    writeText(outside + "/bild.jpg", "privat");
    writeText(root + "/vok/alt.jpg", "alt");
    if (change == QLatin1String("link at vok")) {
        QVERIFY(QDir(root + "/vok").removeRecursively());
        QVERIFY(QFile::link(outside, root + "/vok"));
    } else if (change == QLatin1String("link at name")) {
        QVERIFY(QFile::link(outside + "/bild.jpg", root + "/vok/bild.jpg"));
    }
    FileBatch batch;
    QVERIFY(batch.setRoot(root));
    QString error;
    QCOMPARE(batch.makeFolder(root + "/vok", &error), change != QLatin1String("link at vok"));
    if (change == QLatin1String("swap vok")) {
        QVERIFY(QFile::rename(root + "/vok", root + "/vok.alt"));
        QVERIFY(QFile::link(outside, root + "/vok"));
    }
    // The producer gets the output device and a reason slot; its return value decides whether the
    // file is put in place.
    const bool ok = batch.writeNow(root + "/vok/bild.jpg", [&](QIODevice &out, QString *why) {
        out.write("neu");
        if (change == QLatin1String("fails"))
            *why = QStringLiteral("kaputt");
        return change != QLatin1String("fails");
    }, &error);
    QCOMPARE(ok, written);
    if (!written)
        QVERIFY2(!error.isEmpty(), "a failure says why");
    QCOMPARE(readAll(outside + "/bild.jpg"), QByteArray("privat"));
    // Nothing reached outside: its one file keeps its bytes, and no new entry, hidden or not,
    // appeared.
    QCOMPARE(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden),
             QStringList({ "bild.jpg" }));
    const QString vok = change == QLatin1String("swap vok") ? root + "/vok.alt" : root + "/vok";
    if (written) {
        QVERIFY(!QFileInfo(vok + "/bild.jpg").isSymLink());
        QCOMPARE(readAll(vok + "/bild.jpg"), QByteArray("neu"));
    }
    // With vok a link to outside there is no folder of the batch to check.
    if (change != QLatin1String("link at vok"))
        for (const QString &name : entries(vok))
            QVERIFY2(!FileBatch::isTemporaryName(name), qPrintable(name));
}

// Runs the tests under QCoreApplication; the moc include supplies the Q_OBJECT code for a class
// declared in this .cpp file.
QTEST_GUILESS_MAIN(TestFileBatch)
#include "tst_filebatch.moc"

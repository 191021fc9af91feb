#include "filebatch.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cerrno>

#include <sys/stat.h>

namespace {
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeText(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}
} // namespace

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
    QCOMPARE(entries(dir.path()).size(), 3); // a.htm, its temporary file, quelle.jpg
    QVERIFY(entries(dir.path()).at(1).contains(FileBatch::kTempMarker));

    QVERIFY(batch.commit().isEmpty());
    QCOMPARE(readAll(a), QByteArray("neu"));
    QCOMPARE(readAll(b), QByteArray("bild"));
    QCOMPARE(entries(dir.path()), QStringList({ "a.htm", "quelle.jpg" }));
    QCOMPARE(entries(dir.filePath("sub")), QStringList({ "b.jpg" }));
    QVERIFY(!batch.isPending(a));
    QCOMPARE(batch.size(), 0);
}

void TestFileBatch::laterSlotForOneTargetWins()
{
    QTemporaryDir dir;
    const QString a = dir.filePath("a.htm");
    FileBatch batch;
    const int first = batch.reserve(a);
    const int second = batch.reserve(a);
    // Written out of order (as writer threads may), put into place in reservation order.
    QVERIFY(batch.write(second, "zwei"));
    QVERIFY(batch.write(first, "eins"));
    QVERIFY(batch.commit().isEmpty());
    QCOMPARE(readAll(a), QByteArray("zwei"));
    QCOMPARE(entries(dir.path()), QStringList({ "a.htm" }));
}

void TestFileBatch::recordBeforeRenamesSeesTheNewContent_data()
{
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
    batch.setBeforeRenames([&](const QList<FileBatch::Placement> &placements) {
        for (const FileBatch::Placement &p : placements)
            seen.insert(QFileInfo(p.target).fileName(), readAll(p.content));
        seen.insert(QStringLiteral("a.htm then"), readAll(a));
        return answer;
    });
    const QList<FileBatch::Failure> failures = batch.commit();
    QCOMPARE(seen.value("a.htm"), QByteArray("neu"));
    QCOMPARE(seen.value("gleich.htm"), QByteArray("gleich"));
    QCOMPARE(seen.value("b.jpg"), QByteArray("bild"));
    QCOMPARE(seen.value("a.htm then"), QByteArray("alt"));
    QCOMPARE(batch.committed(), answer.isEmpty());
    QCOMPARE(failures.size(), answer.isEmpty() ? 0 : 1);
    QCOMPARE(readAll(a), answer.isEmpty() ? QByteArray("neu") : QByteArray("alt"));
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
    QTest::newRow("last slot as before") << false << QByteArray("alt") << QByteArrayList { "neu", "alt" } << true;
    QTest::newRow("first slot as before") << false << QByteArray("alt") << QByteArrayList { "alt", "neu" } << false;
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
    QCOMPARE(::lstat(QFile::encodeName(a).constData(), &before), 0);

    FileBatch batch;
    for (const QByteArray &bytes : writes)
        QVERIFY(batch.add(a, bytes));
    QVERIFY(batch.commit().isEmpty());

    struct stat after;
    QCOMPARE(::lstat(QFile::encodeName(a).constData(), &after), 0);
    QVERIFY(S_ISREG(after.st_mode));
    QCOMPARE(readAll(a), writes.last());
    QCOMPARE(after.st_ino == before.st_ino, kept);
    if (link)
        QCOMPARE(readAll(elsewhere), old);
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
    QVERIFY(!batch.add(gone, "neu", &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(batch.addCopy(dir.filePath("nichtda.jpg"), a, &error) == false);
    QVERIFY(batch.commit().isEmpty());
    QCOMPARE(readAll(a), QByteArray("alt"));
    QCOMPARE(entries(dir.path()), QStringList({ "a.htm" }));
}

void TestFileBatch::oneFailedWriteKeepsTheWholeBatchOut_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("placed");
    QTest::newRow("full disk on the third file") << "ENOSPC" << false;
    QTest::newRow("quota on the third file") << "EDQUOT" << false;
    QTest::newRow("third file in a folder that is gone") << "folder" << false;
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
    FileBatch::setWriteFault({});
    QVERIFY(!third);
    QVERIFY(!error.isEmpty());
    QCOMPARE(batch.hasFailedWrite(), !placed);
    QVERIFY(batch.commit().isEmpty());
    QCOMPARE(batch.committed(), placed);
    QCOMPARE(readAll(a), placed ? QByteArray("neu") : QByteArray("alt"));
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
    QCOMPARE(entries(dir.path()), QStringList({ "x.jpg" }));
}

void TestFileBatch::discardRemovesTemporaryFiles()
{
    QTemporaryDir dir;
    {
        FileBatch batch;
        QVERIFY(batch.add(dir.filePath("a.htm"), "neu"));
        QCOMPARE(entries(dir.path()).size(), 1);
    } // never committed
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
    QTest::newRow("middle of a large batch") << int(FileBatch::kFlushFilesAlone) + 8 << 20;
}

// A target that cannot take its rename (a folder stands there) is found before the first
// rename: every target keeps its old content, the folder stays, no temporary file is left.
void TestFileBatch::targetThatCannotTakeARenameStopsTheBatch()
{
    QFETCH(int, files);
    QFETCH(int, blocked);
    QTemporaryDir dir;
    const auto target = [&dir](int i) { return dir.filePath(QStringLiteral("%1.htm").arg(i, 2, 10, QLatin1Char('0'))); };
    QStringList before;
    for (int i = 0; i < files; ++i) {
        if (i == blocked) {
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
    QVERIFY(!batch.committed());
    QCOMPARE(failures.size(), 1);
    QCOMPARE(failures.first().path, target(blocked));
    QVERIFY(!failures.first().error.isEmpty());
    for (int i = 0; i < files; ++i)
        if (i != blocked)
            QCOMPARE(readAll(target(i)), QByteArray("alt"));
    QVERIFY(QFileInfo(target(blocked)).isDir());
    QCOMPARE(readAll(target(blocked) + QStringLiteral("/inhalt.txt")), QByteArray("im Ordner"));
    QCOMPARE(entries(dir.path()), before);
}

void TestFileBatch::onlyTemporaryFilesOfBatchesAreLeftovers_data()
{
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
    QCOMPARE(FileBatch::isTemporaryName(name), removed);
    const QStringList gone = FileBatch::removeLeftovers(dir.path());
    QCOMPARE(gone, removed ? QStringList { dir.filePath(name) } : QStringList());
    QCOMPARE(readAll(dir.filePath(name)), removed ? QByteArray("<missing>") : QByteArray("Inhalt des Nutzers"));

    FileBatch batch;
    QVERIFY(batch.add(dir.filePath("seite.htm"), "neu"));
    QVERIFY(batch.add(dir.filePath(QString(250, u'x') + ".htm"), "neu"));
    for (const QString &entry : entries(dir.path()))
        if (entry != name)
            QVERIFY2(FileBatch::isTemporaryName(entry), qPrintable(entry));
}

QTEST_GUILESS_MAIN(TestFileBatch)
#include "tst_filebatch.moc"

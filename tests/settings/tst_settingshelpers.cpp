/*
 * Tests two settings helpers: the FTP password handling and the listing of user layout files found
 * in a folder. FtpPassword keeps passwords in a secret store that the tests replace with
 * FakeSecretStore, which registers itself while it lives. When that store refuses, the password is
 * held only for the session. The cleanup slot clears that session memory after every test so that
 * no password carries over. userLayoutEntries is checked against folders written on disk inside a
 * TestEnvironment.
 */
#include "ftppassword.h"
#include "layoutlist.h"

#include "fakes.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QtTest>

namespace {

class FakeSecretStore final : public SecretStore
{
public:
    // Registering in the constructor and unregistering in the destructor ties the store to the
    // test function's scope, so FtpPassword never keeps a pointer to a store that is already
    // destroyed.
    FakeSecretStore() { setSecretStore(this); }
    ~FakeSecretStore() override { setSecretStore(nullptr); }
    // When false, read finds nothing and write refuses, which is how the tests stand in for a
    // machine without a usable store; remove still works.
    bool available = true;
    QHash<QString, QString> secrets;
    std::optional<QString> read(const QString &account) override
    {
        if (!available || !secrets.contains(account))
            return std::nullopt;
        return secrets.value(account);
    }
    bool write(const QString &account, const QString &secret) override
    {
        if (!available)
            return false;
        secrets.insert(account, secret);
        return true;
    }
    void remove(const QString &account) override { secrets.remove(account); }
};

// The file is truncated and rewritten; QFile closes it when f goes out of scope.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

} // namespace

class TestSettingsHelpers : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every test slot, so a password held for one test's session cannot answer a lookup
    // in the next.
    void cleanup() { FtpPassword::clearSession(); }

    void passwordGoesToSecretStore()
    {
        FakeSecretStore store;
        QVERIFY(FtpPassword::remember(QStringLiteral("ftp.a.de"), QStringLiteral("anna"), QStringLiteral("geheim")));
        QCOMPARE(store.secrets.size(), 1);
        // The lookup with upper case and a trailing blank still finds the entry, so server names
        // are matched without letter case and without surrounding blanks.
        QCOMPARE(FtpPassword::lookup(QStringLiteral("FTP.A.DE "), QStringLiteral("anna")), QStringLiteral("geheim"));
        // Another access does not see it.
        QCOMPARE(FtpPassword::lookup(QStringLiteral("ftp.b.de"), QStringLiteral("anna")), QString());
        // Remembering an empty password reports false and deletes the stored secret rather than
        // storing an empty one.
        QVERIFY(!FtpPassword::remember(QStringLiteral("ftp.a.de"), QStringLiteral("anna"), QString()));
        QVERIFY(store.secrets.isEmpty());
    }

    void withoutStoreThePasswordLastsTheSession()
    {
        FakeSecretStore store;
        store.available = false;
        // The refused write makes remember return false, yet the password is still kept in memory
        // for the session.
        QVERIFY(!FtpPassword::remember(QStringLiteral("ftp.a.de"), QStringLiteral("anna"), QStringLiteral("geheim")));
        QCOMPARE(FtpPassword::lookup(QStringLiteral("ftp.a.de"), QStringLiteral("anna")), QStringLiteral("geheim"));
        FtpPassword::clearSession(); // the next start
        QCOMPARE(FtpPassword::lookup(QStringLiteral("ftp.a.de"), QStringLiteral("anna")), QString());
    }

    void connectAsksOnceAndKeepsAnswerForSession()
    {
        FakeSecretStore store;
        store.available = false;
        // Each call that needs an answer takes the next queued input; a queued std::nullopt makes
        // forConnect return no value.
        FakePrompter prompter;
        prompter.inputs.enqueue(QStringLiteral("pw1"));
        QCOMPARE(FtpPassword::forConnect(QStringLiteral("ftp.a.de"), QStringLiteral("anna")), QStringLiteral("pw1"));
        QCOMPARE(FtpPassword::forConnect(QStringLiteral("ftp.a.de"), QStringLiteral("anna")), QStringLiteral("pw1"));
        // The second forConnect is answered from the session, so only one dialog is shown.
        QCOMPARE(prompter.dialogTitles.size(), 1);
        // What is typed is masked.
        QCOMPARE(prompter.maskedTitles, prompter.dialogTitles);
        prompter.inputs.enqueue(std::nullopt);
        QVERIFY(!FtpPassword::forConnect(QStringLiteral("ftp.b.de"), QStringLiteral("anna")).has_value());
    }

    // An empty entry means the listing must hold nothing but its heading.
    void userLayoutsListed_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("content"); // "<dir>": a folder of that name
        QTest::addColumn<QString>("entry");   // "" when the file is not listed
        QTest::newRow("root at the top") << "a.xml" << "<?xml version=\"1.0\"?><root name=\"Alt\"><x/></root>"
                                         << "Alt (a.xml)";
        QTest::newRow("first root anywhere") << "b.xml" << "<layout><root name=\"Innen\"/><root name=\"Zwei\"/></layout>"
                                             << "Innen (b.xml)";
        // Only the exact lower-case name _layouts.xml is skipped; the same name in other letter
        // case is listed like any other layout.
        QTest::newRow("other letter case of the index file") << "_Layouts.xml" << "<root name=\"Liste\"/>"
                                                             << "Liste (_Layouts.xml)";
        QTest::newRow("the index file") << "_layouts.xml" << "<root name=\"Liste\"/>" << "";
        QTest::newRow("a folder") << "x.xml" << "<dir>" << "";
        // A file that is not well-formed is no layout, wherever the fault lies.
        QTest::newRow("broken after the root start tag") << "broken.xml" << "<root name=\"Kaputt\"><a></root>" << "";
        QTest::newRow("broken at the end") << "broken.xml" << "<root name=\"Kaputt\"><a/></root><" << "";
        QTest::newRow("not closed") << "open.xml" << "<root name=\"Offen\"><a/>" << "";
        QTest::newRow("broken before the root") << "broken.xml" << "<layout><a></layout><root name=\"Kaputt\"/>" << "";
        QTest::newRow("root without name") << "noname.xml" << "<root/>" << "";
        QTest::newRow("no root") << "other.xml" << "<layout name=\"Fremd\"/>" << "";
        QTest::newRow("root of another letter case") << "case.xml" << "<Root name=\"Gross\"/>" << "";
        QTest::newRow("not an xml file") << "c.txt" << "<root name=\"Text\"/>" << "";
    }
    void userLayoutsListed()
    {
        QFETCH(QString, file);
        QFETCH(QString, content);
        QFETCH(QString, entry);
        TestEnvironment env;
        const QString dir = env.path() + QStringLiteral("/xml");
        QDir().mkpath(dir);
        if (content == QLatin1String("<dir>"))
            QDir().mkpath(dir + u'/' + file);
        else
            writeFile(dir + u'/' + file, content.toUtf8());
        // The heading always comes first, even when no file qualifies.
        QStringList expected{QStringLiteral("-- benutzerdefinierte Layouts --")};
        if (!entry.isEmpty())
            expected << entry;
        QCOMPARE(userLayoutEntries(dir), expected);
    }

    // A root with 100,000 attributes (1 MB) is refused, without holding up the others.
    void rootWithTooManyAttributesIsNotListed()
    {
        TestEnvironment env;
        // Each added attribute is a few bytes long, so the 100,000 of them make a start tag of
        // about a megabyte.
        QByteArray huge = "<root name=\"Gross\"";
        for (int i = 0; i < 100000; ++i)
            huge += " a" + QByteArray::number(i) + "=''";
        writeFile(env.file("a.xml"), "<root name=\"A\"/>");
        writeFile(env.file("b.xml"), huge + "/>");
        writeFile(env.file("c.xml"), "<root name=\"C\"/>");
        // b.xml is left out while a.xml and c.xml on either side of it are still listed in order.
        QCOMPARE(userLayoutEntries(env.path()),
                 QStringList({userLayoutSeparator(), QStringLiteral("A (a.xml)"), QStringLiteral("C (c.xml)")}));
    }

    void userLayoutsInNameOrder()
    {
        TestEnvironment env;
        writeFile(env.file("b.xml"), "<root name=\"Gleich\"/>");
        writeFile(env.file("a.xml"), "<root name=\"Gleich\"/>");
        // Two layouts with the same name are ordered by their file name.
        QCOMPARE(userLayoutEntries(env.path()),
                 QStringList({QStringLiteral("-- benutzerdefinierte Layouts --"), QStringLiteral("Gleich (a.xml)"),
                              QStringLiteral("Gleich (b.xml)")}));
        // A folder that does not exist yields only the heading.
        QCOMPARE(userLayoutEntries(env.file("missing")), QStringList{userLayoutSeparator()});
    }
};

// QTEST_GUILESS_MAIN runs the tests with a QCoreApplication, so no GUI is needed.
QTEST_GUILESS_MAIN(TestSettingsHelpers)
#include "tst_settingshelpers.moc"

#include "ftppassword.h"
#include "layoutlist.h"

#include "fakes.h"
#include "testenv.h"

#include <QFile>
#include <QHash>
#include <QtTest>

namespace {

class FakeSecretStore final : public SecretStore
{
public:
    FakeSecretStore() { setSecretStore(this); }
    ~FakeSecretStore() override { setSecretStore(nullptr); }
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
    void cleanup() { FtpPassword::clearSession(); }

    void passwordGoesToSecretStore()
    {
        FakeSecretStore store;
        QVERIFY(FtpPassword::remember(QStringLiteral("ftp.a.de"), QStringLiteral("anna"), QStringLiteral("geheim")));
        QCOMPARE(store.secrets.size(), 1);
        QCOMPARE(FtpPassword::lookup(QStringLiteral("FTP.A.DE "), QStringLiteral("anna")), QStringLiteral("geheim"));
        // Another access does not see it.
        QCOMPARE(FtpPassword::lookup(QStringLiteral("ftp.b.de"), QStringLiteral("anna")), QString());
        QVERIFY(!FtpPassword::remember(QStringLiteral("ftp.a.de"), QStringLiteral("anna"), QString()));
        QVERIFY(store.secrets.isEmpty());
    }

    void withoutStoreThePasswordLastsTheSession()
    {
        FakeSecretStore store;
        store.available = false;
        QVERIFY(!FtpPassword::remember(QStringLiteral("ftp.a.de"), QStringLiteral("anna"), QStringLiteral("geheim")));
        QCOMPARE(FtpPassword::lookup(QStringLiteral("ftp.a.de"), QStringLiteral("anna")), QStringLiteral("geheim"));
        FtpPassword::clearSession(); // the next start
        QCOMPARE(FtpPassword::lookup(QStringLiteral("ftp.a.de"), QStringLiteral("anna")), QString());
    }

    void connectAsksOnceAndKeepsAnswerForSession()
    {
        FakeSecretStore store;
        store.available = false;
        FakePrompter prompter;
        prompter.inputs.enqueue(QStringLiteral("pw1"));
        QCOMPARE(FtpPassword::forConnect(QStringLiteral("ftp.a.de"), QStringLiteral("anna")), QStringLiteral("pw1"));
        QCOMPARE(FtpPassword::forConnect(QStringLiteral("ftp.a.de"), QStringLiteral("anna")), QStringLiteral("pw1"));
        QCOMPARE(prompter.dialogTitles.size(), 1);
        prompter.inputs.enqueue(std::nullopt);
        QVERIFY(!FtpPassword::forConnect(QStringLiteral("ftp.b.de"), QStringLiteral("anna")).has_value());
    }

    void userLayoutsListed()
    {
        TestEnvironment env;
        const QString dir = env.path();
        writeFile(dir + "/b.xml", "<?xml version=\"1.0\"?><root name=\"Blau\"><x/></root>");
        writeFile(dir + "/a.xml", "<root name=\"Alt\"/>");
        writeFile(dir + "/_layouts.xml", "<root name=\"Liste\"/>");
        writeFile(dir + "/noname.xml", "<root/>");
        writeFile(dir + "/other.xml", "<layout name=\"Fremd\"/>");
        writeFile(dir + "/broken.xml", "<<<");
        writeFile(dir + "/c.txt", "<root name=\"Text\"/>");
        const QStringList expected{QStringLiteral("-- benutzerdefinierte Layouts --"), QStringLiteral("Alt (a.xml)"),
                                   QStringLiteral("Blau (b.xml)")};
        QCOMPARE(userLayoutEntries(dir), expected);
    }
};

QTEST_GUILESS_MAIN(TestSettingsHelpers)
#include "tst_settingshelpers.moc"

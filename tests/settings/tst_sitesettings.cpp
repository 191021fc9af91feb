/*
 * Tests how SiteSettings is loaded from, and saved to, the Einstellungen table of a SQLite
 * project, where each row holds one setting name and its value as text. Project builds a fresh
 * database file for each test and, by default, fills in the seven template rows with the value
 * "x". The helpers field and setField map each SiteKey to its struct member without using the
 * store's own table, so the tests can check that table against an independent mapping. The tests
 * cover the exact text written for each key, lenient reading of older stored forms, missing and
 * refused rows, saves that must fail as a whole, keeping the password out of the table, and key
 * matching that ignores letter case. Each Project opens the same connection name and removes it in
 * its destructor, so only one Project may exist at a time.
 */
#include "sitesettings.h"

#include "testenv.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

// This lets SiteKey be used as a QTest data column and be carried in a QVariant.
Q_DECLARE_METATYPE(SiteKey)

namespace {

// The default rows of every Project; keysAreDefinedOnce checks that exactly these names are the
// keys for which isTemplateRow is true.
const QStringList kTemplateKeys = {QStringLiteral("Exportpfad"),    QStringLiteral("Titel"),
                                   QStringLiteral("Textfarbe"),     QStringLiteral("Menütextfarbe"),
                                   QStringLiteral("Tabellenfarbe"), QStringLiteral("Hintergrundfarbe"),
                                   QStringLiteral("Menüaktivfarbe")};

// The field that belongs to each key, written out independently of the store's own table.
QVariant field(const SiteSettings &s, SiteKey k)
{
    // There is one case for each of the 35 keys, which keysAreDefinedOnce counts.
    switch (k) {
    case SiteKey::Exportpfad: return s.exportpfad;
    case SiteKey::Titel: return s.titel;
    case SiteKey::Textfarbe: return s.textfarbe;
    case SiteKey::Menuetextfarbe: return s.menuetextfarbe;
    case SiteKey::Tabellenfarbe: return s.tabellenfarbe;
    case SiteKey::Hintergrundfarbe: return s.hintergrundfarbe;
    case SiteKey::Menueaktivfarbe: return s.menueaktivfarbe;
    case SiteKey::Hintergrundfarbeaussen: return s.hintergrundfarbeaussen;
    case SiteKey::Rahmeninaktivfarbe: return s.rahmeninaktivfarbe;
    case SiteKey::BasisURL: return s.basisUrl;
    case SiteKey::MetaDescription: return s.metaDescription;
    case SiteKey::MetaAuthor: return s.metaAuthor;
    case SiteKey::MetaKeywords: return s.metaKeywords;
    case SiteKey::RundeEcke: return s.rundeEcke;
    case SiteKey::Eckradius: return s.eckradius;
    case SiteKey::Schriftart: return s.schriftart;
    case SiteKey::FtpServer: return s.ftpServer;
    case SiteKey::FtpVerzeichnis: return s.ftpVerzeichnis;
    case SiteKey::FtpVerzeichnisImode: return s.ftpVerzeichnisImode;
    case SiteKey::FtpUser: return s.ftpUser;
    case SiteKey::FtpPasswort: return s.ftpPasswort;
    case SiteKey::InhaltBreite: return s.inhaltBreite;
    case SiteKey::MenueBreite: return s.menueBreite;
    case SiteKey::ImodeKopfTyp: return s.imodeKopfTyp;
    case SiteKey::Grundlayout: return s.grundlayout;
    case SiteKey::Blaettern: return s.blaettern;
    case SiteKey::ImodeKopfText: return s.imodeKopfText;
    case SiteKey::ImodeKopfGif: return s.imodeKopfGif;
    case SiteKey::PrinzoraId: return s.prinzoraId;
    case SiteKey::VorschauBreite: return s.vorschauBreite;
    case SiteKey::VorschauAnzahl: return s.vorschauAnzahl;
    case SiteKey::VorschauBilderNeu: return s.vorschauBilderNeu;
    case SiteKey::VorschauMeldung: return s.vorschauMeldung;
    case SiteKey::VorschauMitTitel: return s.vorschauMitTitel;
    case SiteKey::Hyperlink: return s.hyperlink;
    }
    // Reached only for a value the switch does not list, and it returns an invalid QVariant.
    return {};
}

// The QVariant is converted with toString, toBool or toInt to suit each member, so test data may
// pass strings, bools or ints.
void setField(SiteSettings &s, SiteKey k, const QVariant &v)
{
    switch (k) {
    case SiteKey::Exportpfad: s.exportpfad = v.toString(); break;
    case SiteKey::Titel: s.titel = v.toString(); break;
    case SiteKey::Textfarbe: s.textfarbe = v.toString(); break;
    case SiteKey::Menuetextfarbe: s.menuetextfarbe = v.toString(); break;
    case SiteKey::Tabellenfarbe: s.tabellenfarbe = v.toString(); break;
    case SiteKey::Hintergrundfarbe: s.hintergrundfarbe = v.toString(); break;
    case SiteKey::Menueaktivfarbe: s.menueaktivfarbe = v.toString(); break;
    case SiteKey::Hintergrundfarbeaussen: s.hintergrundfarbeaussen = v.toString(); break;
    case SiteKey::Rahmeninaktivfarbe: s.rahmeninaktivfarbe = v.toString(); break;
    case SiteKey::BasisURL: s.basisUrl = v.toString(); break;
    case SiteKey::MetaDescription: s.metaDescription = v.toString(); break;
    case SiteKey::MetaAuthor: s.metaAuthor = v.toString(); break;
    case SiteKey::MetaKeywords: s.metaKeywords = v.toString(); break;
    case SiteKey::RundeEcke: s.rundeEcke = v.toBool(); break;
    case SiteKey::Eckradius: s.eckradius = v.toString(); break;
    case SiteKey::Schriftart: s.schriftart = v.toString(); break;
    case SiteKey::FtpServer: s.ftpServer = v.toString(); break;
    case SiteKey::FtpVerzeichnis: s.ftpVerzeichnis = v.toString(); break;
    case SiteKey::FtpVerzeichnisImode: s.ftpVerzeichnisImode = v.toString(); break;
    case SiteKey::FtpUser: s.ftpUser = v.toString(); break;
    case SiteKey::FtpPasswort: s.ftpPasswort = v.toString(); break;
    case SiteKey::InhaltBreite: s.inhaltBreite = v.toString(); break;
    case SiteKey::MenueBreite: s.menueBreite = v.toString(); break;
    case SiteKey::ImodeKopfTyp: s.imodeKopfTyp = v.toInt(); break;
    case SiteKey::Grundlayout: s.grundlayout = v.toString(); break;
    case SiteKey::Blaettern: s.blaettern = v.toInt(); break;
    case SiteKey::ImodeKopfText: s.imodeKopfText = v.toString(); break;
    case SiteKey::ImodeKopfGif: s.imodeKopfGif = v.toString(); break;
    case SiteKey::PrinzoraId: s.prinzoraId = v.toString(); break;
    case SiteKey::VorschauBreite: s.vorschauBreite = v.toString(); break;
    case SiteKey::VorschauAnzahl: s.vorschauAnzahl = v.toString(); break;
    case SiteKey::VorschauBilderNeu: s.vorschauBilderNeu = v.toBool(); break;
    case SiteKey::VorschauMeldung: s.vorschauMeldung = v.toBool(); break;
    case SiteKey::VorschauMitTitel: s.vorschauMitTitel = v.toBool(); break;
    case SiteKey::Hyperlink: s.hyperlink = v.toString(); break;
    }
}

// A project file with the settings table and the seven rows of the template.
class Project
{
public:
    // Deleting the file first means every test starts from an empty database, even though all
    // tests share one path inside m_env.
    explicit Project(const QString &path, const QStringList &rows = kTemplateKeys)
    {
        QFile::remove(path);
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("settingsproject"));
        m_db.setDatabaseName(path);
        m_db.open();
        // The table has no key constraint, so setRow deletes a name before it inserts it to keep
        // one row per exact name.
        exec(QStringLiteral("CREATE TABLE Einstellungen (Einstellung TEXT, Wert TEXT)"));
        for (const QString &k : rows)
            setRow(k, QStringLiteral("x"));
    }
    // The handle held in m_db is dropped before removeDatabase, because Qt warns that a connection
    // is still in use while copies of its handle remain.
    ~Project()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("settingsproject"));
    }
    QSqlDatabase db() const { return m_db; }

    void exec(const QString &sql)
    {
        QSqlQuery q(m_db);
        QVERIFY2(q.exec(sql), qPrintable(sql));
    }
    // SQLite's "=" on TEXT compares letter case here, so setRow("TITEL") would not replace an
    // existing "Titel" row; keysCompareWithoutLetterCase removes that row first for this reason.
    void setRow(const QString &key, const QVariant &value)
    {
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral("DELETE FROM Einstellungen WHERE Einstellung = ?"));
        q.addBindValue(key);
        q.exec();
        q.prepare(QStringLiteral("INSERT INTO Einstellungen (Einstellung, Wert) VALUES (?, ?)"));
        q.addBindValue(key);
        q.addBindValue(value);
        QVERIFY(q.exec());
    }
    void removeRow(const QString &key)
    {
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral("DELETE FROM Einstellungen WHERE Einstellung = ?"));
        q.addBindValue(key);
        QVERIFY(q.exec());
    }
    // Returns an invalid QVariant when no row has this exact name.
    QVariant value(const QString &key) const
    {
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral("SELECT Wert FROM Einstellungen WHERE Einstellung = ?"));
        q.addBindValue(key);
        q.exec();
        return q.next() ? q.value(0) : QVariant();
    }
    // The stored bytes of the value (UTF-8) in hexadecimal.
    QString hexValue(const QString &key) const
    {
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral("SELECT hex(Wert) FROM Einstellungen WHERE Einstellung = ?"));
        q.addBindValue(key);
        q.exec();
        return q.next() ? q.value(0).toString() : QString();
    }
    // Returns -1 if the count query yields no row.
    int rowCount() const
    {
        QSqlQuery q(QStringLiteral("SELECT COUNT(*) FROM Einstellungen"), m_db);
        return q.next() ? q.value(0).toInt() : -1;
    }

private:
    QSqlDatabase m_db;
};

} // namespace

class TestSiteSettings : public QObject
{
    Q_OBJECT

private slots:
    void keysAreDefinedOnce();
    void roundTrip_data();
    void roundTrip();
    void loadReadsStoredForms_data();
    void loadReadsStoredForms();
    void templateProjectShowsInitialValuesAndFirstSaveAddsRows();
    void missingRowKeepsValueOfPreviousProject();
    void missingPagingRowKeepsChosenLayout();
    void refusedValueLeavesSetting();
    void missingTemplateRowFailsWholeSave();
    void passwordNeverReachesTable();
    void keysCompareWithoutLetterCase();

private:
    // One environment serves the whole class; each test's Project recreates p.db inside it.
    TestEnvironment m_env;
};

// Counting case-folded names proves that no two keys differ only in letter case, which matters
// because loading matches names without regard to case.
void TestSiteSettings::keysAreDefinedOnce()
{
    QSet<QString> names;
    for (SiteKey k : allSiteKeys())
        names.insert(siteKeyName(k).toCaseFolded());
    QCOMPARE(names.size(), 35);
    QCOMPARE(allSiteKeys().size(), 35);
    QCOMPARE(siteKeyName(SiteKey::Menuetextfarbe), QStringLiteral("Menütextfarbe"));
    QCOMPARE(siteKeyName(SiteKey::Blaettern), QStringLiteral("blättern"));
    int templateRows = 0;
    for (SiteKey k : allSiteKeys())
        templateRows += isTemplateRow(k) ? 1 : 0;
    QCOMPARE(templateRows, 7);
    for (const QString &t : kTemplateKeys)
        QVERIFY(std::any_of(allSiteKeys().begin(), allSiteKeys().end(),
                            [&](SiteKey k) { return isTemplateRow(k) && siteKeyName(k) == t; }));
}

// The columns are the value set in the struct, the exact text the save must write, and the value a
// load gives back.
void TestSiteSettings::roundTrip_data()
{
    QTest::addColumn<SiteKey>("key");
    QTest::addColumn<QVariant>("typed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QVariant>("loaded");

    auto row = [](const char *name, SiteKey k, QVariant typed, QString stored, QVariant loaded) {
        QTest::newRow(name) << k << typed << stored << loaded;
    };
    row("export folder", SiteKey::Exportpfad, "/home/a/site/", "/home/a/site/", "/home/a/site/");
    // The text is saved as typed, and the blanks around it are removed only on load.
    row("title with blanks", SiteKey::Titel, "  Meine Seite ", "  Meine Seite ", "Meine Seite");
    row("title keeps line break", SiteKey::Titel, "Zeile 1\nZeile 2", "Zeile 1\nZeile 2", "Zeile 1\nZeile 2");
    row("text colour", SiteKey::Textfarbe, "112233", "112233", "112233");
    row("menu text colour", SiteKey::Menuetextfarbe, "A0B0C0", "A0B0C0", "A0B0C0");
    row("outer background", SiteKey::Hintergrundfarbeaussen, "eeeeee", "eeeeee", "eeeeee");
    row("base URL", SiteKey::BasisURL, "www.example.org", "www.example.org", "www.example.org");
    // Here the save itself drops the leading blanks and leaves one trailing blank, so "  Bilder  "
    // becomes "Bilder ".
    row("meta description", SiteKey::MetaDescription, "  Bilder  ", "Bilder ", "Bilder");
    // An empty value is written as a single blank, which the load trims back to empty.
    row("empty meta is one blank", SiteKey::MetaKeywords, "", " ", "");
    row("round corners off", SiteKey::RundeEcke, false, "0", false);
    row("round corners on", SiteKey::RundeEcke, true, "1", true);
    // For this key one blank is appended after the typed text, so " Verdana " is stored with two
    // trailing blanks.
    row("font keeps typed blanks", SiteKey::Schriftart, " Verdana ", " Verdana  ", "Verdana");
    row("ftp server", SiteKey::FtpServer, "ftp.example.org", "ftp.example.org ", "ftp.example.org");
    row("ftp user", SiteKey::FtpUser, "anna", "anna ", "anna");
    // The password is written as an empty value whatever was typed.
    row("password stays out", SiteKey::FtpPasswort, "geheim", "", "");
    row("content width", SiteKey::InhaltBreite, "720 px", "720 px", "720 px");
    // This key is neither trimmed on save nor on load.
    row("menu width untrimmed", SiteKey::MenueBreite, "auto ", "auto ", "auto ");
    row("i-mode head text option", SiteKey::ImodeKopfTyp, 1, "1", 1);
    row("i-mode no head", SiteKey::ImodeKopfTyp, 3, "3", 3);
    row("base layout", SiteKey::Grundlayout, "ohne alles", "ohne alles", "ohne alles");
    row("user layout", SiteKey::Grundlayout, "Mein (mein.xml)", "Mein (mein.xml)", "Mein (mein.xml)");
    row("paging style", SiteKey::Blaettern, 3, "3", 3);
    row("no paging style chosen", SiteKey::Blaettern, -1, "-1", -1);
    // This key is trimmed on save, so the stored text already lacks the blanks.
    row("i-mode head text trimmed", SiteKey::ImodeKopfText, " Kopf ", "Kopf", "Kopf");
    row("i-mode picture hint", SiteKey::ImodeKopfGif, "max. 120 Pixel Breite", "max. 120 Pixel Breite",
        "max. 120 Pixel Breite");
    row("partner ID", SiteKey::PrinzoraId, "4711", "4711 ", "4711");
    row("thumbnail size", SiteKey::VorschauBreite, "160", "160", "160");
    row("thumbnails per row", SiteKey::VorschauAnzahl, "5", "5", "5");
    row("thumbnails kept", SiteKey::VorschauBilderNeu, false, "0", false);
    row("thumbnail hint off", SiteKey::VorschauMeldung, false, "0", false);
    // This key is stored as "True" or "False", while the other check boxes use "1" or "0".
    row("thumbnails without titles", SiteKey::VorschauMitTitel, false, "False", false);
    row("thumbnails with titles", SiteKey::VorschauMitTitel, true, "True", true);
    row("link colour", SiteKey::Hyperlink, "00ff00", "00ff00", "00ff00");
    // Texts people use come back exactly; the store holds them as valid UTF-8.
    const QString everyday = QString::fromUtf8("Tom & Jerry's \"Bude\" <Grüße> 5 € \u201Eja\u201C \u039A\u03B1\u03BB\u03AE "
                                               "\u041F\u0440\u0438\u0432\u0435\u0442 \xF0\x9F\x98\x80");
    // The text mixes markup characters, quotes and non-ASCII letters from several scripts with the
    // emoji, and it must pass through unchanged.
    row("title people type", SiteKey::Titel, everyday, everyday, everyday);
    row("font list with quotes", SiteKey::Schriftart, "Verdana, \"Times New Roman\", serif",
        "Verdana, \"Times New Roman\", serif ", "Verdana, \"Times New Roman\", serif");
    // 298 umlauts plus the emoji make 300 UTF-16 units and 600 UTF-8 bytes, and the save writes
    // them all with only the blank appended.
    const QString longText = QString(298, u'ü') + QString::fromUtf8("\xF0\x9F\x98\x80");
    row("meta description longer than its box", SiteKey::MetaDescription, longText, longText + u' ', longText);
    // Half an emoji would combine with the blank added after it into another character.
    const QString half = QStringLiteral("Arial") + QString::fromUtf8("\xF0\x9F\x98\x80").left(1);
    // The lone surrogate is written as U+FFFD before the added blank, so the stored bytes stay
    // valid UTF-8; the load trims the blank off again.
    row("half emoji before the added blank", SiteKey::Schriftart, half, QStringLiteral("Arial\uFFFD "),
        QStringLiteral("Arial\uFFFD"));
}

void TestSiteSettings::roundTrip()
{
    QFETCH(SiteKey, key);
    QFETCH(QVariant, typed);
    QFETCH(QString, stored);
    QFETCH(QVariant, loaded);

    // The default template rows must exist, or the save fails; see
    // missingTemplateRowFailsWholeSave.
    Project project(m_env.file(QStringLiteral("p.db")));
    SiteSettings s = SiteSettings::initial();
    setField(s, key, typed);
    const SiteSettingsSave saved = saveSiteSettings(project.db(), s);
    QVERIFY2(saved.ok, qPrintable(saved.error));
    QCOMPARE(project.value(siteKeyName(key)).toString(), stored);
    // Comparing the raw bytes as well catches stored text that converts to the same QString but is
    // not the expected UTF-8.
    QCOMPARE(project.hexValue(siteKeyName(key)), QString::fromLatin1(stored.toUtf8().toHex().toUpper()));

    // Loaded into a value whose field differs, so that the load must set it.
    SiteSettings back = SiteSettings::initial();
    // String members get "other", and the rest get the opposite truth value; for an int member,
    // typed 3 gives !true, which is 0, so the load has to change it.
    setField(back, key, field(back, key).typeId() == QMetaType::QString ? QVariant(QStringLiteral("other"))
                                                                         : QVariant(!typed.toBool()));
    const SiteSettingsLoad load = loadSiteSettings(project.db(), back);
    QVERIFY2(load.ok, qPrintable(load.error));
    // The save wrote all 35 rows, so nothing can be missing on load.
    QVERIFY(load.missing.isEmpty());
    QVERIFY(load.refused.isEmpty());
    QCOMPARE(field(back, key), loaded);
}

// Older stored forms that the load must accept and convert; none of them may be refused.
void TestSiteSettings::loadReadsStoredForms_data()
{
    QTest::addColumn<SiteKey>("key");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QVariant>("loaded");
    QTest::newRow("with titles True") << SiteKey::VorschauMitTitel << "True" << QVariant(true);
    QTest::newRow("with titles false") << SiteKey::VorschauMitTitel << "false" << QVariant(false);
    // "-1" reads as true, and " 0 " with blanks reads as false.
    QTest::newRow("with titles -1") << SiteKey::VorschauMitTitel << "-1" << QVariant(true);
    QTest::newRow("with titles 0") << SiteKey::VorschauMitTitel << " 0 " << QVariant(false);
    // Paging takes the leading number of "2 Symbole" and reads a text without a number as 0.
    QTest::newRow("paging leading number") << SiteKey::Blaettern << "2 Symbole" << QVariant(2);
    QTest::newRow("paging without number") << SiteKey::Blaettern << "x" << QVariant(0);
    // "1.6" is rounded to the nearest option, which is 2.
    QTest::newRow("i-mode option rounded") << SiteKey::ImodeKopfTyp << "1.6" << QVariant(2);
    QTest::newRow("greyed check box counts as ticked") << SiteKey::RundeEcke << "2" << QVariant(true);
    QTest::newRow("clear password of an older file") << SiteKey::FtpPasswort << "alt " << QVariant("alt");
}

void TestSiteSettings::loadReadsStoredForms()
{
    QFETCH(SiteKey, key);
    QFETCH(QString, stored);
    QFETCH(QVariant, loaded);
    Project project(m_env.file(QStringLiteral("p.db")));
    project.setRow(siteKeyName(key), stored);
    SiteSettings s = SiteSettings::initial();
    // Bool members are preset to the opposite of the expected value and the others to 7 (as "7"
    // for strings), so a load that leaves the member alone fails the compare.
    setField(s, key, field(s, key).typeId() == QMetaType::Bool ? QVariant(!loaded.toBool()) : QVariant(7));
    const SiteSettingsLoad load = loadSiteSettings(project.db(), s);
    QVERIFY(load.ok);
    QVERIFY(load.refused.isEmpty());
    QCOMPARE(field(s, key), loaded);
}

// The project has only the seven template rows, so 35 - 7 = 28 names are reported missing.
void TestSiteSettings::templateProjectShowsInitialValuesAndFirstSaveAddsRows()
{
    Project project(m_env.file(QStringLiteral("p.db")));
    project.setRow(QStringLiteral("Titel"), QStringLiteral(" Urlaub "));
    project.setRow(QStringLiteral("Menüaktivfarbe"), QStringLiteral("123456"));
    SiteSettings s = SiteSettings::initial();
    const SiteSettingsLoad load = loadSiteSettings(project.db(), s);
    QVERIFY(load.ok);
    QCOMPARE(load.missing.size(), 28);

    // Missing keys keep their initial values except for those set below, where the load fills in
    // grundlayout and blaettern and copies hyperlink from Menüaktivfarbe and imodeKopfText from
    // the trimmed title.
    SiteSettings expected = SiteSettings::initial();
    expected.exportpfad = QStringLiteral("x");
    expected.titel = QStringLiteral("Urlaub");
    expected.textfarbe = expected.menuetextfarbe = expected.tabellenfarbe = expected.hintergrundfarbe
        = QStringLiteral("x");
    expected.menueaktivfarbe = QStringLiteral("123456");
    expected.grundlayout = QStringLiteral("Navigation linke Seite");
    expected.blaettern = 0;
    expected.hyperlink = QStringLiteral("123456");
    expected.imodeKopfText = QStringLiteral("Urlaub");
    QCOMPARE(s, expected);

    QVERIFY(saveSiteSettings(project.db(), s).ok);
    // The first save adds the 28 missing rows next to the seven template rows.
    QCOMPARE(project.rowCount(), 35);
    SiteSettings again = SiteSettings::initial();
    QVERIFY(loadSiteSettings(project.db(), again).missing.isEmpty());
    QCOMPARE(again, expected);
}

// A row that is missing leaves its member as it was before the load, here as if set by an earlier
// project.
void TestSiteSettings::missingRowKeepsValueOfPreviousProject()
{
    Project project(m_env.file(QStringLiteral("p.db")));
    project.setRow(QStringLiteral("blättern"), QStringLiteral("1"));
    SiteSettings s = SiteSettings::initial();
    s.ftpServer = QStringLiteral("ftp.first.example");
    s.schriftart = QStringLiteral("Tahoma");
    QVERIFY(loadSiteSettings(project.db(), s).ok);
    QCOMPARE(s.ftpServer, QStringLiteral("ftp.first.example"));
    QCOMPARE(s.schriftart, QStringLiteral("Tahoma"));
    QCOMPARE(s.blaettern, 1);
    // With a paging row present but no layout row, grundlayout ends up empty.
    QCOMPARE(s.grundlayout, QString()); // no layout row and a paging row: nothing chosen
}

// A layout row without a paging row keeps the layout but sets blaettern to 0, not to the 3 it held
// before.
void TestSiteSettings::missingPagingRowKeepsChosenLayout()
{
    Project project(m_env.file(QStringLiteral("p.db")));
    project.setRow(QStringLiteral("grundlayout"), QStringLiteral("einfache Tabelle"));
    SiteSettings s = SiteSettings::initial();
    s.blaettern = 3;
    QVERIFY(loadSiteSettings(project.db(), s).ok);
    QCOMPARE(s.grundlayout, QStringLiteral("einfache Tabelle"));
    QCOMPARE(s.blaettern, 0);
}

// The row names are given in various letter cases; each of the first four holds a value out of
// range or unreadable.
void TestSiteSettings::refusedValueLeavesSetting()
{
    Project project(m_env.file(QStringLiteral("p.db")));
    project.setRow(QStringLiteral("blättern"), QStringLiteral("9"));
    project.setRow(QStringLiteral("rundeEcke"), QStringLiteral("5"));
    project.setRow(QStringLiteral("imodekopftyp"), QStringLiteral("4"));
    project.setRow(QStringLiteral("VorschauMitTitel"), QStringLiteral("vielleicht"));
    project.setRow(QStringLiteral("Eckradius"), QStringLiteral(" 30 "));
    SiteSettings s = SiteSettings::initial();
    s.blaettern = 2;
    s.rundeEcke = false;
    s.imodeKopfTyp = 1;
    s.vorschauMitTitel = false;
    const SiteSettingsLoad load = loadSiteSettings(project.db(), s);
    QVERIFY(load.ok);
    // Refused values are reported and leave their members untouched; RundeEcke accepts "2" (see
    // loadReadsStoredForms) but not "5".
    QCOMPARE(load.refused.size(), 4);
    QCOMPARE(s.blaettern, 2);
    QCOMPARE(s.rundeEcke, false);
    QCOMPARE(s.imodeKopfTyp, 1);
    QCOMPARE(s.vorschauMitTitel, false);
    QCOMPARE(s.eckradius, QStringLiteral("30")); // the rows after a refused one are still read
}

// Without a template row the save writes nothing: the title stays "x" and no rows are added, so
// six remain.
void TestSiteSettings::missingTemplateRowFailsWholeSave()
{
    Project project(m_env.file(QStringLiteral("p.db")));
    project.removeRow(QStringLiteral("Tabellenfarbe"));
    SiteSettings s = SiteSettings::initial();
    s.titel = QStringLiteral("Neu");
    const SiteSettingsSave saved = saveSiteSettings(project.db(), s);
    QVERIFY(!saved.ok);
    QVERIFY(saved.error.contains(QStringLiteral("Tabellenfarbe")));
    QCOMPARE(project.value(QStringLiteral("Titel")).toString(), QStringLiteral("x"));
    QCOMPARE(project.rowCount(), 6);
}

// A password stored in clear text by an older file is still loaded (trimmed), but the next save
// blanks it.
void TestSiteSettings::passwordNeverReachesTable()
{
    Project project(m_env.file(QStringLiteral("p.db")));
    project.setRow(QStringLiteral("ftppasswort"), QStringLiteral("klartext "));
    SiteSettings s = SiteSettings::initial();
    QVERIFY(loadSiteSettings(project.db(), s).ok);
    QCOMPARE(s.ftpPasswort, QStringLiteral("klartext"));
    QVERIFY(saveSiteSettings(project.db(), s).ok);
    QCOMPARE(project.value(QStringLiteral("ftppasswort")).toString(), QString());
    // The LIKE check confirms the old password is left in no row at all, not only in its own.
    QSqlQuery q(QStringLiteral("SELECT COUNT(*) FROM Einstellungen WHERE Wert LIKE '%klartext%'"), project.db());
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 0);
}

// The row "Titel" is removed first because setRow matches names with letter case and would
// otherwise leave two title rows.
void TestSiteSettings::keysCompareWithoutLetterCase()
{
    Project project(m_env.file(QStringLiteral("p.db")));
    project.removeRow(QStringLiteral("Titel"));
    project.setRow(QStringLiteral("TITEL"), QStringLiteral("Gross"));
    // The upper-case Ü shows that case is ignored beyond ASCII as well.
    project.setRow(QStringLiteral("MENÜBREITE"), QStringLiteral("auto"));
    SiteSettings s = SiteSettings::initial();
    QVERIFY(loadSiteSettings(project.db(), s).ok);
    QCOMPARE(s.titel, QStringLiteral("Gross"));
    QCOMPARE(s.menueBreite, QStringLiteral("auto"));
    s.titel = QStringLiteral("Klein");
    QVERIFY(saveSiteSettings(project.db(), s).ok);
    QCOMPARE(project.value(QStringLiteral("TITEL")).toString(), QStringLiteral("Klein"));
    // The save updates the existing "TITEL" row instead of adding a "Titel" row, so the count
    // stays at 35.
    QCOMPARE(project.rowCount(), 35);
}

// QTEST_GUILESS_MAIN runs the tests with a QCoreApplication, so no GUI is needed.
QTEST_GUILESS_MAIN(TestSiteSettings)
#include "tst_sitesettings.moc"

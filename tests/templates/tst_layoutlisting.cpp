/*
 * Checks layoutFileListing, which turns a folder into one string: each file ending in .xml, in any
 * case, goes on its own line after a newline, in name order, followed by "=" and the root
 * element's name attribute when that can be read, or by nothing when it cannot. The data rows
 * write files and folders into a temporary folder and compare the whole string. The other tests
 * cover empty, missing and empty-path folders and a file over the size bound.
 */
#include "layoutlisting.h"
#include "layoutxml.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// The layout file list of the imaging test window: which files are listed and what follows
// each name.
class TestLayoutListing : public QObject
{
    Q_OBJECT

private slots:
    void listing_data();
    void listing();
    void emptyOrMissingFolder();
    void tooLargeFileListsItsNameAlone();
};

using Files = QList<QPair<QString, QByteArray>>;
// Registers the list of name and content pairs so it can serve as a QTest data column; each pair
// becomes one file in the temporary folder.
Q_DECLARE_METATYPE(Files)

namespace {
// `count` attributes " a0='' a1='' ...".
QByteArray attributes(int count)
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += " a" + QByteArray::number(i) + "=''";
    return text;
}
}

void TestLayoutListing::listing_data()
{
    // Each row lists files to write, folders to create beside them, and the full listing expected,
    // leading newline included.
    QTest::addColumn<Files>("files");
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QString>("expected");

    const QByteArray blau = "<?xml version=\"1.0\"?><root name=\"Blau\"><template name=\"a\"/></root>";
    // A complete document with an XML declaration still yields the root's name, here "Blau".
    QTest::newRow("one layout") << Files{{"blau.xml", blau}} << QStringList() << "\nblau.xml=Blau";
    QTest::newRow("name order, any case")
        << Files{{"zeta.xml", "<root name=\"Z\"/>"}, {"Alpha.XML", "<root name=\"A\"/>"}}
        << QStringList() << "\nAlpha.XML=A\nzeta.xml=Z";
    // This file is listed without its name even though its root has one.
    QTest::newRow("_layouts.xml by name alone")
        << Files{{"_layouts.xml", "<root name=\"Liste\"/>"}} << QStringList() << "\n_layouts.xml";
    QTest::newRow("no root") << Files{{"a.xml", "<layout name=\"X\"/>"}} << QStringList() << "\na.xml";
    QTest::newRow("root without name") << Files{{"a.xml", "<root title=\"X\"/>"}} << QStringList() << "\na.xml";
    // The root need not be the document element: the first root element found below it still gives
    // its name.
    QTest::newRow("root below the top") << Files{{"a.xml", "<doc><root name=\"Tief\"/></doc>"}} << QStringList()
                                        << "\na.xml=Tief";
    // An empty name attribute still gives "=", unlike a root with no name attribute at all.
    QTest::newRow("empty name kept") << Files{{"a.xml", "<root name=\"\"/>"}} << QStringList() << "\na.xml=";
    // The name is given with its entity references decoded, so "R&amp;B &lt;1&gt;" is listed as
    // "R&B <1>".
    QTest::newRow("escaped name") << Files{{"a.xml", "<root name=\"R&amp;B &lt;1&gt;\"/>"}} << QStringList()
                                  << "\na.xml=R&B <1>";
    // Only the part up to the root's start tag is read.
    QTest::newRow("broken after the root start tag")
        << Files{{"kaputt.xml", "<root name=\"K\"><template></root>\x01"}} << QStringList() << "\nkaputt.xml";
    // A fault before the root is reached leaves the file name alone.
    QTest::newRow("not well-formed before the root")
        << Files{{"kaputt.xml", "<doc><a></doc><root name=\"K\"/>"}} << QStringList() << "\nkaputt.xml";
    // A repeated attribute inside the root start tag also counts as unreadable, so the name is
    // dropped.
    QTest::newRow("not well-formed in the root start tag")
        << Files{{"kaputt.xml", "<root name=\"K\" name=\"L\"/>"}} << QStringList() << "\nkaputt.xml";
    // More than 200 KiB of elements come before the root, and the name is still found, with its
    // UTF-8 "ä" decoded.
    QByteArray far = "<doc>";
    while (far.size() < 200 * 1024)
        far += "<x a='1'/>\n";
    QTest::newRow("root far into the file") << Files{{"spaet.xml", far + "<root name=\"Sp\xc3\xa4t\"/></doc>"}}
                                            << QStringList() << QStringLiteral("\nspaet.xml=Sp\u00e4t");
    // One attribute over the per-element bound, used by the rows before and after the root's start
    // tag.
    const int tooMany = LayoutXmlLimits::maxAttributesPerElement + 1;
    // The root itself carries 100,000 attributes, far over the bound, so even its name attribute
    // is not listed.
    QTest::newRow("100,000 attributes on the root") << Files{{"gross.xml", "<root name=\"G\"" + attributes(100000) + "/>"}}
                                                    << QStringList() << "\ngross.xml";
    QTest::newRow("too many attributes before the root")
        << Files{{"vorher.xml", "<doc><x" + attributes(tooMany) + "/><root name=\"V\"/></doc>"}} << QStringList()
        << "\nvorher.xml";
    QTest::newRow("a declared entity in the name") << Files{{"e.xml", "<!DOCTYPE root [<!ENTITY e 'Eins'>]><root name=\"&e;\"/>"}}
                                                   << QStringList() << "\ne.xml=Eins";
    // Each reference expands to 4000 characters, and 3000 of them make 12,000,000 characters after
    // the root; the file is still listed by name alone.
    QTest::newRow("entities that expand a thousandfold, also after the root")
        << Files{{"e.xml", "<!DOCTYPE root [<!ENTITY e '" + QByteArray(4000, 'x') + "'>]><root name=\"E\"><code>"
                               + QByteArray("&e;").repeated(3000) + "</code></root>"}}
        << QStringList() << "\ne.xml";
    // Too many attributes after the root start tag keep "=N": unlike the thousandfold row above,
    // this fault lies in the part that is not read.
    QTest::newRow("too many attributes after the root start tag")
        << Files{{"nachher.xml", "<root name=\"N\"><x" + attributes(tooMany) + "/></root>"}} << QStringList()
        << "\nnachher.xml=N";
    QTest::newRow("undefined entity") << Files{{"e.xml", "<root name=\"&boom;\"/>"}} << QStringList() << "\ne.xml";
    // An empty file is listed by name alone, not skipped.
    QTest::newRow("empty file") << Files{{"leer.xml", ""}} << QStringList() << "\nleer.xml";
    // A .txt file, a .xml.bak file and a folder named ordner.xml are all left out, so only a.xml
    // remains.
    QTest::newRow("folders and other files skipped")
        << Files{{"a.xml", "<root name=\"A\"/>"}, {"b.txt", "<root name=\"B\"/>"}, {"c.xml.bak", "x"}}
        << QStringList{"ordner.xml"} << "\na.xml=A";
    // One unreadable file among good ones loses only its own name; the files after it are still
    // read.
    QTest::newRow("bad file among good ones")
        << Files{{"a.xml", "<root name=\"A\"/>"}, {"b.xml", "<<<"}, {"c.xml", "<root name=\"C\"/>"}}
        << QStringList() << "\na.xml=A\nb.xml\nc.xml=C";
}

void TestLayoutListing::listing()
{
    QFETCH(Files, files);
    QFETCH(QStringList, folders);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const auto &file : files) {
        QFile out(dir.filePath(file.first));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(file.second);
    }
    for (const QString &folder : folders)
        QVERIFY(QDir(dir.path()).mkdir(folder));
    // The listing is taken straight from the temporary folder's path, so only the files this row
    // wrote are in it.
    QCOMPARE(layoutFileListing(dir.path()), expected);
}

void TestLayoutListing::emptyOrMissingFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // An empty folder, a missing one and an empty path all give an empty string, without even the
    // leading newline.
    QCOMPARE(layoutFileListing(dir.path()), QString());
    QCOMPARE(layoutFileListing(dir.filePath("fehlt")), QString());
    QCOMPARE(layoutFileListing(QString()), QString());
}

// The file is the root start tag, then maxFileBytes spaces, then the end tag, so it exceeds the
// size bound although its root name comes first; it is listed by name alone.
void TestLayoutListing::tooLargeFileListsItsNameAlone()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile out(dir.filePath("gross.xml"));
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write("<root name=\"G\">");
    out.write(QByteArray(LayoutXmlLimits::maxFileBytes, ' '));
    out.write("</root>");
    out.close();
    QCOMPARE(layoutFileListing(dir.path()), QStringLiteral("\ngross.xml"));
}

QTEST_GUILESS_MAIN(TestLayoutListing)
#include "tst_layoutlisting.moc"

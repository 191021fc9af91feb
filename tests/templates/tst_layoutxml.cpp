/*
 * Checks Template::LadeAusDatei, which reads a layout XML file into a Template tree or returns an
 * error holding the file, the line and a reason. loads feeds accepted documents and compares a
 * compact dump of the tree built under a node named root. refuses feeds documents that break
 * well-formedness, encoding or the bounds of LayoutXmlLimits and TemplateLimits, and checks the
 * line, a word of the German reason, the message and that the tree stays empty. missingFile checks
 * the error for a file that does not exist. Every document is first written into m_dir through
 * write.
 */
#include "layoutxml.h"
#include "template.h"

#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

// The layout XML reader: a file becomes a template tree, or is refused with file, line
// and reason.
class TestLayoutXml : public QObject
{
    Q_OBJECT

private slots:
    void loads_data();
    void loads();
    void refuses_data();
    void refuses();
    void missingFile();

private:
    // Writes the bytes under the given name in m_dir and returns the path that is then handed to
    // the loader; the same name used twice replaces the earlier content.
    QString write(const QString &name, const QByteArray &content);
    // Lives as long as the test object, so all files written by the rows stay until the whole test
    // ends.
    QTemporaryDir m_dir;
};

namespace {
// A compact picture of a tree: name, flags (M menu, A active, S show children), code texts,
// children in braces.
QString dump(Template &node)
{
    // The node's own name comes first, so a loaded tree always starts with "root", the name set
    // before loading; for example a menu with code "c", active code "a" and one child prints as
    // "m(MA)[c][*a]{k[k]}".
    QString out = node.TemplateName();
    QString flags;
    if (node.isMenuitem())
        flags += u'M';
    if (node.isActiveMenuitem())
        flags += u'A';
    if (node.isShowChildren())
        flags += u'S';
    if (!flags.isEmpty())
        out += u'(' + flags + u')';
    if (!node.Code().isEmpty())
        out += QStringLiteral("[") + node.Code() + u']';
    if (!node.CodeActive().isEmpty())
        out += QStringLiteral("[*") + node.CodeActive() + u']';
    // Children are dumped recursively in their stored order, which the first row shows is document
    // order.
    if (node.hasChildren()) {
        QStringList children;
        for (const auto &child : *node.Children())
            children << dump(*child);
        out += u'{' + children.join(u',') + u'}';
    }
    return out;
}

// `count` attributes " a0='' a1='' ...", each after `separator`.
QByteArray attributes(int count, const QByteArray &separator = " ")
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += separator + 'a' + QByteArray::number(i) + "=''";
    return text;
}

// With the byte order mark written, the reader can tell the UTF-16 byte order before it reads the
// declaration.
QByteArray encoded(QStringConverter::Encoding encoding, const QString &text)
{
    QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
    return encoder.encode(text);
}

QByteArray deep(const QByteArray &open, const QByteArray &close, int levels, const QByteArray &inner)
{
    QByteArray text = "<root name='x'>\n";
    for (int i = 0; i < levels; ++i)
        text += open + "\n";
    text += inner;
    for (int i = 0; i < levels; ++i)
        text += close;
    return text + "</root>";
}
}

QString TestLayoutXml::write(const QString &name, const QByteArray &content)
{
    const QString path = m_dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
    return path;
}

void TestLayoutXml::loads_data()
{
    QTest::addColumn<QByteArray>("xml");
    // An empty tree string means the row checks the tree depth instead of a dump.
    QTest::addColumn<QString>("tree");

    QTest::newRow("element order is output order")
        << QByteArray("<?xml version='1.0'?><root name='L'><code>R</code>"
                      "<template name='b'><code>B</code></template><template name='a'><code>A</code></template></root>")
        << "root[R]{b[B],a[A]}";
    // Attributes act in document order: isactivemenuitem='true' is read first and
    // ismenuitem='false' then clears the menu flag, so only A remains.
    QTest::newRow("attributes in document order: active, then not a menu")
        << QByteArray("<root><template isactivemenuitem='true' ismenuitem='false' name='t'><code>x</code></template></root>")
        << "root{t(A)[x]}";
    // The same attributes in the other order: ismenuitem='false' comes first and the later
    // isactivemenuitem='true' sets both M and A.
    QTest::newRow("attributes in document order: not a menu, then active")
        << QByteArray("<root><template ismenuitem='false' isactivemenuitem='true' name='t'><code>x</code></template></root>")
        << "root{t(MA)[x]}";
    // Values match "true" in any case; "yes" and "1" count as false.
    QTest::newRow("flag values without case, others false")
        << QByteArray("<root><template name='t' ismenuitem='TRUE' showchildren='True'><code>x</code></template>"
                      "<template name='u' ismenuitem='yes' showchildren='1'><code>y</code></template></root>")
        << "root{t(MS)[x],u[y]}";
    // Code joins text, CDATA and the text of inner elements, decoding entities, so "<i>c</i>" adds
    // only "c" and "&lt;d&gt;" becomes "<d>".
    QTest::newRow("CDATA, text and inner elements joined")
        << QByteArray("<root><code>a<![CDATA[<b id='x'>&nbsp;]]><i>c</i>&lt;d&gt;</code></root>")
        << "root[a<b id='x'>&nbsp;c<d>]";
    QTest::newRow("line breaks become CR LF")
        << QByteArray("<root><code><![CDATA[<html>\n<body>]]></code></root>") << "root[<html>\r\n<body>]";
    QTest::newRow("code and codeactive of a menu")
        << QByteArray("<root><template name='m' isactivemenuitem='true'><code>c</code><codeactive>a</codeactive>"
                      "<template name='k'><code>k</code></template></template></root>")
        << "root{m(MA)[c][*a]{k[k]}}";
    QTest::newRow("root inside a template gives its content to the template")
        << QByteArray("<root><template name='t'><root name='inner'><code>Y</code>"
                      "<template name='u'><code>U</code></template></root></template></root>")
        << "root{t[Y]{u[U]}}";
    QTest::newRow("document element template applies to the top node")
        << QByteArray("<template name='t'><code>X</code></template>") << "root{t[X]}";
    // Element names are matched case-sensitively, so Template and CODE are skipped; a skipped
    // element hides even a template or code nested inside it.
    QTest::newRow("unknown elements are skipped with their content")
        << QByteArray("<root><other><code>no</code><template name='x'><code>y</code></template></other>"
                      "<Template name='u'><code>u</code></Template><CODE>c</CODE><template name='v'>"
                      "<x><code>no</code></x><code>v</code></template></root>")
        << "root{v[v]}";
    QTest::newRow("names with a namespace prefix are other names")
        << QByteArray("<root xmlns:x='urn:x'><x:template name='p'><code>no</code></x:template><x:code>no</x:code>"
                      "<template name='t' x:ismenuitem='true'><code>t</code></template></root>")
        << "root{t[t]}";
    // Self-closing, empty and whitespace-only templates give no node, while a template holding
    // only a comment is kept without code.
    QTest::newRow("empty template elements are no nodes")
        << QByteArray("<root><template name='e' ismenuitem='true'/><template name='f'></template>"
                      "<template name='w'>\n   </template><template name='c'><!-- c --></template></root>")
        << "root{c}";
    // A later code element replaces an earlier one, and an empty one clears it, which is why "u"
    // shows no code.
    QTest::newRow("the second code wins; an empty code is empty")
        << QByteArray("<root><template name='t'><code>1</code><code>2</code></template>"
                      "<template name='u'><code>x</code><code/></template></root>")
        << "root{t[2],u}";
    QTest::newRow("HTML outside code is not output")
        << QByteArray("<root><template name='t'>loose text<code>in</code></template></root>") << "root{t[in]}";
    QTest::newRow("a template named root")
        << QByteArray("<root><template name='root'><code>R</code></template></root>") << "root{root[R]}";
    // maxAttributesPerElement - 2 attributes plus name and ismenuitem make exactly the bound,
    // which is still accepted.
    QTest::newRow("attributes up to the bound")
        << QByteArray("<root><template name='t'" + attributes(LayoutXmlLimits::maxAttributesPerElement - 2)
                      + " ismenuitem='true'><code>x</code></template></root>")
        << "root{t(M)[x]}";
    // The declared windows-1252 is used to decode the bytes E4 and 80, which the row expects as
    // "ä" and "€".
    QTest::newRow("an encoding the declaration names")
        << QByteArray("<?xml version='1.0' encoding='windows-1252'?><root><code>\xe4\x80</code></root>")
        << QStringLiteral("root[\u00e4\u20ac]");
    QTest::newRow("UTF-16 with a byte order mark")
        << encoded(QStringConverter::Utf16LE,
                   QStringLiteral("<?xml version='1.0' encoding='UTF-16'?><root><code>\u00e4</code></root>"))
        << QStringLiteral("root[\u00e4]");
    // An attribute default declared in the document type is applied as if written on the element.
    QTest::newRow("a default the document type declares")
        << QByteArray("<!DOCTYPE root [<!ATTLIST template ismenuitem CDATA 'true'>]>"
                      "<root><template name='t'><code>x</code></template></root>")
        << "root{t(M)[x]}";
    QTest::newRow("entities the document type declares")
        << QByteArray("<!DOCTYPE root [<!ENTITY e 'ab'><!ENTITY f '&e;-&e;'>]><root><code>&e;&f;</code></root>")
        << "root[abab-ab]";
    // maxTreeDepth - 1 nested templates below the root give a tree exactly maxTreeDepth deep, the
    // deepest accepted.
    QTest::newRow("nesting within the limit")
        << deep("<template name='d'>", "</template>", TemplateLimits::maxTreeDepth - 1, "<code>x</code>")
        << QString();
}

void TestLayoutXml::loads()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, tree);
    Template root;
    root.setTemplateName(QStringLiteral("root"));
    const auto error = root.LadeAusDatei(write(QStringLiteral("layout.xml"), xml));
    // On failure the message of the returned error is printed, so a refusal shows its file, line
    // and reason.
    QVERIFY2(!error, qPrintable(error ? error->message() : QString()));
    if (tree.isEmpty())
        QCOMPARE(root.treeDepth(), TemplateLimits::maxTreeDepth);
    else
        QCOMPARE(dump(root), tree);
}

void TestLayoutXml::refuses_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<qint64>("line");
    // reasonPart is a piece of the German reason; an empty piece matches any reason, so the row
    // checks only the line.
    QTest::addColumn<QString>("reasonPart");

    QTest::newRow("mismatched tags") << QByteArray("<root>\n<template name='a'>\n<code>x</template>\n</root>")
                                     << qint64(3) << "wohlgeformt";
    QTest::newRow("not closed") << QByteArray("<root>\n<template name='a'><code>x</code>\n") << qint64(3)
                                << "wohlgeformt";
    QTest::newRow("empty file") << QByteArray() << qint64(1) << "wohlgeformt";
    QTest::newRow("text, not XML") << QByteArray("Meine Seiten") << qint64(1) << "wohlgeformt";
    QTest::newRow("unknown entity") << QByteArray("<root>\n<code>&nbsp;</code></root>") << qint64(2) << "";
    QTest::newRow("entities that expand without end")
        << QByteArray("<!DOCTYPE root [<!ENTITY a 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa'>\n"
                      "<!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;'>\n"
                      "<!ENTITY c '&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;'>\n"
                      "<!ENTITY d '&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;'>\n"
                      "<!ENTITY e '&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;'>]>\n"
                      "<root><code>&e;&e;&e;&e;&e;&e;&e;&e;</code></root>")
        << qint64(6) << "";
    // maxElementDepth nested x elements below the root are one level too deep; by deep's layout
    // the deepest sits on line maxElementDepth + 1.
    QTest::newRow("elements nested too deep")
        << deep("<x>", "</x>", LayoutXmlLimits::maxElementDepth, "") << qint64(LayoutXmlLimits::maxElementDepth + 1)
        << "tiefer";
    const int tooMany = LayoutXmlLimits::maxAttributesPerElement + 1;
    QTest::newRow("an element with too many attributes")
        << QByteArray("<root>\n<x/>\n<template name='t'" + attributes(tooMany - 1) + "><code>x</code></template></root>")
        << qint64(3) << "Attribute";
    QTest::newRow("100,000 attributes on the root, one a line")
        << QByteArray("<!-- 1 MB -->\n<root" + attributes(100000, "\n") + "><code>x</code></root>") << qint64(2)
        << "Attribute";
    // A quote left open inside a CDATA section does not hide the next element's attributes from
    // the count.
    QTest::newRow("too many attributes after an open quote in a CDATA section")
        << QByteArray("<root><code><![CDATA[<a title='x]]></code>\n<template" + attributes(tooMany) + "/></root>")
        << qint64(2) << "Attribute";
    QTest::newRow("too many attributes in UTF-16")
        << encoded(QStringConverter::Utf16BE, QString::fromLatin1("<root>\n<x" + attributes(tooMany) + "/></root>"))
        << qint64(2) << "Attribute";
    // What the counter sees is what the reader sees: the file as its declaration decodes it.
    QTest::newRow("too many attributes in a declared single-byte encoding")
        << QByteArray("<?xml version='1.0' encoding='IBM037'?>"
                      + QStringEncoder("IBM037").encode(QString::fromLatin1("<root" + attributes(tooMany) + "/>")))
        << qint64(1) << "Attribute";
    // An unknown encoding name is refused on the declaration's line with a reason naming the
    // encoding.
    QTest::newRow("an encoding that cannot be read")
        << QByteArray("<?xml version='1.0' encoding='x-unbekannt'?><root/>") << qint64(1) << "Kodierung";
    // Bytes that are not valid UTF-8, with no declaration naming another encoding, count as not
    // well-formed.
    QTest::newRow("bytes that are not UTF-8") << QByteArray("<root>\n<code>\xff\xfe</code></root>") << qint64(2)
                                              << "wohlgeformt";
    QByteArray declarations = "<!DOCTYPE root [\n";
    for (int i = 0; i < 100; ++i) // four words each: the 65th passes the bound
        declarations += "<!ATTLIST root a" + QByteArray::number(i) + " CDATA 'x'>\n";
    QTest::newRow("attribute declarations beyond the bound") << declarations + "]><root/>" << qint64(66)
                                                             << "Attributdeklarationen";
    QTest::newRow("a parameter entity")
        << QByteArray("<!DOCTYPE root [\n<!ENTITY % p \"&#60;!ATTLIST root a CDATA 'x'>\">\n%p;]><root/>")
        << qint64(2) << "Parameter";
    QTest::newRow("entities that expand a thousandfold")
        << QByteArray("<!DOCTYPE root [<!ENTITY e '" + QByteArray(4000, 'x') + "'>]>\n<root><code>"
                      + QByteArray("&e;").repeated(3000) + "</code></root>")
        << qint64(2) << "Entit";
    // maxTreeDepth nested templates plus the root are one level over the accepted depth; the
    // deepest starts on line maxTreeDepth + 1.
    QTest::newRow("templates nested too deep")
        << deep("<template name='d'>", "</template>", TemplateLimits::maxTreeDepth, "<code>x</code>")
        << qint64(TemplateLimits::maxTreeDepth + 1) << "tiefer";
}

void TestLayoutXml::refuses()
{
    QFETCH(QByteArray, xml);
    QFETCH(qint64, line);
    QFETCH(QString, reasonPart);
    const QString path = write(QStringLiteral("bad.xml"), xml);
    Template root;
    root.setTemplateName(QStringLiteral("root"));
    const auto error = root.LadeAusDatei(path);
    // Besides the line and reason, the message must name the path and "Zeile" with the line, so
    // the user sees where the fault is.
    QVERIFY(error.has_value());
    QCOMPARE(error->file, path);
    QCOMPARE(error->line, line);
    QVERIFY(!error->reason.isEmpty());
    QVERIFY2(error->reason.contains(reasonPart), qPrintable(error->reason));
    QVERIFY(error->message().contains(path));
    QVERIFY(error->message().contains(QStringLiteral("Zeile %1").arg(line)));
    // A refused file leaves the root without children or code: nothing read before the fault is
    // kept.
    QVERIFY(!root.hasChildren());
    QVERIFY(root.Code().isEmpty());
}

void TestLayoutXml::missingFile()
{
    Template root;
    const QString path = m_dir.filePath(QStringLiteral("fehlt.xml"));
    const auto error = root.LadeAusDatei(path);
    QVERIFY(error.has_value());
    // A missing file is flagged as missing, and its message is a fixed line ending in CR LF
    // followed by the path.
    QVERIFY(error->missing);
    QCOMPARE(error->message(), QStringLiteral("Folgende Layoutdatei wurde nicht gefunden:\r\n") + path);
}

QTEST_GUILESS_MAIN(TestLayoutXml)
#include "tst_layoutxml.moc"

// The thumbnail table of a page's sub-pages, built from stored page HTML.

#include "thumbtable.h"

#include <QFile>
#include <QTemporaryDir>
#include <QDir>
#include <QTest>
#include <QUrl>

class TstThumbTable : public QObject
{
    Q_OBJECT

private:
    // The temporary folder lives as long as the test object, so the files initTestCase makes in it
    // are shared by every test function and row, and it serves as the export folder throughout.
    QTemporaryDir m_dir;
    // init clears this list before each test row, so a check of it sees only the requests of its
    // own row.
    QStringList m_made; // sources the fake thumbnail maker was asked for

    QString folder() const { return m_dir.path(); }

    // The file holds one byte. A failing QVERIFY here returns only from this helper, not from the
    // test that called it.
    void touch(const QString &relative)
    {
        QFile f(m_dir.filePath(relative));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
    }

    // Names the thumbnail as the real maker would, or fails for names holding "kaputt".
    ThumbnailMaker fakeMaker()
    {
        // The lambda captures this, so the maker must not outlive the test object. Example: a
        // source ending in "vok/haus.jpg" is recorded and answered with a path ending in
        // "vok/haus_xs.jpg"; replace changes every ".jpg" in the path, not only the last.
        return [this](const QString &source) -> ThumbnailOutcome {
            m_made << source;
            if (source.contains(QLatin1String("kaputt")))
                return {QString(), QStringLiteral("nicht lesbar")};
            QString path = source;
            path.replace(QLatin1String(".jpg"), QLatin1String("_xs.jpg"));
            return {path, QString()};
        };
    }

    QString fileUrl(const QString &relative) const
    {
        // A file URL of a path inside the temporary folder, the form a stored page's img src takes
        // for a local picture.
        return QUrl::fromLocalFile(m_dir.filePath(relative)).toString();
    }

private slots:
    void initTestCase()
    {
        // An invalid folder could not be created, and every row that needs its files would fail
        // for that reason alone.
        QVERIFY(m_dir.isValid());
        // Three pictures exist; vok/fehlt.jpg is never created, so the missing-picture row finds
        // no file.
        QDir(m_dir.path()).mkpath(QStringLiteral("vok"));
        touch(QStringLiteral("vok/haus.jpg"));
        touch(QStringLiteral("vok/kaputt.jpg"));
        touch(QStringLiteral("vok/relativ.jpg"));
    }

    void init() { m_made.clear(); }

    void table_data()
    {
        // cellsPerRow is fetched as a string so that rows can pass "0" and "03"; problems is the
        // expected size of result.problems.
        QTest::addColumn<QList<ThumbChild>>("children");
        QTest::addColumn<QString>("cells");
        QTest::addColumn<bool>("withTitle");
        QTest::addColumn<int>("parentType");
        QTest::addColumn<QString>("basisUrl");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("problems");

        // The first img is a local file; the second is relative and never created. The expected
        // cells show only the first one's thumbnail and count no problem.
        const QString haus = QStringLiteral("<p>x</p><img src=\"%1\"><img src=\"other.jpg\">")
                                 .arg(fileUrl(QStringLiteral("vok/haus.jpg")));
        // Picture cells carry the escaped file URL of the name the fake maker gives, here ending
        // in haus_xs.jpg.
        const QString hausThumb = htmlEscapeForTest(fileUrl(QStringLiteral("vok/haus_xs.jpg")));
        auto text = [](const QString &id, const QString &heading) {
            // No link pattern and HTML without a picture, so this child yields a text cell and no
            // problem.
            return ThumbChild{id, heading, std::nullopt, QStringLiteral("<p>kein Bild</p>")};
        };
        // Text cells are expected with single-quoted attributes, picture cells with double-quoted
        // ones; the expected strings must keep each form.
        auto textCell = [](const QString &link, const QString &heading) {
            return QStringLiteral("<td align='center'><a href='%1'>%2</a></td>").arg(link, heading);
        };

        // The heading " Haus " is expected trimmed in the title attribute; with withTitle false
        // nothing follows the br.
        QTest::newRow("two children, one with a picture")
            << QList<ThumbChild>{{QStringLiteral("0101"), QStringLiteral(" Haus "), std::nullopt, haus},
                                 text(QStringLiteral("0102"), QStringLiteral("Garten"))}
            << "3" << false << 1 << QString()
            << (QStringLiteral("<table border=\"0\"><tr><td align=\"center\"><a href=\"0101.htm\" title=\"Haus\">"
                               "<img src=\"%1\" border=\"0\"><br></a></td>").arg(hausThumb)
                + textCell(QStringLiteral("0102.htm"), QStringLiteral("Garten")) + QStringLiteral("</tr></table>"))
            << 0;
        QTest::newRow("the heading under the picture")
            << QList<ThumbChild>{{QStringLiteral("0101"), QStringLiteral("Haus"), std::nullopt, haus}}
            << "3" << true << 1 << QString()
            << QStringLiteral("<table border=\"0\"><tr><td align=\"center\"><a href=\"0101.htm\" title=\"Haus\">"
                              "<img src=\"%1\" border=\"0\"><br>Haus</a></td></tr></table>").arg(hausThumb)
            << 0;
        QTest::newRow("no children") << QList<ThumbChild>{} << "3" << false << 1 << QString()
                                     << QStringLiteral("<table border=\"0\"></tr></table>") << 0;

        QList<ThumbChild> seven;
        QString cells;
        // Builds ids 0101 to 0107 with headings "1" to "7".
        for (int i = 1; i <= 7; ++i) {
            const QString id = QStringLiteral("010%1").arg(i);
            seven << text(id, QString::number(i));
            cells += textCell(id + QStringLiteral(".htm"), QString::number(i));
        }
        // Splits the seven text cells into rows of the given sizes in order: {3, 3, 1} gives rows
        // 0101–0103, 0104–0106 and 0107.
        auto rowsOf = [&](QList<int> sizes) {
            QString t = QStringLiteral("<table border=\"0\">");
            int at = 0;
            for (int n : sizes) {
                t += QStringLiteral("<tr>");
                for (int k = 0; k < n; ++k, ++at)
                    t += textCell(seven.at(at).id + QStringLiteral(".htm"), seven.at(at).heading);
                t += QStringLiteral("</tr>");
            }
            return t + QStringLiteral("</table>");
        };
        QTest::newRow("7 cells, 3 a row") << seven << "3" << false << 1 << QString() << rowsOf({3, 3, 1}) << 0;
        QTest::newRow("7 cells, 7 a row") << seven << "7" << false << 1 << QString() << rowsOf({7}) << 0;
        // "0" and "03" are both expected to put all seven cells in a single row, the same as "7".
        QTest::newRow("7 cells, 0 a row: one row") << seven << "0" << false << 1 << QString() << rowsOf({7}) << 0;
        QTest::newRow("7 cells, 03 a row: one row") << seven << "03" << false << 1 << QString() << rowsOf({7}) << 0;

        QTest::newRow("type 2 with a base URL")
            << QList<ThumbChild>{text(QStringLiteral("0101"), QStringLiteral("A"))} << "3" << false << 2
            << "www.example.org/site"
            << QStringLiteral("<table border=\"0\"><tr>") + textCell(QStringLiteral("http://www.example.org/site/0101.htm"), QStringLiteral("A"))
                   + QStringLiteral("</tr></table>")
            << 0;
        // Type 4 with an empty base still links relatively but reports one problem.
        QTest::newRow("type 4 without a base URL links relatively")
            << QList<ThumbChild>{text(QStringLiteral("0101"), QStringLiteral("A"))} << "3" << false << 4 << ""
            << QStringLiteral("<table border=\"0\"><tr>") + textCell(QStringLiteral("0101.htm"), QStringLiteral("A"))
                   + QStringLiteral("</tr></table>")
            << 1;
        // The star in the pattern is replaced by the id: seite_*_neu.htm becomes
        // seite_0103_neu.htm. The empty HTML yields a text cell without a problem.
        QTest::newRow("pattern with the ID inside")
            << QList<ThumbChild>{{QStringLiteral("0103"), QStringLiteral("A"), QStringLiteral("seite_*_neu.htm"), QStringLiteral("")}}
            << "3" << false << 1 << QString()
            << QStringLiteral("<table border=\"0\"><tr>") + textCell(QStringLiteral("seite_0103_neu.htm"), QStringLiteral("A"))
                   + QStringLiteral("</tr></table>")
            << 0;
        // The heading is expected escaped both inside the title attribute and as the text under
        // the picture.
        QTest::newRow("a heading that is markup")
            << QList<ThumbChild>{{QStringLiteral("0101"), QStringLiteral("<&\">"), std::nullopt, haus}} << "3" << true << 1
            << QString()
            << QStringLiteral("<table border=\"0\"><tr><td align=\"center\"><a href=\"0101.htm\" title=\"&lt;&amp;&quot;&gt;\">"
                              "<img src=\"%1\" border=\"0\"><br>&lt;&amp;&quot;&gt;</a></td></tr></table>").arg(hausThumb)
            << 0;
        // Shared expected table for the rows below, in which a picture cannot be used and the
        // child falls back to its text cell.
        const QString textOnlyA = QStringLiteral("<table border=\"0\"><tr>") + textCell(QStringLiteral("0101.htm"), QStringLiteral("A"))
            + QStringLiteral("</tr></table>");
        // The three rows below each report one problem; only the page without HTML, further down,
        // reports none.
        QTest::newRow("a missing picture gives the text cell")
            << QList<ThumbChild>{{QStringLiteral("0101"), QStringLiteral("A"), std::nullopt,
                                  QStringLiteral("<img src=\"%1\">").arg(fileUrl(QStringLiteral("vok/fehlt.jpg")))}}
            << "3" << false << 1 << QString() << textOnlyA << 1;
        QTest::newRow("a web picture gives the text cell")
            << QList<ThumbChild>{{QStringLiteral("0101"), QStringLiteral("A"), std::nullopt,
                                  QStringLiteral("<img src=\"https://example.org/a.jpg\">")}}
            << "3" << false << 1 << QString() << textOnlyA << 1;
        QTest::newRow("a picture the maker cannot reduce gives the text cell")
            << QList<ThumbChild>{{QStringLiteral("0101"), QStringLiteral("A"), std::nullopt,
                                  QStringLiteral("<img src=\"%1\">").arg(fileUrl(QStringLiteral("vok/kaputt.jpg")))}}
            << "3" << false << 1 << QString() << textOnlyA << 1;
        QTest::newRow("a page without HTML gives the text cell")
            << QList<ThumbChild>{{QStringLiteral("0101"), QStringLiteral("A"), std::nullopt, std::nullopt}}
            << "3" << false << 1 << QString() << textOnlyA << 0;
    }

    void table()
    {
        QFETCH(QList<ThumbChild>, children);
        QFETCH(QString, cells);
        QFETCH(bool, withTitle);
        QFETCH(int, parentType);
        QFETCH(QString, basisUrl);
        QFETCH(QString, expected);
        QFETCH(int, problems);

        ThumbTableOptions options;
        options.cellsPerRow = cells;
        options.withTitle = withTitle;
        options.parentType = parentType;
        options.basisUrl = basisUrl;
        options.exportFolder = folder();
        // The fake maker stands in for real thumbnail making, so only the table's markup and the
        // recorded sources are checked.
        const ThumbTableResult result = buildThumbTable(children, options, fakeMaker());
        QCOMPARE(result.table, expected);
        QCOMPARE(result.problems.size(), problems);
    }

    // A relative picture address means the export folder, wherever the program runs.
    void relativePictureResolvesInTheExportFolder()
    {
        ThumbTableOptions options;
        options.cellsPerRow = QStringLiteral("3");
        options.exportFolder = folder();
        // The only setting besides the export folder is three cells per row; the picture address
        // is relative.
        const ThumbTableResult result = buildThumbTable(
            {{QStringLiteral("0101"), QStringLiteral("A"), std::nullopt, QStringLiteral("<img src=\"vok/relativ.jpg\">")}},
            options, fakeMaker());
        // The maker must receive the absolute local path inside the export folder, not a URL and
        // not a path relative to the working directory.
        QCOMPARE(m_made, QStringList{m_dir.filePath(QStringLiteral("vok/relativ.jpg"))});
        // The thumbnail's escaped file URL must appear somewhere in the table; on failure the
        // table is printed.
        QVERIFY2(result.table.contains(htmlEscapeForTest(fileUrl(QStringLiteral("vok/relativ_xs.jpg")))),
                 qPrintable(result.table));
    }

    void thumbElement_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<bool>("has");
        // Only an id or a name attribute equal to "thumbs" counts; the bare word in text or the id
        // "thumbs2" does not.
        QTest::newRow("id") << "<div align=center id=thumbs><table></table></div>" << true;
        QTest::newRow("name") << "<p><a name=\"thumbs\"></a></p>" << true;
        QTest::newRow("the word only") << "<p>Meine thumbs sind hier</p>" << false;
        QTest::newRow("another id") << "<div id=\"thumbs2\"></div>" << false;
        QTest::newRow("nothing") << "" << false;
    }

    void thumbElement()
    {
        QFETCH(QString, html);
        QFETCH(bool, has);
        // hasThumbElement is checked directly on the row's HTML, independent of buildThumbTable.
        QCOMPARE(hasThumbElement(html), has);
    }

private:
    static QString htmlEscapeForTest(const QString &s)
    {
        QString out = s;
        // The ampersand is replaced first, so the ampersands of the added &quot; entities are not
        // escaped again: a"b&c becomes a&quot;b&amp;c.
        out.replace(QLatin1Char('&'), QLatin1String("&amp;")).replace(QLatin1Char('"'), QLatin1String("&quot;"));
        return out;
    }
};

// The test runs under QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TstThumbTable)
#include "tst_thumbtable.moc"

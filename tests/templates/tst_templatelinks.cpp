#include "pagelinks.h"

#include <QtTest>

class TestTemplateLinks : public QObject
{
    Q_OBJECT
private slots:
    void dummy() { QVERIFY(true); }
};

QTEST_GUILESS_MAIN(TestTemplateLinks)
#include "tst_templatelinks.moc"

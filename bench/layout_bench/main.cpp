// layout_bench FOLDER [--generate] [--repeat K]
//
// Reads the layout files of FOLDER as the program does: the user-layout list
// (userLayoutEntries) and then every "*.xml" file whole (loadLayoutDocument), and prints a
// line per file "file=F bytes=B load_ms=T result=R", then "list_ms=T entries=N" for the list;
// with --repeat K each figure is the median of K runs. --generate first writes two hostile
// files into FOLDER: "wide-root.xml", a 1 MB file whose root carries 100,000 attributes,
// and "bounded.xml", the largest file the reader takes (8 MiB) made of elements with as
// many attributes as an element may have.

#include "layoutlist.h"
#include "layoutxml.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QByteArray attributes(int count)
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += " a" + QByteArray::number(i) + "=''";
    return text;
}

bool generate(const QDir &dir)
{
    const QByteArray wide = "<root name='Breit'" + attributes(100000) + "><template name='t'><code>x</code></template></root>";
    QByteArray bounded = "<root name='Begrenzt'>";
    const QByteArray element = "<x" + attributes(LayoutXmlLimits::maxAttributesPerElement) + "/>\n";
    while (bounded.size() + element.size() + 16 < LayoutXmlLimits::maxFileBytes)
        bounded += element;
    bounded += "</root>";
    return writeFile(dir.filePath(QStringLiteral("wide-root.xml")), wide)
        && writeFile(dir.filePath(QStringLiteral("bounded.xml")), bounded);
}

// The median of `repeat` timings of work, in milliseconds.
double medianMs(int repeat, const std::function<void()> &work)
{
    QList<double> times;
    for (int i = 0; i < repeat; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times << timer.nsecsElapsed() / 1e6;
    }
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: layout_bench FOLDER [--generate] [--repeat K]\n");
        return 2;
    }
    const QDir dir(args.at(1));
    const qsizetype r = args.indexOf(QStringLiteral("--repeat"));
    const int repeat = r > 0 && r + 1 < args.size() ? qMax(1, args.at(r + 1).toInt()) : 1;
    if (args.contains(QStringLiteral("--generate")) && !(dir.mkpath(QStringLiteral(".")) && generate(dir))) {
        std::fprintf(stderr, "cannot write into %s\n", qPrintable(dir.path()));
        return 1;
    }

    for (const QFileInfo &file : dir.entryInfoList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name)) {
        QString result;
        const double ms = medianMs(repeat, [&] {
            QList<XmlNode> document;
            const auto error = loadLayoutDocument(file.filePath(), document);
            result = error ? error->reason : QStringLiteral("loaded");
        });
        std::printf("file=%s bytes=%lld load_ms=%.1f result=%s\n", qPrintable(file.fileName()),
                    static_cast<long long>(file.size()), ms, qPrintable(result));
    }
    qsizetype entries = 0;
    const double ms = medianMs(repeat, [&] { entries = userLayoutEntries(dir.path()).size() - 1; });
    std::printf("list_ms=%.1f entries=%lld\n", ms, static_cast<long long>(entries));
    return 0;
}

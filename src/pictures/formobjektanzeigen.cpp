#include "formobjektanzeigen.h"

#include "files.h"
#include "imaging.h"
#include "setlanguage.h"

#include <QCheckBox>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

formobjektanzeigen::formobjektanzeigen(QWidget *parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("formobjektanzeigen"));
    setWindowTitle(QStringLiteral("Objekt anzeigen"));
    auto *layout = new QVBoxLayout(this);
    checkstretch = new QCheckBox(QStringLiteral("Bitmaps an Fenstergröße anpassen"));
    checkstretch->setObjectName(QStringLiteral("checkstretch"));
    LabelInfo = new QLabel;
    LabelInfo->setObjectName(QStringLiteral("LabelInfo"));
    LEAD1 = new QLabel;
    LEAD1->setObjectName(QStringLiteral("LEAD1"));
    LEAD1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LEAD1->setMinimumSize(100, 100);
    LEAD1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    layout->addWidget(checkstretch);
    layout->addWidget(LabelInfo);
    layout->addWidget(LEAD1, 1);
    resize(420, 400);
    connect(&m_watcher, &QFutureWatcher<QImage>::finished, this, &formobjektanzeigen::decoded);
    connect(checkstretch, &QCheckBox::toggled, this, [this] { anzeigen(QString(), QString()); });
    Setlanguage(this);
}

bool formobjektanzeigen::showsPicture() const { return !LEAD1->pixmap().isNull(); }

void formobjektanzeigen::anzeigen(const QString &datei, const QString &typ)
{
    const QString file = datei.isEmpty() ? m_file : datei;
    if (file.isEmpty())
        return;
    QString folder, name, extension;
    SplitPath(file, folder, name, extension);
    QString kind = typ;
    static const QStringList pictures = { QStringLiteral("jpg"), QStringLiteral("bmp"), QStringLiteral("tif"),
                                          QStringLiteral("tiff"), QStringLiteral("pcx"), QStringLiteral("jpeg"),
                                          QStringLiteral("gif"), QStringLiteral("png") };
    if (kind != QLatin1String("Bitmap") && pictures.contains(extension.toLower()))
        kind = QStringLiteral("Bitmap");
    setWindowTitle(QStringLiteral("vok: ") + name + QLatin1Char('.') + extension);
    m_file = file;
    ++m_generation; // whatever is decoding now is no longer wanted
    if (kind != QLatin1String("Bitmap"))
        return;
    LabelInfo->hide();
    LEAD1->show();
    LEAD1->setToolTip(file);
    m_next = { file, LEAD1->size(), checkstretch->isChecked(), m_generation };
    m_waiting = true;
    if (!m_decoding)
        startDecode();
}

void formobjektanzeigen::startDecode()
{
    m_running = m_next;
    m_waiting = false;
    m_decoding = true;
    const Request r = m_running;
    m_watcher.setFuture(QtConcurrent::run([r] {
        // Decoded at the view's size: a large picture never sits in memory whole.
        const Imaging::Loaded loaded = Imaging::load(r.file, std::max(r.view.width(), r.view.height()));
        QImage image = loaded.image;
        if (!image.isNull() && (r.stretch || image.width() > r.view.width() || image.height() > r.view.height()))
            image = image.scaled(r.view, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return image;
    }));
}

void formobjektanzeigen::decoded()
{
    m_decoding = false;
    const bool current = m_running.generation == m_generation && !m_waiting;
    if (current) {
        const QImage image = m_watcher.result();
        if (image.isNull())
            LEAD1->clear();
        else
            LEAD1->setPixmap(QPixmap::fromImage(image));
        emit pictureShown(m_running.file);
    }
    if (m_waiting)
        startDecode();
}

void formobjektanzeigen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (windowTitle() != QLatin1String("Objekt anzeigen"))
        anzeigen(QString(), QString());
}

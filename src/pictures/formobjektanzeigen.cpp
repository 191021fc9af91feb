#include "formobjektanzeigen.h"

#include "files.h"
#include "imaging.h"
#include "setlanguage.h"

#include <QCheckBox>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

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
    if (kind != QLatin1String("Bitmap"))
        return;
    LabelInfo->hide();
    LEAD1->show();
    LEAD1->setToolTip(file);
    // Decoded at the view's size: a large picture never sits in memory whole.
    const QSize view = LEAD1->size();
    const Imaging::Loaded loaded = Imaging::load(file, std::max(view.width(), view.height()));
    if (!loaded.ok()) {
        LEAD1->clear();
        return;
    }
    QImage image = loaded.image;
    if (checkstretch->isChecked() || image.width() > view.width() || image.height() > view.height())
        image = image.scaled(view, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    LEAD1->setPixmap(QPixmap::fromImage(image));
}

void formobjektanzeigen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (windowTitle() != QLatin1String("Objekt anzeigen"))
        anzeigen(QString(), QString());
}

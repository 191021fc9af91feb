#include "formobjektanzeigen.h"

#include <algorithm>

#include "files.h"
#include "helpkey.h"
#include "imaging.h"
#include "messages.h"
#include "setlanguage.h"

#include <QEvent>
#include <QCheckBox>
#include <QFutureWatcher>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <memory>

// One decode for the view: its cancel flag (shared with the worker, which may outlive the
// window) and the watcher that brings its result back to this thread.
struct formobjektanzeigen::Decode : QObject
{
    QString file;
    std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
    QFutureWatcher<Imaging::Loaded> watcher;
};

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
    // Small enough to stand beside the import window on a small screen: the option's text is cut
    // rather than the window made wider than the room beside it.
    LEAD1->setMinimumSize(64, 64);
    checkstretch->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    LabelInfo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    LEAD1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    layout->addWidget(checkstretch);
    layout->addWidget(LabelInfo);
    layout->addWidget(LEAD1, 1);
    resize(420, 400);
    LabelInfo->setWordWrap(true);
    connect(checkstretch, &QCheckBox::toggled, this, [this] { anzeigen(QString(), QString()); });
    installHelpKey(this);
    installCloseKey(this);
    Setlanguage(this);
}

void formobjektanzeigen::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange && dbLanguage().isValid()) {
        const QString title = windowTitle();
        retranslate(this);
        if (!m_file.isEmpty())
            setWindowTitle(title); // the file shown names the window
    }
    QWidget::changeEvent(event);
}

formobjektanzeigen::~formobjektanzeigen()
{
    // The workers stop at their next rows; their results go nowhere.
    for (Decode *d : std::as_const(m_running)) {
        *d->cancel = true;
        d->watcher.disconnect();
        delete d;
    }
}

QPoint besideWindow(const QRect &window, const QSize &size, const QRect &screen)
{
    // Along the window's edge, as near its top (or left) as the screen allows.
    const auto clampX = [&](int x) { return std::clamp(x, screen.left(), std::max(screen.left(), screen.right() + 1 - size.width())); };
    const auto clampY = [&](int y) { return std::clamp(y, screen.top(), std::max(screen.top(), screen.bottom() + 1 - size.height())); };
    struct Side
    {
        QPoint place;
        int room;
    };
    const Side sides[] = {
        { QPoint(window.right() + 1, clampY(window.top())), screen.right() - window.right() },
        { QPoint(window.left() - size.width(), clampY(window.top())), window.left() - screen.left() },
        { QPoint(clampX(window.left()), window.bottom() + 1), screen.bottom() - window.bottom() },
        { QPoint(clampX(window.left()), window.top() - size.height()), window.top() - screen.top() },
    };
    for (int i = 0; i < 4; ++i) {
        const QRect there(sides[i].place, size);
        if (screen.contains(there) && !there.intersects(window))
            return sides[i].place;
    }
    // No side has room: beside the window on the roomiest side, as far out as the screen goes.
    const bool across = std::max(sides[0].room, sides[1].room) * size.height() >= std::max(sides[2].room, sides[3].room) * size.width();
    const int best = across ? (sides[0].room >= sides[1].room ? 0 : 1) : (sides[2].room >= sides[3].room ? 2 : 3);
    return QPoint(clampX(sides[best].place.x()), clampY(sides[best].place.y()));
}

QRect besideWindowFitted(const QRect &window, const QSize &wanted, const QSize &smallest, const QRect &screen)
{
    const QSize least = smallest.boundedTo(wanted);
    // The room of each side: the screen beside the window's right, left, lower and upper edge.
    const QSize rooms[] = {
        QSize(screen.right() - window.right(), screen.height()),
        QSize(window.left() - screen.left(), screen.height()),
        QSize(screen.width(), screen.bottom() - window.bottom()),
        QSize(screen.width(), window.top() - screen.top()),
    };
    QSize best;
    for (const QSize &room : rooms) {
        const QSize size = wanted.boundedTo(room);
        if (size == wanted)
            return QRect(besideWindow(window, wanted, screen), wanted);
        if (size.width() >= least.width() && size.height() >= least.height()
            && (!best.isValid() || qint64(size.width()) * size.height() > qint64(best.width()) * best.height()))
            best = size;
    }
    if (!best.isValid())
        best = least;
    return QRect(besideWindow(window, best, screen), best);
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
    // Whatever is decoding now is no longer wanted: it stops, and the newer one does not wait.
    for (Decode *d : std::as_const(m_running))
        *d->cancel = true;
    if (kind != QLatin1String("Bitmap"))
        return;
    LEAD1->setToolTip(file);
    auto *decode = new Decode;
    decode->file = file;
    m_running.append(decode);
    connect(&decode->watcher, &QFutureWatcher<Imaging::Loaded>::finished, this, [this, decode] { decoded(decode); });
    const QSize view = LEAD1->size();
    const bool stretch = checkstretch->isChecked();
    decode->watcher.setFuture(QtConcurrent::run([file, view, stretch, cancel = decode->cancel] {
        // Decoded at the view's size: a large picture never sits in memory whole.
        Imaging::Loaded loaded = Imaging::load(file, std::max(view.width(), view.height()),
                                               Imaging::kAllocationLimitMb, cancel.get());
        if (loaded.ok() && (stretch || loaded.image.width() > view.width() || loaded.image.height() > view.height()))
            loaded.image = loaded.image.scaled(view, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return loaded;
    }));
}

void formobjektanzeigen::decoded(Decode *decode)
{
    m_running.removeOne(decode);
    const bool current = !*decode->cancel;
    if (current) {
        const Imaging::Loaded loaded = decode->watcher.result();
        if (loaded.ok()) {
            // A picture read only in part is shown, and named as the import names it.
            LabelInfo->setText(loaded.damage);
            LabelInfo->setVisible(!loaded.damage.isEmpty());
            LEAD1->setPixmap(QPixmap::fromImage(loaded.image));
            LEAD1->show();
        } else {
            // The same sentence as the import gives for a picture it cannot take.
            LEAD1->clear();
            LabelInfo->setText(loaded.error);
            LabelInfo->show();
        }
        emit pictureShown(decode->file);
    }
    decode->deleteLater();
}

void formobjektanzeigen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (windowTitle() != QLatin1String("Objekt anzeigen"))
        anzeigen(QString(), QString());
}

/*
 * Paints the splash picture in code and shows it in a frameless, always-on-top window that does
 * not take activation. The picture carries a version label whose ink is chosen to stand out on the
 * part of the picture behind it. picture() paints a new pixmap on each call, while the window
 * keeps its own copy for paintEvent. Any mouse press closes the window.
 */
#include "frmstartbild.h"

#include "readablecolours.h"
#include "windowlayout.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

namespace {

// The splash picture (512 by 264 pixels), drawn once.
QPixmap splashPicture()
{
    // A new pixmap's contents are undefined. The gradient fill covers every pixel before anything
    // else is drawn.
    QPixmap pm(512, 264);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 264);
    sky.setColorAt(0, QColor(0x1d, 0x4e, 0x89));
    sky.setColorAt(1, QColor(0x8f, 0xb8, 0xde));
    p.fillRect(pm.rect(), sky);
    // A stack of picture frames.
    for (int i = 0; i < 3; ++i) {
        // Each frame lies 26 pixels right of and 18 below the one before, at (40,60), (66,78) and
        // (92,96), each 150 by 110. Later frames are painted over earlier ones.
        const QRect frame(40 + i * 26, 60 + i * 18, 150, 110);
        p.setPen(QPen(QColor(0x33, 0x33, 0x33), 1));
        p.setBrush(QColor(250, 250, 245));
        p.drawRect(frame);
        // The inner picture is inset 8 pixels on three sides and 24 at the bottom. Its red rises
        // by 30 and its blue falls by 10 per frame.
        p.fillRect(frame.adjusted(8, 8, -8, -24), QColor(0x6a + i * 30, 0x9a, 0x5a - i * 10));
    }
    QFont title = p.font();
    title.setPixelSize(48);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRect(250, 70, 250, 60), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Galvora"));
    QFont sub = p.font();
    sub.setPixelSize(16);
    sub.setBold(false);
    p.setFont(sub);
    p.drawText(QRect(252, 130, 250, 30), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Bilder-Webseiten ohne HTML"));
    // Painting is ended before the pixmap is handed out.
    p.end();
    return pm;
}

} // namespace

FrmStartbild::FrmStartbild(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_picture(splashPicture())
{
    setObjectName(QStringLiteral("FrmStartbild"));
    setWindowTitle(QStringLiteral(" "));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(twipsToPixels(7650), twipsToPixels(3570));
    labelversion = new QLabel(QStringLiteral("Version"), this);
    labelversion->setObjectName(QStringLiteral("labelversion"));
    labelversion->setGeometry(twipsToPixels(4320), twipsToPixels(3240), twipsToPixels(2535), twipsToPixels(255));
    // The version stands out on the part of the picture it lies on.
    const QImage under = m_picture.toImage().copy(labelversion->geometry()).scaled(1, 1, Qt::IgnoreAspectRatio,
                                                                                   Qt::SmoothTransformation);
    QPalette ink = labelversion->palette();
    ink.setColor(QPalette::WindowText, textColourOn(under.pixelColor(0, 0)));
    labelversion->setPalette(ink);
    labelversion->setText(versionText());
    // screen() can be null. Otherwise the window's centre is put on the centre of the available
    // area, which leaves out taskbars.
    if (QScreen *screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
}

QPixmap FrmStartbild::picture() { return splashPicture(); }

QString FrmStartbild::versionText()
{
    return QStringLiteral("Version %1.%2.%3")
        .arg(GALVORA_VERSION_MAJOR)
        .arg(GALVORA_VERSION_MINOR)
        .arg(GALVORA_VERSION_PATCH);
}

void FrmStartbild::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawPixmap(0, 0, m_picture);
}

void FrmStartbild::mousePressEvent(QMouseEvent *)
{
    close();
}

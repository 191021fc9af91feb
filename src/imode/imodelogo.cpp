#include "imodelogo.h"

#include "colours.h"

#include <QFont>
#include <QPainter>

namespace ImodeLogo {

QImage draw(const QString &headText, const QString &tableColour, const QString &menuTextColour)
{
    QImage logo(Width, Height, QImage::Format_RGB32);
    logo.fill(htmlColourToQColor(tableColour));
    if (headText.isEmpty())
        return logo;
    QPainter p(&logo);
    p.setPen(htmlColourToQColor(menuTextColour));
    QFont font = p.font();
    font.setPixelSize(12);
    // Plain pixels in the two colours: the GIF writer maps every shade to its fixed palette.
    font.setStyleStrategy(QFont::NoAntialias);
    p.setFont(font);
    const QRect box(1, 1, Width - 2, Height - 2);
    p.setClipRect(box);
    p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, headText);
    return logo;
}

} // namespace ImodeLogo

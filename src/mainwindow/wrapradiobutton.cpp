/*
 * Lays out and paints the radio button itself so its caption wraps: the indicator sits at the left
 * and the text fills the rest of the width. textRect is the one measure shared by the size hints,
 * heightForWidth and painting, so the height a layout reserves matches what is drawn.
 */
#include "wrapradiobutton.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

int WrapRadioButton::indicatorWidth() const
{
    // The text starts after the indicator plus the style's label gap.
    return style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, this)
           + style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, this);
}

QRect WrapRadioButton::textRect(int width) const
{
    const int left = indicatorWidth();
    // The box is measured 10000 pixels tall so only the width limits the wrapping; the text width
    // never drops below 20 pixels.
    const QRect bounds = fontMetrics().boundingRect(QRect(0, 0, std::max(20, width - left), 10000),
                                                    Qt::TextWordWrap | Qt::TextShowMnemonic, text());
    return QRect(left, 0, std::max(20, width - left), bounds.height());
}

QSize WrapRadioButton::sizeHint() const
{
    // The unwrapped hint is capped at 400 pixels, so a long sentence wraps instead of widening its
    // dialog.
    const int width = std::min(QRadioButton::sizeHint().width(), 400);
    return QSize(width, heightForWidth(width));
}

QSize WrapRadioButton::minimumSizeHint() const
{
    // Leaves 60 pixels of text room beside the indicator.
    const int width = indicatorWidth() + 60;
    return QSize(width, style()->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, nullptr, this));
}

int WrapRadioButton::heightForWidth(int width) const
{
    return std::max(textRect(width).height(),
                    style()->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, nullptr, this));
}

void WrapRadioButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const int indicator = style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, this);
    // The indicator is centred on the first text line, not on the whole wrapped block.
    option.rect = QRect(0, (fontMetrics().height() - indicator) / 2, indicator, indicator);
    style()->drawPrimitive(QStyle::PE_IndicatorRadioButton, &option, &p, this);
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    p.drawText(textRect(width()), Qt::TextWordWrap | Qt::TextShowMnemonic, text());
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // The focus frame surrounds the wrapped text, not the indicator.
        focus.rect = textRect(width());
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
    }
}

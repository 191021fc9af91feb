/*
 * Builds a pair of small auto-repeating arrow buttons stacked without margins. Each click moves
 * the number in a buddy line edit by a fixed increment and clamps it to a range.
 */
#include "updown.h"

#include "accessiblenames.h"
#include "colours.h"

#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

UpDown::UpDown(QLineEdit *buddy, int min, int max, int increment, QWidget *parent)
    : QWidget(parent), m_buddy(buddy), m_min(min), m_max(max), m_increment(increment)
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto *up = new QToolButton;
    up->setObjectName(QStringLiteral("UpDownUp"));
    up->setArrowType(Qt::UpArrow);
    auto *down = new QToolButton;
    down->setObjectName(QStringLiteral("UpDownDown"));
    down->setArrowType(Qt::DownArrow);
    for (QToolButton *b : {up, down}) {
        b->setFixedSize(18, 11);
        // Holding a button repeats clicked, so the value keeps stepping.
        b->setAutoRepeat(true);
        v->addWidget(b);
    }
    // "Radius: Wert erhöhen": each spin button says whose value it steps.
    setControlName(up, QStringLiteral("Wert erhöhen"), QStringLiteral("Increase"), buddy);
    setControlName(down, QStringLiteral("Wert verringern"), QStringLiteral("Decrease"), buddy);
    connect(up, &QToolButton::clicked, this, [this] { step(1); });
    connect(down, &QToolButton::clicked, this, [this] { step(-1); });
}

void UpDown::step(int direction)
{
    const double now = Val(m_buddy->text());
    // If Val reads "12.6", the value is rounded to 13 first; with increment 5, up gives 18, then
    // it is clamped to [m_min, m_max].
    const int value = std::clamp(static_cast<int>(std::lround(now)) + direction * m_increment, m_min, m_max);
    m_buddy->setText(QString::number(value));
}

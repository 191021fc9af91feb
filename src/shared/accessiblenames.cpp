#include "accessiblenames.h"

#include "globals.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QVariant>

namespace {

const char *const kGermanName = "galvoraNameGER";
const char *const kEnglishName = "galvoraNameENG";
const char *const kMadeName = "galvoraNameMade"; // a name nameControls made from captions

// The controls a label can name.
bool isNamedControl(const QWidget *w)
{
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QAbstractSpinBox *>(w)
           || qobject_cast<const QComboBox *>(w) || qobject_cast<const QPlainTextEdit *>(w)
           || qobject_cast<const QTextEdit *>(w) || qobject_cast<const QAbstractItemView *>(w)
           || qobject_cast<const QAbstractSlider *>(w);
}

// The first such control of a layout item, looking into nested layouts (a box with a button
// beside it), never into other widgets.
QWidget *firstControl(QLayoutItem *item)
{
    if (!item)
        return nullptr;
    if (QWidget *w = item->widget())
        return isNamedControl(w) ? w : nullptr;
    if (QLayout *l = item->layout())
        for (int i = 0; i < l->count(); ++i)
            if (QWidget *w = firstControl(l->itemAt(i)))
                return w;
    return nullptr;
}

// The layout that holds w itself, searched from layout down.
QLayout *holder(QLayout *layout, const QWidget *w)
{
    if (!layout)
        return nullptr;
    if (layout->indexOf(w) >= 0)
        return layout;
    for (int i = 0; i < layout->count(); ++i)
        if (QLayout *inner = layout->itemAt(i)->layout())
            if (QLayout *found = holder(inner, w))
                return found;
    return nullptr;
}

// The layout item next to w in its layout: after it (the field of its form row, the next cell
// of its grid row, the next item of its row or column), or with before, before it.
QLayoutItem *itemBeside(QWidget *w, bool before = false)
{
    QWidget *parent = w->parentWidget();
    QLayout *layout = parent ? holder(parent->layout(), w) : nullptr;
    if (!layout)
        return nullptr;
    if (auto *form = qobject_cast<QFormLayout *>(layout)) {
        int row = -1;
        QFormLayout::ItemRole role;
        form->getWidgetPosition(w, &row, &role);
        if (before)
            return role == QFormLayout::FieldRole ? form->itemAt(row, QFormLayout::LabelRole) : nullptr;
        return role == QFormLayout::LabelRole ? form->itemAt(row, QFormLayout::FieldRole) : nullptr;
    }
    const int index = layout->indexOf(w);
    if (auto *grid = qobject_cast<QGridLayout *>(layout)) {
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(index, &row, &column, &rows, &columns);
        return before ? (column > 0 ? grid->itemAtPosition(row, column - 1) : nullptr)
                      : grid->itemAtPosition(row, column + columns);
    }
    if (qobject_cast<QBoxLayout *>(layout))
        for (int i = before ? index - 1 : index + 1; i >= 0 && i < layout->count(); i += before ? -1 : 1) {
            QLayoutItem *next = layout->itemAt(i);
            if (!next->spacerItem())
                return next;
        }
    return nullptr;
}

QString plainCaption(QString caption)
{
    caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    caption.remove(u'&');
    caption.replace(u'\x01', u'&');
    return caption.trimmed();
}

// A control named by a check or option button before it ("Dateien anzeigen mit:" [jpg]), or by
// the button after it ([Suchtext] "Suchen"): that button's caption.
QString buttonCaptionBeside(QWidget *control)
{
    if (QLayoutItem *before = itemBeside(control, true))
        if (auto *b = qobject_cast<QAbstractButton *>(before->widget());
            b && (qobject_cast<QCheckBox *>(b) || qobject_cast<QRadioButton *>(b)))
            return plainCaption(b->text());
    if (QLayoutItem *after = itemBeside(control))
        if (auto *b = qobject_cast<QPushButton *>(after->widget()))
            return plainCaption(b->text());
    return QString();
}

// The caption of the frame around w, or "".
QString frameCaption(const QWidget *w)
{
    for (const QWidget *p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        if (auto *frame = qobject_cast<const QGroupBox *>(p))
            return plainCaption(frame->title());
    return QString();
}

bool isTextBox(const QWidget *w)
{
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QPlainTextEdit *>(w)
           || qobject_cast<const QTextEdit *>(w) || qobject_cast<const QAbstractSpinBox *>(w);
}

} // namespace

void nameControls(QWidget *window)
{
    if (!window)
        return;
    const bool english = normaliseLanguage(AktSprache) == QLatin1String("ENG");
    const QList<QWidget *> widgets = window->findChildren<QWidget *>();
    // Names this function gave are made again from the captions as they are now.
    for (QWidget *w : widgets) {
        const QVariant given = w->property(english ? kEnglishName : kGermanName);
        if (given.isValid())
            w->setAccessibleName(given.toString());
        else if (w->property(kMadeName).toBool())
            w->setAccessibleName(QString());
    }
    QList<QWidget *> named;
    for (QLabel *label : window->findChildren<QLabel *>())
        if (label->buddy())
            named << label->buddy();
    for (QLabel *label : window->findChildren<QLabel *>()) {
        if (label->buddy() || label->text().trimmed().isEmpty())
            continue;
        QWidget *control = firstControl(itemBeside(label));
        if (!control || named.contains(control) || !control->accessibleName().isEmpty())
            continue;
        label->setBuddy(control);
        named << control;
    }
    // A button that shows only a picture is named by its tooltip.
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>())
        if (b->text().trimmed().isEmpty() && b->accessibleName().isEmpty() && !b->toolTip().trimmed().isEmpty()) {
            b->setAccessibleName(plainCaption(b->toolTip()));
            b->setProperty(kMadeName, true);
        }
    QHash<QString, QList<QWidget *>> textBoxes;
    for (QWidget *w : widgets) {
        if (!isNamedControl(w) || qobject_cast<QComboBox *>(w->parentWidget())
            || qobject_cast<QAbstractSpinBox *>(w->parentWidget()))
            continue;
        QString name = w->accessibleName();
        if (name.isEmpty())
            for (QLabel *label : window->findChildren<QLabel *>())
                if (label->buddy() == w)
                    name = plainCaption(label->text());
        if (name.isEmpty()) {
            name = buttonCaptionBeside(w);
            if (!name.isEmpty()) {
                w->setAccessibleName(name);
                w->setProperty(kMadeName, true);
            }
        }
        if (!name.isEmpty() && isTextBox(w))
            textBoxes[name] << w;
    }
    // Text boxes of one window that a caption would name alike ("bgcolor" of the table, the row
    // and the cell) are told apart by their frames' captions.
    for (auto it = textBoxes.cbegin(); it != textBoxes.cend(); ++it) {
        if (it.value().size() < 2)
            continue;
        for (QWidget *w : it.value()) {
            const QString frame = frameCaption(w);
            if (frame.isEmpty() || w->property(english ? kEnglishName : kGermanName).isValid())
                continue;
            w->setAccessibleName(frame + QStringLiteral(": ") + it.key());
            w->setProperty(kMadeName, true);
        }
    }
}

void setControlName(QWidget *control, const QString &german, const QString &english)
{
    control->setProperty(kGermanName, german);
    control->setProperty(kEnglishName, english);
    control->setAccessibleName(inLanguage(AktSprache, german, english));
}

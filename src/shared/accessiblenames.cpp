#include "accessiblenames.h"

#include "globals.h"

#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QBoxLayout>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVariant>

namespace {

const char *const kGermanName = "galvoraNameGER";
const char *const kEnglishName = "galvoraNameENG";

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

// The control the label stands before in its layout, or nullptr.
QWidget *controlBeside(QLabel *label)
{
    QWidget *parent = label->parentWidget();
    QLayout *layout = parent ? holder(parent->layout(), label) : nullptr;
    if (!layout)
        return nullptr;
    if (auto *form = qobject_cast<QFormLayout *>(layout)) {
        int row = -1;
        QFormLayout::ItemRole role;
        form->getWidgetPosition(label, &row, &role);
        return role == QFormLayout::LabelRole ? firstControl(form->itemAt(row, QFormLayout::FieldRole)) : nullptr;
    }
    const int index = layout->indexOf(label);
    if (auto *grid = qobject_cast<QGridLayout *>(layout)) {
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(index, &row, &column, &rows, &columns);
        return firstControl(grid->itemAtPosition(row, column + columns));
    }
    if (qobject_cast<QBoxLayout *>(layout))
        for (int i = index + 1; i < layout->count(); ++i) {
            QLayoutItem *next = layout->itemAt(i);
            if (next->spacerItem())
                continue;
            return firstControl(next);
        }
    return nullptr;
}

} // namespace

void nameControls(QWidget *window)
{
    if (!window)
        return;
    const bool english = normaliseLanguage(AktSprache) == QLatin1String("ENG");
    const QList<QWidget *> widgets = window->findChildren<QWidget *>();
    QList<QWidget *> named;
    for (QLabel *label : window->findChildren<QLabel *>())
        if (label->buddy())
            named << label->buddy();
    for (QWidget *w : widgets) {
        const QVariant given = w->property(english ? kEnglishName : kGermanName);
        if (given.isValid())
            w->setAccessibleName(given.toString());
    }
    for (QLabel *label : window->findChildren<QLabel *>()) {
        if (label->buddy() || label->text().trimmed().isEmpty())
            continue;
        QWidget *control = controlBeside(label);
        if (!control || named.contains(control) || !control->accessibleName().isEmpty())
            continue;
        label->setBuddy(control);
        named << control;
    }
}

void setControlName(QWidget *control, const QString &german, const QString &english)
{
    control->setProperty(kGermanName, german);
    control->setProperty(kEnglishName, english);
    control->setAccessibleName(inLanguage(AktSprache, german, english));
}

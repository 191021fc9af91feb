#include "accessiblenames.h"

#include "globals.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAccessibleWidget>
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
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVariant>

namespace {

const char *const kGermanName = "galvoraNameGER";
const char *const kEnglishName = "galvoraNameENG";
const char *const kMadeName = "galvoraNameMade"; // a name nameControls made from captions
const char *const kOwner = "galvoraNameOwner";   // the control whose part this one is

// A combo box as a screen reader reads it: named by its own name or its label, its value the
// entry it shows. (Qt's own interface names a combo box by its value on this platform, so that
// the font box was read as "DejaVu Serif" and the size box as "3".)
class NamedComboBox : public QAccessibleWidget
{
public:
    explicit NamedComboBox(QComboBox *box) : QAccessibleWidget(box, QAccessible::ComboBox) { }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return shown();
        const QString text = QAccessibleWidget::text(t);
        return t == QAccessible::Name && text.isEmpty() ? shown() : text;
    }
    // Its list, and the line it is typed into when it takes typing.
    int childCount() const override { return box()->isEditable() ? 2 : 1; }
    QAccessibleInterface *child(int index) const override
    {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(box()->view());
        if (index == 1 && box()->isEditable())
            return QAccessible::queryAccessibleInterface(box()->lineEdit());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child)
            return -1;
        if (child->object() == box()->view())
            return 0;
        return box()->isEditable() && child->object() == box()->lineEdit() ? 1 : -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QLineEdit *line = box()->isEditable() ? box()->lineEdit() : nullptr;
        return line && QRect(line->mapToGlobal(QPoint(0, 0)), line->size()).contains(x, y) ? child(1) : nullptr;
    }
    // The line of a combo box that takes typing has the focus whenever the box has it.
    QAccessibleInterface *focusChild() const override { return box()->isEditable() ? child(1) : nullptr; }
    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    void doAction(const QString &action) override
    {
        if (action != showMenuAction() && action != pressAction())
            return;
        if (box()->view()->isVisible())
            box()->hidePopup();
        else
            box()->showPopup();
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QComboBox *box() const { return static_cast<QComboBox *>(widget()); }
    QString shown() const { return box()->isEditable() ? box()->lineEdit()->text() : box()->currentText(); }
};

// A toolbar named by its title as it is now, which the translation changes. (Qt's own interface
// keeps the title the bar had when a screen reader first asked.)
class TitledToolBar : public QAccessibleWidget
{
public:
    explicit TitledToolBar(QToolBar *bar) : QAccessibleWidget(bar, QAccessible::ToolBar) { }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return widget()->windowTitle();
        return QAccessibleWidget::text(t);
    }
};

// A window made of a plain widget (the picture import, its preview, the search window) is
// announced as a window; Qt's own interface reads it as a mere filler.
bool isPlainWindow(const QWidget *w)
{
    if (!w->isWindow())
        return false;
    const QMetaObject *type = w->metaObject();
    while (type && !QByteArray(type->className()).startsWith('Q'))
        type = type->superClass();
    return type == &QWidget::staticMetaObject;
}

QAccessibleInterface *accessibleInterface(const QString &, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    if (auto *box = qobject_cast<QComboBox *>(object))
        return new NamedComboBox(box);
    if (auto *bar = qobject_cast<QToolBar *>(object))
        return new TitledToolBar(bar);
    auto *w = static_cast<QWidget *>(object);
    return isPlainWindow(w) ? new QAccessibleWidget(w, QAccessible::Window) : nullptr;
}

// A caption that holds a word, not only a glyph standing for one ("B", "...", ">>>>").
bool holdsWord(const QString &caption)
{
    static const QRegularExpression word(QStringLiteral("\\p{L}{2}"), QRegularExpression::UseUnicodePropertiesOption);
    return word.match(caption).hasMatch();
}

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

void installAccessibleNames()
{
    static const bool installed = [] {
        QAccessible::installFactory(accessibleInterface);
        return true;
    }();
    Q_UNUSED(installed);
}

void nameControls(QWidget *window)
{
    if (!window)
        return;
    installAccessibleNames();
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
    // A button that shows only a picture or a glyph ("...") is named by its tooltip; the
    // buttons Qt adds to toolbars and tab bars by what they do (the tab bars' own names keep
    // the language of the bar's making).
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>()) {
        QString name;
        if (b->objectName() == QLatin1String("qt_toolbar_ext_button") && b->accessibleName().isEmpty())
            name = english ? QStringLiteral("More buttons") : QStringLiteral("Weitere Schaltflächen");
        else if (b->objectName() == QLatin1String("ScrollLeftButton") && qobject_cast<QTabBar *>(b->parentWidget()))
            name = english ? QStringLiteral("Scroll left") : QStringLiteral("Nach links scrollen");
        else if (b->objectName() == QLatin1String("ScrollRightButton") && qobject_cast<QTabBar *>(b->parentWidget()))
            name = english ? QStringLiteral("Scroll right") : QStringLiteral("Nach rechts scrollen");
        else if (!b->accessibleName().isEmpty())
            continue;
        else if (!holdsWord(plainCaption(b->text())) && !b->toolTip().trimmed().isEmpty())
            name = plainCaption(b->toolTip());
        if (!name.isEmpty()) {
            b->setAccessibleName(name);
            b->setProperty(kMadeName, true);
        }
    }
    QHash<QString, QList<QWidget *>> alike;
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
            alike[QStringLiteral("box ") + name] << w;
    }
    for (QPushButton *b : window->findChildren<QPushButton *>()) {
        const QString name = b->accessibleName().isEmpty() ? plainCaption(b->text()) : b->accessibleName();
        if (!name.isEmpty())
            alike[QStringLiteral("button ") + name] << b;
    }
    // Text boxes of one window that a caption would name alike ("bgcolor" of the table, the row
    // and the cell), and alike buttons ("übernehmen" of each), are told apart by their frames'
    // captions.
    for (auto it = alike.cbegin(); it != alike.cend(); ++it) {
        if (it.value().size() < 2)
            continue;
        const QString name = it.key().section(u' ', 1);
        for (QWidget *w : it.value()) {
            const QString frame = frameCaption(w);
            if (frame.isEmpty() || (isTextBox(w) && w->property(english ? kEnglishName : kGermanName).isValid()))
                continue;
            w->setAccessibleName(frame + QStringLiteral(": ") + name);
            w->setProperty(kMadeName, true);
        }
    }
    // Parts of a control are named after it, as a screen reader reads it now.
    for (QWidget *w : widgets) {
        QWidget *owner = w->property(kOwner).value<QPointer<QWidget>>();
        QAccessibleInterface *heard = owner ? QAccessible::queryAccessibleInterface(owner) : nullptr;
        QString name = heard ? heard->text(QAccessible::Name).trimmed() : QString();
        while (name.endsWith(u':'))
            name.chop(1);
        const QString own = w->property(english ? kEnglishName : kGermanName).toString();
        if (!name.trimmed().isEmpty())
            w->setAccessibleName(name.trimmed() + QStringLiteral(": ") + own);
    }
}

void setControlName(QWidget *control, const QString &german, const QString &english, QWidget *owner)
{
    control->setProperty(kGermanName, german);
    control->setProperty(kEnglishName, english);
    if (owner)
        control->setProperty(kOwner, QVariant::fromValue(QPointer<QWidget>(owner)));
    control->setAccessibleName(inLanguage(AktSprache, german, english));
}

/*
 * Applies the captions, tooltips and enabled and visible flags stored in tbl_Language to a form's
 * controls. retranslate does the same but keeps each control's current enabled and visible state.
 * Setlanguage first reads the control types the form has rows for, then, for each known type, the
 * rows whose Language equals AktSprache, and hands each row to the apply function for its type.
 * Each apply function finds its control by name, in any letter case, among all the form's
 * descendants. Problems are thrown as Failure values: ControlMissing is reported and its row
 * skipped, while any other Failure is reported once and ends the pass. nameControls runs after the
 * pass, also when a Failure ended it.
 */
#include "setlanguage.h"

#include "accessiblenames.h"
#include "globals.h"
#include "messages.h"
#include "prompter.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QWidget>

namespace {

// Numbers of the failures, as the classic runtime numbered them.
enum FailureNo {
    NoDatabase = 3420,
    QueryFailed = 3075,
    ControlMissing = 730,
    ArrayElementMissing = 340,
    IndexOutOfRange = 9,
    PropertyMissing = 438,
    InvalidUse = 94,
};

struct Failure
{
    int number;
    QString description;
};

void showFailure(const Failure &f)
{
    hideSplashIfVisible();
    plainMessageBox(QStringLiteral("Fehler beim Laden der Spracheinstellungen.\nSetlanguage:  ")
                    + QString::number(f.number) + u' ' + f.description
                    + QStringLiteral("\n\nBitte besorgen Sie sich eine aktuelle language.db !"));
}

// Collects every descendant object whose name matches in any letter case, in findChildren's order.
// This covers actions, menus and layouts as well as widgets.
QList<QObject *> controlsNamed(QWidget *frm, const QString &name)
{
    QList<QObject *> out;
    const auto all = frm->findChildren<QObject *>();
    for (QObject *o : all)
        if (o->objectName().compare(name, Qt::CaseInsensitive) == 0)
            out << o;
    return out;
}

// Several objects may share a name when they form a control array, told apart by an "index"
// property. The object without that property is preferred, else the first one found. No match at
// all throws ControlMissing.
QObject *singleControl(QWidget *frm, const QString &name)
{
    const auto found = controlsNamed(frm, name);
    if (found.isEmpty())
        throw Failure{ControlMissing, QStringLiteral("Steuerelement '%1' nicht gefunden").arg(name)};
    for (QObject *o : found)
        if (!o->property("index").isValid())
            return o;
    return found.first();
}

// Returns the element of the array whose "index" property equals index. When the name exists but
// no element has that index, it throws ArrayElementMissing instead of ControlMissing.
QObject *arrayElement(QWidget *frm, const QString &name, int index)
{
    const auto found = controlsNamed(frm, name);
    if (found.isEmpty())
        throw Failure{ControlMissing, QStringLiteral("Steuerelement '%1' nicht gefunden").arg(name)};
    for (QObject *o : found) {
        const QVariant v = o->property("index");
        if (v.isValid() && v.toInt() == index)
            return o;
    }
    throw Failure{ArrayElementMissing, QStringLiteral("Steuerelementfeld-Element '%1' existiert nicht").arg(index)};
}

// Reads an optional sign and the digits after it, and ignores the rest. " 12px" gives 12 and "-3a"
// gives -3; "abc", "-" and a number too large for int give 0.
int leadingNumber(const QString &text)
{
    QString t = text.trimmed();
    qsizetype i = 0;
    if (i < t.size() && (t.at(i) == u'-' || t.at(i) == u'+'))
        ++i;
    while (i < t.size() && t.at(i).isDigit())
        ++i;
    return t.left(i).toInt();
}

// Reads a database flag. True/Yes and False/No count in any letter case; otherwise the value must
// be an integer, where any non-zero value such as -1 is true. Null and any other text throw
// InvalidUse.
bool truthValue(const QVariant &v)
{
    if (v.isNull())
        throw Failure{InvalidUse, QStringLiteral("Unzulässige Verwendung von Null")};
    const QString t = v.toString().trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0
        || t.compare(QLatin1String("Yes"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0
        || t.compare(QLatin1String("No"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const int n = t.toInt(&ok);
    if (!ok)
        throw Failure{InvalidUse, QStringLiteral("Typen unverträglich")};
    return n != 0;
}

void setCaption(QObject *o, const QString &text)
{
    // The first matching kind wins. An object that is none of these kinds and is no window throws
    // PropertyMissing.
    if (auto *l = qobject_cast<QLabel *>(o))
        l->setText(text);
    else if (auto *b = qobject_cast<QAbstractButton *>(o))
        b->setText(text);
    else if (auto *g = qobject_cast<QGroupBox *>(o))
        g->setTitle(text);
    else if (auto *a = qobject_cast<QAction *>(o))
        a->setText(text);
    else if (auto *m = qobject_cast<QMenu *>(o))
        m->setTitle(text);
    else if (auto *w = qobject_cast<QWidget *>(o); w && w->isWindow())
        w->setWindowTitle(text);
    else
        throw Failure{PropertyMissing, QStringLiteral("Objekt unterstützt diese Eigenschaft oder Methode nicht")};
}

bool setTextBoxText(QObject *o, const QString &text)
{
    // Returns false for anything that is no text entry, and the caller throws.
    if (auto *e = qobject_cast<QLineEdit *>(o))
        e->setText(text);
    else if (auto *t = qobject_cast<QTextEdit *>(o))
        t->setPlainText(text);
    else if (auto *p = qobject_cast<QPlainTextEdit *>(o))
        p->setPlainText(text);
    else
        return false;
    return true;
}

void setToolTip(QObject *o, const QString &text)
{
    if (auto *w = qobject_cast<QWidget *>(o))
        w->setToolTip(text);
    else if (auto *a = qobject_cast<QAction *>(o))
        a->setToolTip(text);
    else
        throw Failure{PropertyMissing, QStringLiteral("Objekt unterstützt diese Eigenschaft oder Methode nicht")};
}

void setStates(QObject *o, const QVariant &enabled, const QVariant &visible)
{
    // Both flags are read before anything changes, so a bad value throws and leaves the control
    // untouched.
    const bool e = truthValue(enabled);
    const bool v = truthValue(visible);
    // A menu is switched through its menuAction, the entry that shows it in its menu bar or parent
    // menu.
    if (auto *m = qobject_cast<QMenu *>(o)) {
        m->menuAction()->setEnabled(e);
        m->menuAction()->setVisible(v);
    } else if (auto *w = qobject_cast<QWidget *>(o)) {
        w->setEnabled(e);
        w->setVisible(v);
    } else if (auto *a = qobject_cast<QAction *>(o)) {
        a->setEnabled(e);
        a->setVisible(v);
    } else {
        throw Failure{PropertyMissing, QStringLiteral("Objekt unterstützt diese Eigenschaft oder Methode nicht")};
    }
}

QString field(const QSqlQuery &q, const char *name)
{
    // A null value gives an empty string; any other value is returned as trimmed text.
    const QVariant v = q.record().value(QLatin1String(name));
    return v.isNull() ? QString() : v.toString().trimmed();
}

// Kept raw, so truthValue can tell a null from text.
QVariant rawField(const QSqlQuery &q, const char *name) { return q.record().value(QLatin1String(name)); }

QAction *toolbarButton(QWidget *frm, const QString &name, const QString &index)
{
    auto *bar = qobject_cast<QToolBar *>(singleControl(frm, name));
    if (!bar)
        throw Failure{PropertyMissing, QStringLiteral("Objekt unterstützt diese Eigenschaft oder Methode nicht")};
    if (index.trimmed().isEmpty())
        throw Failure{IndexOutOfRange, QStringLiteral("Index außerhalb des gültigen Bereichs")};
    const int n = leadingNumber(index);
    const auto actions = bar->actions();
    // The index counts from 1: "2" is the bar's second action as actions() lists them. 0, or a
    // number above the action count, throws IndexOutOfRange.
    if (n < 1 || n > actions.size())
        throw Failure{IndexOutOfRange, QStringLiteral("Index außerhalb des gültigen Bereichs")};
    return actions.at(n - 1);
}

void applyControlRow(QWidget *frm, const QSqlQuery &q, const QString &type)
{
    const QString name = field(q, "controlname");
    const QString index = field(q, "Index");
    // An empty Index names a single control; otherwise the row names the element of a control
    // array with that number.
    QObject *o = index.isEmpty() ? singleControl(frm, name) : arrayElement(frm, name, leadingNumber(index));
    const QString caption = field(q, "CaptionText");
    if (type == QLatin1String("TextBox")) {
        // Only the HTML entry box takes its text from the database; other text boxes keep theirs.
        if (o->objectName().compare(QLatin1String("HTMLText"), Qt::CaseInsensitive) == 0
            && !setTextBoxText(o, caption))
            throw Failure{PropertyMissing, QStringLiteral("Objekt unterstützt diese Eigenschaft oder Methode nicht")};
    } else {
        setCaption(o, caption);
    }
    // Menus get no tooltip from their row.
    if (type != QLatin1String("Menu"))
        setToolTip(o, field(q, "ToolTipText"));
    setStates(o, rawField(q, "controlenabled"), rawField(q, "controlvisible"));
}

void applyToolbarRow(QWidget *frm, const QSqlQuery &q)
{
    const QString name = field(q, "controlname").toUpper();
    // Rows for any other toolbar name are ignored, without a failure.
    if (name != QLatin1String("TOOLBAR1") && name != QLatin1String("TOOLBAR2") && name != QLatin1String("TOOLBAR3"))
        return;
    QAction *button = toolbarButton(frm, name, field(q, "Index"));
    // The first toolbar keeps its button texts; for it only the tooltip and states are set.
    if (name != QLatin1String("TOOLBAR1"))
        button->setText(field(q, "CaptionText"));
    button->setToolTip(field(q, "ToolTipText"));
    setStates(button, rawField(q, "controlenabled"), rawField(q, "controlvisible"));
}

void applyFormRow(QWidget *frm, const QSqlQuery &q)
{
    const QString index = field(q, "Index");
    // Form rows apply only the enabled flag, never visibility. It is read before anything changes.
    const bool enabled = truthValue(field(q, "controlenabled"));
    // An empty Index stands for the form itself, which gets its window title and enabled state.
    if (index.isEmpty()) {
        frm->setWindowTitle(field(q, "CaptionText"));
        frm->setEnabled(enabled);
        return;
    }
    QObject *o = nullptr;
    bool isNumber = false;
    // A numeric Index counts from 0 among all descendants in findChildren's order; any other text
    // is taken as a control name.
    const int n = index.toInt(&isNumber);
    if (isNumber) {
        const auto all = frm->findChildren<QObject *>();
        if (n < 0 || n >= all.size())
            throw Failure{IndexOutOfRange, QStringLiteral("Index außerhalb des gültigen Bereichs")};
        o = all.at(n);
    } else {
        o = singleControl(frm, index);
    }
    setCaption(o, field(q, "CaptionText"));
    if (auto *w = qobject_cast<QWidget *>(o))
        w->setEnabled(enabled);
    else if (auto *a = qobject_cast<QAction *>(o))
        a->setEnabled(enabled);
}

void applyFrameRow(QWidget *frm, const QSqlQuery &q)
{
    // Frame and CheckBox rows set tooltip, caption and states, and never look at Index.
    QObject *o = singleControl(frm, field(q, "controlname"));
    setToolTip(o, field(q, "ToolTipText"));
    setCaption(o, field(q, "CaptionText"));
    setStates(o, rawField(q, "controlenabled"), rawField(q, "controlvisible"));
}

// Tab rows come by descending index; each tab control ends on the tab it showed before.
void applyTabRows(QWidget *frm, QSqlQuery &q)
{
    QTabWidget *remembered = nullptr;
    QString rememberedName;
    int savedTab = 0;
    auto restore = [&] {
        if (remembered)
            remembered->setCurrentIndex(savedTab);
    };
    try {
        while (q.next()) {
            const QString name = field(q, "controlname");
            QObject *found = nullptr;
            try {
                found = singleControl(frm, name);
            } catch (const Failure &f) {
                showFailure(f); // a missing control: go on with the next row
                continue;
            }
            auto *tabs = qobject_cast<QTabWidget *>(found);
            if (!tabs)
                throw Failure{PropertyMissing, QStringLiteral("Objekt unterstützt diese Eigenschaft oder Methode nicht")};
            // When a new tab control comes up, the previous one gets its saved tab back, and the
            // new one's current tab is saved before its rows change it.
            if (!remembered || name != rememberedName) {
                restore();
                remembered = tabs;
                rememberedName = name;
                savedTab = tabs->currentIndex();
            }
            const QString index = field(q, "Index");
            if (index.isEmpty())
                throw Failure{IndexOutOfRange, QStringLiteral("Index außerhalb des gültigen Bereichs")};
            const int n = leadingNumber(index);
            if (n < 0 || n >= tabs->count())
                throw Failure{IndexOutOfRange, QStringLiteral("Index außerhalb des gültigen Bereichs")};
            // Each tab is selected before its text is set. The tooltip and states apply to the
            // whole tab control, so the values of its last row are the ones that stay. For
            // example, rows with Index 2, 1, 0 for a control that showed tab 1 select and label
            // each tab in turn, and restore then shows tab 1 again.
            tabs->setCurrentIndex(n);
            tabs->setTabText(n, field(q, "CaptionText"));
            tabs->setToolTip(field(q, "ToolTipText"));
            setStates(tabs, rawField(q, "controlenabled"), rawField(q, "controlvisible"));
        }
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

} // namespace

void Setlanguage(QWidget *frm)
{
    if (!frm)
        return;
    try {
        QSqlDatabase db = dbLanguage();
        // Without a valid connection, NoDatabase is reported and nothing is applied.
        if (!db.isValid())
            throw Failure{NoDatabase, QStringLiteral("Die Sprachdatenbank ist nicht geöffnet")};
        const QString formName = frm->objectName().trimmed();
        QSqlQuery types(db);
        // Types are read for every language at once; unknown or blank types are skipped below.
        types.prepare(QStringLiteral("SELECT DISTINCT ControlType FROM tbl_Language WHERE FormName = ? COLLATE NOCASE"));
        types.addBindValue(formName);
        if (!types.exec())
            throw Failure{QueryFailed, types.lastError().text()};
        QStringList typeValues;
        // A null type becomes an empty string, which matches no known type.
        while (types.next())
            typeValues << (types.value(0).isNull() ? QString() : types.value(0).toString());
        types.finish();

        static const QStringList known = {
            QStringLiteral("TextBox"), QStringLiteral("Label"),    QStringLiteral("Button"),
            QStringLiteral("OptionButton"), QStringLiteral("Menu"), QStringLiteral("Toolbar"),
            QStringLiteral("Form"),    QStringLiteral("Frame"),    QStringLiteral("CheckBox"),
            QStringLiteral("Tab")};
        for (const QString &raw : typeValues) {
            const QString type = raw.trimmed();
            if (!known.contains(type))
                continue;
            QSqlQuery rows(db);
            // trim(ControlType) matches the trimmed type bound below, so a type stored with blanks
            // still finds its rows.
            rows.prepare(QStringLiteral("SELECT * FROM tbl_Language WHERE FormName = ? COLLATE NOCASE "
                                        "AND trim(ControlType) = ? AND Language = ? COLLATE NOCASE")
                         + (type == QLatin1String("Tab") ? QStringLiteral(" ORDER BY CAST(\"Index\" AS INTEGER) DESC")
                                                         : QString()));
            rows.addBindValue(formName);
            rows.addBindValue(type);
            rows.addBindValue(AktSprache);
            if (!rows.exec())
                throw Failure{QueryFailed, rows.lastError().text()};
            if (type == QLatin1String("Tab")) {
                applyTabRows(frm, rows);
                continue;
            }
            while (rows.next()) {
                try {
                    if (type == QLatin1String("Toolbar"))
                        applyToolbarRow(frm, rows);
                    else if (type == QLatin1String("Form"))
                        applyFormRow(frm, rows);
                    else if (type == QLatin1String("Frame") || type == QLatin1String("CheckBox"))
                        applyFrameRow(frm, rows);
                    else
                        applyControlRow(frm, rows, type);
                } catch (const Failure &f) {
                    // Only ControlMissing is reported and skipped. Any other Failure leaves both
                    // loops and is reported once by the outer catch, and the remaining rows and
                    // types are not applied.
                    if (f.number != ControlMissing)
                        throw;
                    showFailure(f); // a missing control: go on with the next row
                }
            }
        }
    } catch (const Failure &f) {
        showFailure(f);
    }
    // The controls' names follow the captions just set.
    nameControls(frm);
}

void retranslate(QWidget *frm)
{
    struct WidgetState
    {
        QPointer<QWidget> widget;
        bool disabled;
        bool hidden;
    };
    struct ActionState
    {
        QPointer<QAction> action;
        bool enabled;
        bool visible;
    };
    QList<WidgetState> widgets;
    // The form itself is saved along with its descendants.
    QList<QWidget *> all = frm->findChildren<QWidget *>();
    all.prepend(frm);
    for (QWidget *w : std::as_const(all))
        widgets.append({w, w->testAttribute(Qt::WA_ForceDisabled), w->isHidden()});
    QList<ActionState> actions;
    for (QAction *a : frm->findChildren<QAction *>())
        actions.append({a, a->isEnabled(), a->isVisible()});
    // Setlanguage may change enabled and visible flags from the database; the loops below undo
    // those changes, so only the texts change.
    Setlanguage(frm);
    for (const WidgetState &s : std::as_const(widgets)) {
        // A widget deleted during the pass leaves its QPointer null and is skipped.
        if (!s.widget)
            continue;
        // A state is set only where it differs. setEnabled(true) clears the widget's own disable
        // and leaves any disable imposed by a disabled parent.
        if (s.widget->testAttribute(Qt::WA_ForceDisabled) != s.disabled)
            s.widget->setEnabled(!s.disabled);
        if (s.widget->isHidden() != s.hidden)
            s.widget->setHidden(s.hidden);
    }
    for (const ActionState &s : std::as_const(actions)) {
        if (!s.action)
            continue;
        // Actions are set back in every case, whether or not their state changed.
        s.action->setEnabled(s.enabled);
        s.action->setVisible(s.visible);
    }
}

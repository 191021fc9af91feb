/*
 * Moves the attributes of a table cell, row or table between an HtmlElement and named dialog
 * fields. AttributeErmitteln binds the element, builds a fresh ColAttribute from the tag's field
 * list, and lets each clsTagAttribut read its value into its field. AttributeSetzen later writes
 * every field back inside one HtmlEditStep. ColAttribute is an ordered list whose positions count
 * from 1 and whose keys compare without letter case. findTableElements and
 * setAlternatingRowColours work directly on the element tree.
 */
#include "tagattributes.h"

#include <QRegularExpression>

namespace {

// The element's start tag from its markup ("<td bgcolor=red>").
QString startTag(const QString &outerHtml)
{
    // Everything up to and including the first ">". Markup without one is returned whole.
    const qsizetype end = outerHtml.indexOf(u'>');
    return end < 0 ? outerHtml : outerHtml.left(end + 1);
}

} // namespace

void clsTagAttribut::getValueFromElement(const HtmlElement &element)
{
    Value = element.getAttribute(AttName);
    // The element lacks the attribute: Value is reset to an empty string and the field is cleared.
    if (Value.isNull()) {
        Value = QString();
        if (Feld)
            Feld->setText(QString());
        return;
    }
    // The attribute's own name in the start tag: "align" is not the end of "valign", and a
    // name inside the content (a picture's width) is not the element's.
    const QRegularExpression name(QStringLiteral("[\\s\"'/]") + QRegularExpression::escape(AttName)
                                      + QStringLiteral("(?=[\\s=/>])"),
                                  QRegularExpression::CaseInsensitiveOption);
    const QString tag = startTag(element.outerHTML());
    const auto m = name.match(tag);
    // mid(1) drops the leading character that the match had to include. Without a match, AttName
    // stays as it was given; with one, it takes the tag's spelling, so "ALIGN" in the tag turns
    // "align" into "ALIGN".
    if (m.hasMatch())
        AttName = m.captured(0).mid(1);
    if (Feld)
        Feld->setText(Value.toString());
}

clsTagAttribut *ColAttribute::Add(const QString &name, const QVariant &value, const QString &key)
{
    auto a = std::make_shared<clsTagAttribut>();
    a->AttName = name;
    a->Value = value;
    // Only a non-empty key is checked. Item never matches members without a key, so any number of
    // unkeyed members can be added.
    if (!key.isEmpty() && Item(key))
        return nullptr;
    m_members.append({key, a});
    return a.get();
}

bool ColAttribute::AddAtt(const clsTagAttribut &attribute, const QString &key)
{
    // The key falls back to AttName, so a second attribute with the same name, in any letter case,
    // is refused. The attribute is copied into the new member, so later changes to the caller's
    // object do not reach it.
    const QString k = key.isEmpty() ? attribute.AttName : key;
    if (Item(k))
        return false;
    m_members.append({k, std::make_shared<clsTagAttribut>(attribute)});
    return true;
}

clsTagAttribut *ColAttribute::Item(int position)
{
    // Item(1) reads index 0; a position of 0 or of Count()+1 gives nullptr.
    return position >= 1 && position <= m_members.size() ? m_members.at(position - 1).attribute.get() : nullptr;
}

clsTagAttribut *ColAttribute::Item(const QString &key)
{
    // A linear search. Members without a key are never matched, so Item("") gives nullptr.
    for (const Member &m : std::as_const(m_members))
        if (!m.key.isEmpty() && m.key.compare(key, Qt::CaseInsensitive) == 0)
            return m.attribute.get();
    return nullptr;
}

bool ColAttribute::Remove(int position)
{
    if (position < 1 || position > m_members.size())
        return false;
    m_members.removeAt(position - 1);
    return true;
}

bool ColAttribute::Remove(const QString &key)
{
    // Both adders refuse a key that is already taken, so the first match is the only member with
    // that key.
    for (qsizetype i = 0; i < m_members.size(); ++i)
        if (!m_members.at(i).key.isEmpty() && m_members.at(i).key.compare(key, Qt::CaseInsensitive) == 0) {
            m_members.removeAt(i);
            return true;
        }
    return false;
}

QList<TagAttributeField> tagAttributeFields(const QString &tagName)
{
    // Tag names are compared with letter case, so "TD" gets no fields. Each pair holds the
    // attribute name and the dialog field name that the resolver is asked for.
    if (tagName == QLatin1String("td"))
        return {{QStringLiteral("align"), QStringLiteral("tb_td_align")},
                {QStringLiteral("width"), QStringLiteral("tb_td_width")},
                {QStringLiteral("colspan"), QStringLiteral("tb_td_colspan")},
                {QStringLiteral("bgcolor"), QStringLiteral("tb_td_bgcolor")}};
    if (tagName == QLatin1String("table"))
        return {{QStringLiteral("width"), QStringLiteral("tb_table_width")},
                {QStringLiteral("bgcolor"), QStringLiteral("tb_table_bgcolor")},
                {QStringLiteral("border"), QStringLiteral("tb_table_border")},
                {QStringLiteral("cellPadding"), QStringLiteral("tb_table_cellpadding")},
                {QStringLiteral("cellSpacing"), QStringLiteral("tb_table_cellspacing")}};
    if (tagName == QLatin1String("tr"))
        return {{QStringLiteral("valign"), QStringLiteral("tb_tr_valign")},
                {QStringLiteral("bgcolor"), QStringLiteral("tb_tr_bgcolor")}};
    return {};
}

void clsTag::AttributeErmitteln(const HtmlElement &element, const TagFieldResolver &fields)
{
    m_element = element;
    // The old members are dropped first, so a second call keeps nothing of the previous element.
    m_attributes = ColAttribute();
    for (const TagAttributeField &f : tagAttributeFields(TagName)) {
        clsTagAttribut a;
        a.AttName = f.attName;
        // Without a resolver, or when the resolver has no field of that name, the member has no
        // field.
        a.Feld = fields ? fields(f.fieldName) : nullptr;
        a.getValueFromElement(element);
        m_attributes.AddAtt(a);
    }
}

void clsTag::AttributeSetzen()
{
    if (m_element.isNull())
        return;
    // All removals and sets run while this HtmlEditStep lives, which is until the loop ends.
    HtmlEditStep step(m_element.editor());
    for (const auto &m : m_attributes) {
        clsTagAttribut *a = m.attribute.get();
        // The attribute is removed under the spelling read from the start tag. It is set again
        // only when the member's field holds text, so a member without a field loses its
        // attribute.
        m_element.removeAttribute(a->AttName);
        if (a->Feld && !a->Feld->text().isEmpty())
            m_element.setAttribute(a->AttName, a->Feld->text());
    }
}

TableElements findTableElements(const HtmlElement &start)
{
    TableElements found;
    // The walk goes up through the parents. The first td and the first tr met are kept, and the
    // first table ends the walk. Example: from a td inside a table nested in another table's cell,
    // the inner table is taken.
    for (HtmlElement e = start; !e.isNull(); e = e.parentElement()) {
        const QString t = e.tagName();
        if (t == QLatin1String("body") || t == QLatin1String("html"))
            break;
        if (t == QLatin1String("td")) {
            if (found.cell.isNull())
                found.cell = e;
        } else if (t == QLatin1String("tr")) {
            if (found.row.isNull())
                found.row = e;
        } else if (t == QLatin1String("table")) {
            found.table = e;
            break;
        }
    }
    return found;
}

void setAlternatingRowColours(const HtmlElement &row, const QString &first, const QString &second)
{
    if (row.isNull())
        return;
    HtmlEditStep step(row.editor());
    // k stays 0 until row is met, then counts 1, 2, 3 and so on. Odd k gets first and even k gets
    // second, and siblings before row keep their colours. Example: with siblings r0 r1 r2 r3 and
    // row r1, r1 gets first, r2 second and r3 first.
    int k = 0;
    for (const HtmlElement &child : row.parentElement().children()) {
        if (child == row)
            k = 1;
        if (k > 0) {
            child.setAttribute(QStringLiteral("bgColor"), k % 2 == 1 ? first : second);
            ++k;
        }
    }
}

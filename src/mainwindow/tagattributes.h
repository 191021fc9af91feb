#pragma once

// The editable attributes of one table element (cell, row, table) between the editor's
// document and the fields of the table-properties dialog. Headless: a field is a TagField
// that the dialog supplies by name.

#include "htmleditor.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

// A dialog field an attribute is shown in.
class TagField
{
public:
    virtual ~TagField() = default;
    virtual QString text() const = 0;
    virtual void setText(const QString &text) = 0;
};

// The dialog's field of that name (tb_td_align ...), or nullptr.
using TagFieldResolver = std::function<TagField *(const QString &fieldName)>;

class clsTagAttribut
{
public:
    QString AttName;
    QVariant Value;
    TagField *Feld = nullptr;

    // Reads Value from the element's own attribute; the name takes the letter case the
    // element's start tag uses, and the field shows the value. An attribute the element
    // lacks empties the field, so nothing of another element is shown.
    void getValueFromElement(const HtmlElement &element);
};

// The tag's attributes in insertion order, with optional keys (letter case ignored).
class ColAttribute
{
public:
    // A new member named name with that value, under key when key is not empty.
    clsTagAttribut *Add(const QString &name, const QVariant &value, const QString &key = QString());
    // Adds a member under key, or under its AttName when key is empty. False (nothing added)
    // when a member already has that key.
    bool AddAtt(const clsTagAttribut &attribute, const QString &key = QString());
    // Positions count from 1; nullptr when there is no such member.
    clsTagAttribut *Item(int position);
    clsTagAttribut *Item(const QString &key);
    int Count() const { return int(m_members.size()); }
    bool Remove(int position);
    bool Remove(const QString &key);

    auto begin() { return m_members.begin(); }
    auto end() { return m_members.end(); }

private:
    struct Member
    {
        QString key;
        std::shared_ptr<clsTagAttribut> attribute;
    };
    QList<Member> m_members;
};

class clsTag
{
public:
    QString TagName; // "td", "tr" or "table"

    // Binds the tag to element and reads its attributes (the ones the dialog shows for
    // TagName) into new members and their fields. Any other TagName reads none.
    void AttributeErmitteln(const HtmlElement &element, const TagFieldResolver &fields);
    // Writes every field back: an emptied field removes the attribute, any other sets it to
    // the field's text as typed. Nothing when the tag was never read.
    void AttributeSetzen();

    HtmlElement Element() const { return m_element; }
    ColAttribute &attributes() { return m_attributes; }

private:
    HtmlElement m_element;
    ColAttribute m_attributes;
};

// The attributes the dialog shows for a tag, with their fields, in their order.
struct TagAttributeField
{
    QString attName;
    QString fieldName;
};
QList<TagAttributeField> tagAttributeFields(const QString &tagName);

// The innermost cell, row and table around an element, the element itself included. The
// search stops at the table or at body/html; what it did not meet stays null.
struct TableElements
{
    HtmlElement cell, row, table;
};
TableElements findTableElements(const HtmlElement &start);

// Alternating row colours from row to the end of its section: row, then every second row
// after it gets first, the others second (set as typed, also when empty).
void setAlternatingRowColours(const HtmlElement &row, const QString &first, const QString &second);

#pragma once

// What a screen reader gets of one entry that is no widget of its own (a menu
// entry, a row of a list): no children, a text it cannot set, and the actions
// that whoever builds on this names. The rest (its object, place, text, role
// and state, its actions) is the entry's own.

#include <QAccessibleInterface>

class AccessibleLeaf : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString &) override {}
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }
};

#pragma once

// The keys a server takes in an [ITEMDEF] or a [CHARDEF], from the server's
// own tables (serverkeys.txt, which says where each list comes from). A key
// it does not take the server answers with "Undefined keyword" when the item
// or character is first made, that is, in the game: here it is a finding,
// with the nearest key the server does take, or, for a key of the item
// made (COLOR=), where it belongs.

#include "core/server.h"
#include "findings.h"
#include "scriptparse.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class KeyRules
{
public:
    // The rules for a server, read once.
    static const KeyRules &of(Server server);

    // Adds a finding for each key of the section the server does not take;
    // nothing for a section whose keys are not judged.
    void section(const ScriptParse::Section &s, QList<Finding> &out) const;

    // The keys of one kind of section.
    struct Keys
    {
        QSet<QString> words;     // upper-cased
        QStringList heads;       // a word, then anything but a letter, digit or _
        QStringList prefixes;    // anything after them
        bool takes(QStringView key) const;
        // Empty when none is near; *edits, when given, says how near.
        QString nearest(QStringView key, int *edits = nullptr) const;
    };

private:
    explicit KeyRules(Server server);

    Server m_server;
    Keys m_item, m_char;
    // The keys of an item or a character once made (COLOR, HITPOINTS): no key
    // of its definition, but one for below its ON=@Create.
    Keys m_itemMade, m_charMade;
};

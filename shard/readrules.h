#pragma once

// Findings on how the server reads a script's structure, apart from its
// names: a header written inside a comment's text, which the server reads as
// a section all the same, and expressions it ends before their text does.
// Used by the findings (findings.cpp); each adds to the list it is given.

#include "findings.h"
#include "scriptparse.h"

#include <QList>
#include <optional>

class ReadRules
{
public:
    // Called for every section in order, COMMENT sections included.
    void section(const ScriptParse::Section &s, QList<Finding> &out);

private:
    void expressions(const ScriptParse::Line &l, QList<Finding> &out) const;

    // The [COMMENT] whose text goes on, when the last header at the start of
    // its line opened one.
    struct Comment
    {
        int line;
        QString name;
    };
    std::optional<Comment> m_comment;
};

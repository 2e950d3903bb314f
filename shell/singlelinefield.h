#pragma once

#include <QValidator>

// Kestrith's fields are single-line: whatever way a line break, a control
// or an invisible character arrives (typing, paste, drop, setText), it
// becomes one space, so no field value can add a line to a script or hide
// in it. A field cut at its length limit ends on a whole character.
class SingleLineFieldValidator : public QValidator
{
public:
    using QValidator::QValidator;

    State validate(QString &input, int &pos) const override;
};

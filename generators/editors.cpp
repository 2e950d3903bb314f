/*
 * Collects a form's starting texts and option states by control name; the selection stays empty,
 * which matches no bow kind, so that editor generates nothing yet.
 */
#include "editors.h"

Inputs defaultInputs(const Design::Form &form)
{
    Inputs in;
    for (const Design::Control &c : form.controls) {
        switch (c.kind) {
        case Design::Kind::TextBox:
            in.fields.insert(c.name, c.text);
            break;
        case Design::Kind::Option:
        case Design::Kind::CheckedOption:
            in.options.insert(c.name, c.kind == Design::Kind::CheckedOption);
            break;
        default:
            break;
        }
    }
    return in;
}

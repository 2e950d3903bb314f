// Prints where a control sits in its window, in pixels, read from the design
// tables, so that the end-to-end test clicks where the design puts things:
//   designpoint FORM CONTROL [ENTRY]
// prints "centreX centreY left top width height" and, given a list entry, its
// row in the order the list shows its entries.

#include "generators/editors.h"
#include "core/forms.h"

#include <QTextStream>

#include <algorithm>

int main(int argc, char *argv[])
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (argc < 3) {
        err << "usage: designpoint FORM CONTROL [ENTRY]\n";
        return 2;
    }
    const QString formName = QString::fromLocal8Bit(argv[1]);
    const QString controlName = QString::fromLocal8Bit(argv[2]);

    const Design::Form *form = nullptr;
    const Family *family = nullptr;
    for (const Design::Form *f : {&Design::mainMenuForm(), &Design::scriptWindowForm(), &Design::metalWindowForm()})
        if (f->name == formName)
            form = f;
    for (const Editor *e : {&oresEditor(), &armorsEditor(), &swordsEditor(), &axesEditor(), &bowEditor()})
        if (e->form.name == formName) {
            form = &e->form;
            family = &e->family;
        }
    const Design::Control *c = form ? form->control(controlName) : nullptr;
    if (!c) {
        err << "no control " << controlName << " in " << formName << "\n";
        return 2;
    }
    using Design::pixels;
    out << pixels(c->left + c->width / 2) << ' ' << pixels(c->top + c->height / 2) << ' ' << pixels(c->left) << ' '
        << pixels(c->top) << ' ' << pixels(c->width) << ' ' << pixels(c->height);
    if (argc > 3) {
        QStringList shown = family ? family->listEntries() : QStringList();
        if (c->kind == Design::Kind::SortedList)
            std::sort(shown.begin(), shown.end());
        const qsizetype row = shown.indexOf(QString::fromLocal8Bit(argv[3]));
        if (row < 0) {
            err << "no entry " << argv[3] << " in " << formName << "." << controlName << "\n";
            return 2;
        }
        out << ' ' << row;
    }
    out << '\n';
    return 0;
}

/*
 * Answers the script box's tooltip question for a colour value. attach() registers a function that
 * finds the value under the asked position in its line, and about() turns that value into rich
 * text; without a hues file both give an empty answer. The HueSource is held by reference, so it
 * must outlive the registered function.
 */
#include "huetips.h"

#include "huesource.h"
#include "pointeranswers.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTextBlock>

namespace {

// Gives the free functions below a tr() with HueTips as its context.
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(HueTips)
};

} // namespace

namespace HueTips {

QString about(const QString &value, HueSource &hues)
{
    const HuesFile *file = hues.file();
    if (!file)
        return {};
    std::optional<int> hue = Hues::parse(value);
    const bool named = !hue && (hue = hues.colours().hue(value));
    if (!hue)
        return {}; // an expression, or a name the findings speak of
    // The result is rich text, so the value, the path and the hue's name are escaped before they
    // are joined in.
    const QString said = (named ? value.toHtmlEscaped() + u" = "_qs : QString()) + Hues::written(*hue);
    // Tested before holds(), so that 0 is explained as no hue and not as a number out of range.
    if (*hue == 0)
        return u"<p>"_qs + Texts::tr("%1: no hue, the art's own colours").arg(said) + u"</p>"_qs;
    if (!file->holds(*hue))
        return u"<p>"_qs
            + Texts::tr("%1: hue %2, and %3 holds hues 1 to %4 only")
                  .arg(said).arg(*hue).arg(file->path().toHtmlEscaped()).arg(file->count())
            + u"</p>"_qs;
    // Cells with a colour each draw exactly that colour, as no picture in a
    // tooltip's text can be trusted to.
    QString ramp = u"<table cellspacing=\"0\" cellpadding=\"0\"><tr>"_qs;
    for (quint32 c : file->ramp(*hue))
        ramp += u"<td bgcolor=\""_qs + Hues::rgbText(c) + u"\" width=\"5\" height=\"14\">&nbsp;</td>"_qs;
    ramp += u"</tr></table>"_qs;
    return ramp + u"<p>"_qs + said + u": "_qs + file->name(*hue).toHtmlEscaped() + u"</p>"_qs;
}

void attach(QPlainTextEdit *edit, HueSource &hues)
{
    PointerAnswers::of(edit).add(PointerAnswers::Rank::Names, edit, [edit, &hues](int position) {
        PointerAnswers::Answer answer;
        if (!hues.file())
            return answer;
        const QTextBlock block = edit->document()->findBlock(position);
        const QString line = block.text();
        const std::optional<Hues::Span> value = Hues::colourValue(line);
        const int column = position - block.position();
        // The end is exclusive: in a block starting at 120, a value with start 6 and end 10
        // answers for positions 126 to 129.
        if (!value || column < value->start || column >= value->end)
            return answer;
        answer.text = about(line.mid(value->start, value->end - value->start), hues);
        answer.start = block.position() + value->start;
        answer.end = block.position() + value->end;
        return answer;
    });
}

} // namespace HueTips

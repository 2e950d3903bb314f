#include "generate.h"

#include "core/appinfo.h"
#include "core/fieldtext.h"
#include "shard/findings.h"
#include "core/scriptname.h"
#include "core/scriptfile.h"
#include "core/settings.h"
#include "check.h"
#include "hook.h"
#include "generators/editors.h"

#include <QCoreApplication>
#include <QDir>

#include <algorithm>

namespace {

// What this file says to the user, under the context its translations
// are kept by.
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(Generate)
};

// The families by the words of the main menu, in its order.
struct FamilyWord
{
    QString word;
    const Editor &(*editor)();
};

const QList<FamilyWord> &families()
{
    static const QList<FamilyWord> words{
        {u"ores"_qs, oresEditor}, {u"armor"_qs, armorsEditor}, {u"swords"_qs, swordsEditor},
        {u"axes"_qs, axesEditor}, {u"bows"_qs, bowEditor},
    };
    return words;
}

const QString metal = u"metal"_qs;

const FamilyWord *familyNamed(const QString &word)
{
    for (const FamilyWord &f : families())
        if (f.word == word)
            return &f;
    return nullptr;
}

QString quotedList(const QStringList &items)
{
    QStringList quoted;
    for (const QString &item : items)
        quoted.append(u'"' + item + u'"');
    return quoted.join(u", "_qs);
}

QStringList familyWords()
{
    QStringList words;
    for (const FamilyWord &f : families())
        words.append(f.word);
    return words;
}

// The entries in the order the window's list shows them.
QStringList shownEntries(const Editor &editor)
{
    QStringList entries = editor.family.listEntries();
    if (const Design::Control *list = editor.form.control(u"List1"); list && list->kind == Design::Kind::SortedList)
        std::sort(entries.begin(), entries.end()); // as a sorted list box orders them: by code unit
    return entries;
}

QStringList fieldNames(const Editor &editor)
{
    QStringList names;
    for (const Design::Control &c : editor.form.controls)
        if (c.kind == Design::Kind::TextBox)
            names.append(c.name);
    return names;
}

// The fields --color sets: the one colour of most editors, both of the ore editor's.
bool isColourField(const QString &field)
{
    return field == u"txtColor" || field == u"txtColor_ingot";
}

struct Refusal
{
    QString reason;
};

// A value is one line of visible text: line breaks, controls (a tab
// included) and invisible characters are refused, by code point.
std::optional<Refusal> refuseUnwanted(const QString &what, const QString &value)
{
    const QList<uint> characters = value.toUcs4();
    const auto found = std::find_if(characters.cbegin(), characters.cend(),
                                    [](uint c) { return FieldText::isUnwanted(c); });
    if (found == characters.cend())
        return std::nullopt;
    const QString at = FieldText::codePoint(*found);
    if (FieldText::isLineBreak(*found))
        return Refusal{Texts::tr("%1 holds a line break (%2); a field's value is one line.").arg(what, at)};
    if (FieldText::isControl(*found))
        return Refusal{Texts::tr("%1 holds a control character (%2); a field's value is visible text.").arg(what, at)};
    return Refusal{Texts::tr("%1 holds an invisible character (%2); a field's value is visible text.").arg(what, at)};
}

// The inputs a family's window would hold after the user typed what the
// request sets: its default texts, then --name and --color, then --set.
Inputs inputsFor(const GenerateRequest &request, const FamilyWord &family)
{
    Inputs in = defaultInputs(family.editor().form);
    bool resourcesSet = false;
    if (request.name)
        in.fields[u"txtName"_qs] = *request.name;
    if (request.colour)
        for (auto it = in.fields.begin(); it != in.fields.end(); ++it)
            if (isColourField(it.key()))
                it.value() = *request.colour;
    for (const GenerateRequest::Setting &s : request.settings) {
        if ((s.family.isEmpty() || s.family == family.word) && in.fields.contains(s.field)) {
            in.fields[s.field] = s.value;
            resourcesSet |= s.field == u"txtRessources";
        }
    }
    // A metal made under its own name uses its own ingot.
    if (request.name && !resourcesSet) {
        if (auto it = in.fields.find(u"txtRessources"_qs); it != in.fields.end()) {
            const qsizetype ingot = it.value().lastIndexOf(u"i_ingot_");
            if (ingot >= 0)
                it.value() = it.value().left(ingot) + u"i_ingot_"_qs + ScriptName::of(*request.name);
        }
    }
    if (request.arrow && in.options.contains(u"Option1"_qs)) {
        in.options[u"Option1"_qs] = *request.arrow;
        in.options[u"Option2"_qs] = !*request.arrow;
    }
    return in;
}

std::optional<Refusal> checkRequest(const GenerateRequest &request)
{
    if (request.name) {
        if (auto r = refuseUnwanted(u"--name"_qs, *request.name))
            return r;
        if (!ScriptName::givesName(*request.name))
            return Refusal{
                Texts::tr("--name \"%1\" has no letter or digit, so it gives no script name.").arg(*request.name)};
    }
    if (request.colour)
        if (auto r = refuseUnwanted(u"--color"_qs, *request.colour))
            return r;
    // The families the blocks come from; none while the family is still to
    // be refused.
    QStringList written;
    if (request.family == metal)
        written = familyWords();
    else if (const FamilyWord *f = familyNamed(request.family))
        written = {f->word};
    QStringList allFields;
    for (const FamilyWord &f : families())
        for (const QString &field : fieldNames(f.editor()))
            if (!allFields.contains(field))
                allFields.append(field);
    for (const GenerateRequest::Setting &s : request.settings) {
        if (auto r = refuseUnwanted(u"--set "_qs + s.field, s.value))
            return r;
        if (s.family.isEmpty()) {
            if (!allFields.contains(s.field))
                return Refusal{Texts::tr("--set: no family has a field \"%1\"; the fields are: %2.")
                                   .arg(s.field, allFields.join(u", "_qs))};
        } else if (const FamilyWord *f = familyNamed(s.family); !f) {
            return Refusal{Texts::tr("--set: unknown family \"%1\"; choose one of: %2.")
                               .arg(s.family, familyWords().join(u", "_qs))};
        } else if (const QStringList fields = fieldNames(f->editor()); !fields.contains(s.field)) {
            return Refusal{Texts::tr("--set: %1 has no field \"%2\"; its fields are: %3.")
                               .arg(f->word, s.field, fields.join(u", "_qs))};
        } else if (!written.isEmpty() && !written.contains(f->word)) {
            return Refusal{Texts::tr("--set %1.%2: no %1 block is written; this command writes %3.")
                               .arg(f->word, s.field, written.join(u", "_qs))};
        }
    }
    return std::nullopt;
}

QString listing()
{
    QString text;
    for (const FamilyWord &f : families()) {
        const Editor &editor = f.editor();
        text += f.word + u'\n';
        const QStringList entries = shownEntries(editor);
        text += entries.isEmpty() ? Texts::tr("  no list: every press writes the whole text\n")
                                  : Texts::tr("  entries: %1\n").arg(quotedList(entries));
        text += Texts::tr("  fields:\n");
        for (const QString &field : fieldNames(editor)) {
            const Design::Control *c = editor.form.control(field);
            text += QStringLiteral("    %1 %2 default \"%3\"\n")
                        .arg(field, -16)
                        .arg(u'"' + editor.form.accessibleName(field) + u'"', -22)
                        .arg(c->text);
        }
        if (editor.form.control(u"Option1"))
            text += Texts::tr("  --arrow yes|no: \"Arrow Needed?\" (default yes)\n");
    }
    text += metal + Texts::tr("\n  every block of one metal: the ore text, the full armor set, every sword, every axe, "
                              "every bow\n");
    return text;
}

} // namespace

std::optional<QString> generateScript(const GenerateRequest &request, Server server, QString *error)
{
    const auto refuse = [error](const QString &reason) -> std::optional<QString> {
        *error = FieldText::shown(reason); // one line, whatever was typed into it
        return std::nullopt;
    };
    if (const auto r = checkRequest(request))
        return refuse(r->reason);

    // The blocks to write: one family's entry, or a whole metal.
    QList<std::pair<const FamilyWord *, QString>> blocks;
    if (request.family == metal) {
        if (!request.entry.isEmpty())
            return refuse(Texts::tr("metal takes no entry: it writes every block of the metal."));
        for (const FamilyWord &f : families()) {
            const Editor &editor = f.editor();
            if (editor.family.listEntries().isEmpty())
                blocks.append({&f, QString()});
            else if (const QString fullSet = editor.family.fullSetEntry(); !fullSet.isEmpty())
                blocks.append({&f, fullSet});
            else
                for (const QString &entry : shownEntries(editor))
                    blocks.append({&f, entry});
        }
    } else if (const FamilyWord *f = familyNamed(request.family)) {
        const QStringList entries = shownEntries(f->editor());
        if (entries.isEmpty() && !request.entry.isEmpty())
            return refuse(Texts::tr("%1 has no list; give no entry.").arg(f->word));
        if (!entries.isEmpty() && request.entry.isEmpty())
            return refuse(Texts::tr("%1 needs an entry; choose one of: %2.").arg(f->word, quotedList(entries)));
        if (!entries.isEmpty() && !entries.contains(request.entry))
            return refuse(Texts::tr("%1 has no entry \"%2\"; choose one of: %3.")
                              .arg(f->word, request.entry, quotedList(entries)));
        blocks.append({f, request.entry});
    } else {
        return refuse(request.family.isEmpty()
                          ? Texts::tr("name a family: %1.").arg((familyWords() << metal).join(u", "_qs))
                          : Texts::tr("unknown family \"%1\"; choose one of: %2.")
                                .arg(request.family, (familyWords() << metal).join(u", "_qs)));
    }

    QStringList texts;
    for (const auto &[family, entry] : std::as_const(blocks)) {
        Inputs in = inputsFor(request, *family);
        in.selected = entry;
        texts.append(family->editor().family.generate(in, server).value());
    }
    // One empty line between two blocks, as within a full armor set.
    return texts.join(u"\r\n\r\n"_qs);
}

GenerateOutcome runGenerate(const GenerateRequest &request)
{
    const QString prefix = AppInfo::executable() + u" generate: "_qs;
    if (request.list)
        return {0, listing().toLocal8Bit(), {}};

    QString error;
    const std::optional<QString> script =
        generateScript(request, request.server.value_or(rememberedServer()), &error);
    if (!script)
        return {2, {}, prefix + error + u'\n'};
    if (request.hook) {
        if (const QString why =
                hookRefusal(request.outputFile.value_or(QString()), request.scripts.value_or(QString()));
            !why.isEmpty())
            return {2, {}, prefix + FieldText::shown(why) + u'\n'};
    }

    // What the server would make of the text, before anything is written.
    const ShardChoice shard = chooseShard(request.scripts);
    if (!shard.refusal.isEmpty())
        return {2, {}, prefix + FieldText::shown(shard.refusal) + u'\n'};
    QString said;
    if (!shard.warning.isEmpty())
        said += prefix + u"warning: "_qs + FieldText::shown(shard.warning) + u'\n';
    if (shard.index) {
        const QString target = request.outputFile.value_or(QString());
        const QString shown = target.isEmpty() ? Texts::tr("<standard output>") : QDir::toNativeSeparators(target);
        bool clashes = false;
        for (const Finding &f : checkScript(*script, shard.index.get(), {target, request.name.value_or(QString())})) {
            const bool refused = f.kind == Finding::Kind::Clash && !request.allowRedefine;
            clashes |= refused;
            said += prefix + (refused ? u"error: "_qs : u"warning: "_qs) + findingLine(f, shown) + u'\n';
        }
        if (clashes)
            return {2, {}, said + prefix
                               + Texts::tr("nothing was written: the shard already defines these names, and "
                                           "the server would replace its own with them. Choose another --name, "
                                           "or give --allow-redefine to write them anyway.") + u'\n'};
    }

    if (!request.outputFile)
        return {0, script->toLocal8Bit(), said};
    const SaveOutcome saved = saveScript(*request.outputFile, *script);
    if (!saved.saved)
        return {1, {}, said + prefix + FieldText::shown(saved.message) + u'\n'};
    if (request.hook) {
        GenerateOutcome hooked = runHook({{*request.outputFile}, *request.scripts, HookRequest().weightTenths, false});
        hooked.error.prepend(said);
        return hooked;
    }
    return {0, {}, said};
}

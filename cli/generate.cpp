/*
 * Makes the text of a script from a GenerateRequest and delivers it: to standard output, to a
 * file, or to a file that is then hooked into the shard. generateScript checks the request, fills
 * a family's form as a user would, and lets the editor or makeMetal write the text, touching no
 * file that it would save to. runGenerate wraps it in the steps that can fail, ordered so that
 * refusals come before the first write: request, hook conditions, findings against the shard,
 * another metal in the target file. After that come the save and the hook step, and a failed hook
 * step removes the file again if it was new. Messages pile up in one text that goes along with
 * each later outcome.
 */
#include "generate.h"

#include "core/appinfo.h"
#include "core/fieldtext.h"
#include "shard/findings.h"
#include "shard/hookedfile.h"
#include "core/scriptname.h"
#include "core/scriptfile.h"
#include "core/settings.h"
#include "check.h"
#include "generators/metal.h"
#include "hook.h"
#include "subcommand.h"
#include "generators/editors.h"
#include "shard/shardindex.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// What this file says to the user, under the context its translations
// are kept by.
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(Generate)
};

// Stands beside the family words but is none of them: it has a branch of its own in
// generateScript, and the lists of choices add it to familyWords() at the end.
const QString metal = u"metal"_qs;

QString quotedList(const QStringList &items)
{
    QStringList quoted;
    for (const QString &item : items)
        quoted.append(u'"' + item + u'"');
    return quoted.join(u", "_qs);
}

QStringList familyWords()
{
    // Returns a list of its own, so a caller may append to it with << without changing what the
    // next caller gets.
    return metalFamilies();
}

QStringList fieldNames(const Editor &editor)
{
    // Text boxes alone can be named in --set. The options Option1 and Option2 are left out here
    // and are reached through --arrow.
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
    // Whole code points rather than UTF-16 units, so that a character outside the basic plane is
    // judged as one and not as two halves. An empty value holds nothing to find and passes.
    const QList<uint> characters = value.toUcs4();
    const auto found = std::find_if(characters.cbegin(), characters.cend(),
                                    [](uint c) { return FieldText::isUnwanted(c); });
    if (found == characters.cend())
        return std::nullopt;
    const QString at = FieldText::codePoint(*found);
    // Tested before the controls because a line feed is a control character as well, and the more
    // exact message should win. What is neither of the two is reported as invisible.
    if (FieldText::isLineBreak(*found))
        return Refusal{Texts::tr("%1 holds a line break (%2); a field's value is one line.").arg(what, at)};
    if (FieldText::isControl(*found))
        return Refusal{Texts::tr("%1 holds a control character (%2); a field's value is visible text.").arg(what, at)};
    return Refusal{Texts::tr("%1 holds an invisible character (%2); a field's value is visible text.").arg(what, at)};
}

// The inputs a family's window would hold after the user typed what the
// request sets: its default texts, then --name and the colours, then --set.
// A metal made under its own name uses its own ingot.
Inputs inputsFor(const GenerateRequest &request, const QString &word, const Editor &editor)
{
    // Each step below overwrites what the one before it put in, so the order is the precedence:
    // defaults, --color, the ores' two colours, --set.
    Inputs in = defaultInputs(editor.form);
    bool resourcesSet = false;
    if (request.name)
        in.fields[u"txtName"_qs] = *request.name;
    if (request.colour)
        for (auto it = in.fields.begin(); it != in.fields.end(); ++it)
            if (isColourField(it.key()))
                it.value() = *request.colour;
    // Only a form with an ingot colour takes the two separate ones. With --color A and
    // --ingot-color B the ore keeps A from the loop above and the ingot becomes B.
    if (in.fields.contains(u"txtColor_ingot"_qs)) {
        if (request.oreColour)
            in.fields[u"txtColor"_qs] = *request.oreColour;
        if (request.ingotColour)
            in.fields[u"txtColor_ingot"_qs] = *request.ingotColour;
    }
    for (const GenerateRequest::Setting &s : request.settings) {
        // The test for the field keeps operator[] from adding one to a form that has none, since a
        // setting without a family is offered to every form. Nothing is reported here;
        // checkRequest has already refused a field that no family has.
        if ((s.family.isEmpty() || s.family == word) && in.fields.contains(s.field)) {
            in.fields[s.field] = s.value;
            resourcesSet |= s.field == u"txtRessources";
        }
    }
    // Left alone when --set gave the resources, even if it gave the default text again: what the
    // user wrote goes before the name's own ingot.
    if (request.name && !resourcesSet) {
        if (auto it = in.fields.find(u"txtRessources"_qs); it != in.fields.end()) {
            const qsizetype ingot = it.value().lastIndexOf(u"i_ingot_");
            // Keeps what stands before the last "i_ingot_" and replaces all from there to the end,
            // so the ingot must be the last thing in the text. "5 i_ingot_x" with the name
            // Starfire keeps "5 " and ends in "i_ingot_" and the script name of Starfire.
            if (ingot >= 0)
                it.value() = it.value().left(ingot) + u"i_ingot_"_qs + ScriptName::of(*request.name);
        }
    }
    // The two options are kept opposite, as one choice of two. A form without Option1 is not
    // changed by --arrow.
    if (request.arrow && in.options.contains(u"Option1"_qs)) {
        in.options[u"Option1"_qs] = *request.arrow;
        in.options[u"Option2"_qs] = !*request.arrow;
    }
    return in;
}

// A metal's request as the metal window would hold it: the name and colours
// its own, every other field the family windows'.
MetalRequest metalRequest(const GenerateRequest &request, Server server)
{
    MetalRequest m;
    if (request.name)
        m.name = *request.name;
    if (request.colour)
        m.colour = *request.colour;
    // An absent colour becomes an empty text, since MetalRequest is given plain texts here and not
    // optionals.
    m.oreColour = request.oreColour.value_or(QString());
    m.ingotColour = request.ingotColour.value_or(QString());
    m.like = request.like;
    m.server = server;
    for (const QString &word : metalFamilies()) {
        // A copy for each family with name and colours taken out, so that inputsFor leaves those
        // fields at their defaults, and the resources too unless --set changes them. What remains
        // in the copy, --set and --arrow, still reaches each window.
        GenerateRequest windows = request;
        windows.name.reset();
        windows.colour.reset();
        windows.oreColour.reset();
        windows.ingotColour.reset();
        // The editor is used without a test, so each word metalFamilies() returns has to have one.
        m.windows.insert(word, inputsFor(windows, word, *familyEditor(word)));
    }
    return m;
}

// Finds the first reason to refuse the request, or none. It needs no shard and writes nothing.
// inputsFor relies on it, because a setting that fits nowhere would there be passed over in
// silence.
std::optional<Refusal> checkRequest(const GenerateRequest &request)
{
    if (request.name) {
        // Comes before the other tests of the name, so that a break or an invisible character is
        // named as such.
        if (auto r = refuseUnwanted(u"--name"_qs, *request.name))
            return r;
        if (!ScriptName::givesName(*request.name))
            return Refusal{Texts::tr("--name \"%1\" has no Latin letter or digit (a script name is ASCII), so it gives "
                                     "no script name: type a Latin name, such as \"Starfire\".").arg(*request.name)};
        // readPart gives the part of the text the server would read; any difference from what was
        // typed means that some of the name would be lost.
        if (ScriptName::readPart(*request.name) != *request.name)
            return Refusal{Texts::tr("--name \"%1\" holds //, which starts a comment: the server would read the name "
                                     "as \"%2\". Type it without //.")
                               .arg(*request.name, ScriptName::readPart(*request.name))};
    }
    for (const auto &[option, value] : {std::pair{u"--color"_qs, request.colour}, std::pair{u"--ore-color"_qs, request.oreColour},
                                        std::pair{u"--ingot-color"_qs, request.ingotColour}})
        if (value)
            if (auto r = refuseUnwanted(option, *value))
                return r;
    // like is a plain text, so an option that was not given arrives here empty and passes.
    if (auto r = refuseUnwanted(u"--like"_qs, request.like))
        return r;
    if (!request.like.isEmpty() && request.family != metal)
        return Refusal{Texts::tr("--like makes a whole metal: give it with \"metal\" (%1 metal --like %2).")
                           .arg(AppInfo::executable(), request.like)};
    // Other families have no ingot colour, and inputsFor would leave both options unused for them.
    if ((request.oreColour || request.ingotColour) && request.family != metal && request.family != u"ores")
        return Refusal{Texts::tr("--ore-color and --ingot-color are the ores' colours: give them with \"ores\" or "
                          "\"metal\".")};
    // The families the blocks come from; none while the family is still to
    // be refused.
    QStringList written;
    if (request.family == metal)
        written = familyWords();
    else if (familyEditor(request.family))
        written = {request.family};
    // Each field once, in the order the families first show it, because several families can share
    // a name such as txtName and the refusal prints this list.
    QStringList allFields;
    for (const QString &word : familyWords())
        for (const QString &field : fieldNames(*familyEditor(word)))
            if (!allFields.contains(field))
                allFields.append(field);
    for (const GenerateRequest::Setting &s : request.settings) {
        // The message names the setting by its field, so that one of several --set options can be
        // told from the others.
        if (auto r = refuseUnwanted(u"--set "_qs + s.field, s.value))
            return r;
        if (s.family.isEmpty()) {
            if (!allFields.contains(s.field))
                return Refusal{Texts::tr("--set: no family has a field \"%1\"; the fields are: %2.")
                                   .arg(s.field, allFields.join(u", "_qs))};
        } else if (const Editor *f = familyEditor(s.family); !f) {
            // The pointer from this condition stays in scope for the branches after it, which is
            // why the test for an unknown family has to come before the one that reads its fields.
            return Refusal{Texts::tr("--set: unknown family \"%1\"; choose one of: %2.")
                               .arg(s.family, familyWords().join(u", "_qs))};
        } else if (const QStringList fields = fieldNames(*f); !fields.contains(s.field)) {
            return Refusal{Texts::tr("--set: %1 has no field \"%2\"; its fields are: %3.")
                               .arg(s.family, s.field, fields.join(u", "_qs))};
        } else if (!written.isEmpty() && !written.contains(s.family)) {
            // The family and its field exist but the command does not write that family, as with
            // "generate swords" and a setting for "axes". While written is empty this is skipped,
            // so that the unknown family itself gets reported by generateScript.
            return Refusal{Texts::tr("--set %1.%2: no %1 block is written; this command writes %3.")
                               .arg(s.family, s.field, written.join(u", "_qs))};
        }
        // A metal has one name and one set of colours, as in the metal window.
        if (request.family == metal && (s.field == u"txtName" || isColourField(s.field)))
            return Refusal{Texts::tr("--set %1: a metal's name and colours are its own; give --name, --color, "
                              "--ore-color or --ingot-color.").arg(s.field)};
    }
    return std::nullopt;
}

// Why -o may not replace the file there: it holds another metal hooked into
// the shard. Empty when it may.
QString hookedMetalRefusal(const QString &file, const QString &script)
{
    // Nothing there, or something that is no regular file, holds no metal that could be lost.
    if (!QFileInfo(file).isFile())
        return {};
    const OpenedScript there = openScript(file);
    // A file that cannot be read as a script gives no reason to refuse here; the attempt to save
    // decides what happens to it.
    if (!there.text)
        return {};
    // Compares the old text with the new script, so writing the same metal again into its own file
    // does not count as another one.
    const std::optional<HookedMetal> hooked = otherHookedMetal(*there.text, script);
    if (!hooked)
        return {};
    return Texts::tr("%1 holds another metal, hooked into the shard (its ingot is \"%2\"): this script would "
                     "take away its %3, and what links to them in the shard's files would point at nothing. "
                     "Nothing was written: choose another -o file, or give --force to replace it anyway.")
        .arg(QDir::toNativeSeparators(file), hooked->name, hooked->sections.join(u", "_qs));
}

QString listing()
{
    QString text;
    for (const QString &word : familyWords()) {
        const Editor &editor = *familyEditor(word);
        text += word + u'\n';
        const QStringList entries = shownEntries(editor);
        text += entries.isEmpty() ? Texts::tr("  no list: every press writes the whole text\n")
                                  : Texts::tr("  entries: %1\n").arg(quotedList(entries));
        text += Texts::tr("  fields:\n");
        for (const QString &field : fieldNames(editor)) {
            // The names come from this same form's controls, so the lookup finds one and the
            // pointer is used without a test.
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
                       "every bow\n"
                       "  --like MATERIAL: the ore text mined and smelted as that material's, and every item "
                       "the shard's blacksmiths make of it, copied (needs --scripts)\n");
    return text;
}

} // namespace

// The text for a request, or nothing with the reason in *error. error must point to a string,
// because refuse writes to it without a test; note and shard may be null. On success *error is not
// touched.
std::optional<QString> generateScript(const GenerateRequest &request, Server server, QString *error,
                                      const ShardIndex *shard, QString *note)
{
    const auto refuse = [error](const QString &reason) -> std::optional<QString> {
        *error = FieldText::shown(reason); // one line, whatever was typed into it
        return std::nullopt;
    };
    if (const auto r = checkRequest(request))
        return refuse(r->reason);

    if (request.family == metal) {
        // Refused rather than ignored, since a user who names an entry expects one item and would
        // get every block.
        if (!request.entry.isEmpty())
            return refuse(Texts::tr("metal takes no entry: it writes every block of the metal."));
        const MetalOutcome made = makeMetal(metalRequest(request, server), shard);
        if (!made.text)
            return refuse(made.error);
        // Set on success only, and only for a metal, so the caller's text stays as it was in all
        // other cases.
        if (note)
            *note = made.leftOutLine;
        return made.text;
    }
    const Editor *editor = familyEditor(request.family);
    // Also catches the empty family that parseCommandLine leaves when no word follows the command;
    // the message then asks for a family instead of quoting an empty one.
    if (!editor)
        return refuse(request.family.isEmpty()
                          ? Texts::tr("name a family: %1.").arg((familyWords() << metal).join(u", "_qs))
                          : Texts::tr("unknown family \"%1\"; choose one of: %2.")
                                .arg(request.family, (familyWords() << metal).join(u", "_qs)));
    // An editor without a list writes one whole text, so an entry is either required or forbidden,
    // never optional. The comparison is exact, upper and lower case included.
    const QStringList entries = shownEntries(*editor);
    if (entries.isEmpty() && !request.entry.isEmpty())
        return refuse(Texts::tr("%1 has no list; give no entry.").arg(request.family));
    if (!entries.isEmpty() && request.entry.isEmpty())
        return refuse(Texts::tr("%1 needs an entry; choose one of: %2.").arg(request.family, quotedList(entries)));
    if (!entries.isEmpty() && !entries.contains(request.entry))
        return refuse(Texts::tr("%1 has no entry \"%2\"; choose one of: %3.")
                          .arg(request.family, request.entry, quotedList(entries)));
    Inputs in = inputsFor(request, request.family, *editor);
    in.selected = request.entry;
    // The result is taken with value() and no test, so the checks above must have left only a
    // selection the editor can write.
    return editor->family.generate(in, server).value();
}

CommandOutcome runGenerate(const GenerateRequest &request)
{
    // One line of what the command says.
    const auto says = [](const QString &text) { return commandSays(u"generate", text); };
    // Goes before everything else: with --list the other options are not even checked, and no
    // shard is read.
    if (request.list)
        return {0, listing().toLocal8Bit(), {}};

    // A metal made like a material is read from the shard, so the shard
    // comes first; else a bad request is refused before the shard is read.
    const bool like = !request.like.isEmpty();
    // Empty means "not chosen yet". The check further down fills it only then, so the shard is
    // chosen once in a run, whichever of the two places needs it first.
    std::optional<ShardChoice> shard;
    if (like)
        shard = chooseShard(request.scripts);
    if (shard && !shard->refusal.isEmpty())
        return {2, {}, says(shard->refusal)};

    QString error, note;
    // The shard is handed over only for --like, the one case in which it is already there;
    // otherwise the pointer is null.
    const std::optional<QString> script = generateScript(request, request.server.value_or(rememberedServer()), &error,
                                                         shard ? shard->index.get() : nullptr, &note);
    if (!script)
        return {2, {}, says(error)};
    // Asked while nothing is written yet. The hook step at the end takes both the output file and
    // the scripts folder out of their optionals without a test, so a missing one, passed here as
    // an empty text, has to be turned away at this point.
    if (request.hook) {
        if (const QString why = hookRefusal(request.outputFile.value_or(QString()), request.scripts.value_or(QString()));
            !why.isEmpty())
            return {2, {}, says(why)};
    }

    // What the server would make of the text, before anything is written.
    if (!shard)
        shard = chooseShard(request.scripts);
    if (!shard->refusal.isEmpty())
        return {2, {}, says(shard->refusal)};
    // Gathers the messages in the order they arise; each return from here on carries it, so a
    // warning is not lost when a later step fails.
    QString said;
    if (!shard->warning.isEmpty())
        said += says(u"warning: "_qs + shard->warning);
    if (!note.isEmpty())
        said += says(note);
    // Without a shard there is nothing to compare with, and the script is written unchecked. That
    // is also the case after a warning about a remembered folder.
    if (shard->index) {
        const QString target = request.outputFile.value_or(QString());
        const QString shown = target.isEmpty() ? Texts::tr("<standard output>") : QDir::toNativeSeparators(target);
        bool clashes = false;
        for (const Finding &f : checkScript(*script, shard->index.get(),
                                                  {target, request.name.value_or(QString()), false,
                                                   request.server.value_or(rememberedServer())})) {
            // Only a clash can stop the command, and --allow-redefine turns it into a warning. The
            // loop goes on after the first one, so that the user sees all the findings in one run.
            const bool refused = f.kind == Finding::Kind::Clash && !request.allowRedefine;
            clashes |= refused;
            said += says((refused ? u"error: "_qs : u"warning: "_qs) + findingLine(f, shown));
        }
        if (clashes)
            return {2, {}, said + says(Texts::tr("nothing was written: the shard already defines these names, and "
                                                  "the server would replace its own with them. Choose another --name, "
                                                  "or give --allow-redefine to write them anyway."))};
    }

    // The script alone goes to standard output and the messages to the error text, so that the
    // output can be piped into a file and stay a valid script.
    if (!request.outputFile)
        return {0, script->toLocal8Bit(), said};
    // Separate from the clash test above: --allow-redefine does not open this door and --force
    // does not open that one.
    if (const QString why = hookedMetalRefusal(*request.outputFile, *script); !request.force && !why.isEmpty())
        return {2, {}, said + says(u"error: "_qs + why)};
    // Has to be read before the save, after which the file would exist in either case. The
    // clean-up after a failed hook step depends on it.
    const bool existed = QFileInfo::exists(*request.outputFile);
    // As the window's Save: a folder of the shard's own that is missing.
    const QString made = shard->index ? makeFolderInShard(*request.outputFile, shard->index->folder()) : QString();
    if (!made.isEmpty())
        said += says(Texts::tr("made the folder %1 in the shard's scripts folder.").arg(made));
    const SaveOutcome saved = saveScript(*request.outputFile, *script);
    if (!saved.saved) {
        // rmdir removes a folder only while it is empty, and it is tried only on one that this run
        // made.
        if (!made.isEmpty())
            QDir().rmdir(made);
        return {1, {}, said + says(saved.message)};
    }
    if (!saved.warning.isEmpty())
        said += says(u"warning: "_qs + saved.warning);
    if (request.hook) {
        // Gets the file that was just saved, so the save has to come first: the hook step works on
        // files and not on the text in memory.
        CommandOutcome hooked = runHook({{*request.outputFile},
                                          *request.scripts,
                                          request.weightTenths,
                                          false,
                                          request.name.value_or(QString())});
        // Puts the earlier messages in front, so that they read in the order in which things
        // happened.
        hooked.error.prepend(said);
        if (hooked.exitCode != 0) {
            // The shard's files have their old text back; the script is the
            // one file the hook step did not write.
            const QString file = QDir::toNativeSeparators(*request.outputFile);
            // A file that was there before is never removed, because the first condition ends the
            // test. The file goes before the folder, which can be removed only once it is empty.
            // The other branch serves two cases, told apart by existed: the file was there
            // already, or removing it failed.
            if (!existed && QFile::remove(*request.outputFile))
                hooked.error += says(!made.isEmpty() && QDir().rmdir(made)
                                         ? Texts::tr("%1 was removed again, and the folder made for it: it did not "
                                                     "exist before, and nothing of it is hooked.").arg(file)
                                         : Texts::tr("%1 was removed again: it did not exist before, and "
                                                     "nothing of it is hooked.").arg(file));
            else
                hooked.error += says(existed ? Texts::tr("%1 keeps the new script: its old text was "
                                                         "replaced before the hook step.").arg(file)
                                                    : Texts::tr("%1 keeps the new script: it could not be "
                                                                "removed.").arg(file));
        }
        // The exit code and output are those of the hook step, even when the script itself was
        // saved without trouble.
        return hooked;
    }
    return {0, {}, said};
}

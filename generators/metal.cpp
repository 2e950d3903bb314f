#include "metal.h"

#include "core/scriptname.h"
#include "editors.h"
#include "shard/blacksmithing.h"
#include "shard/shardindex.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>

namespace {

// What this file says to the user, under the context its translations
// are kept by.
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(Metal)
};

struct FamilyWord
{
    QString word;
    const Editor &(*editor)();
};

// The families by the words of the main menu, in its order.
const QList<FamilyWord> &families()
{
    static const QList<FamilyWord> words{
        {u"ores"_qs, oresEditor}, {u"armor"_qs, armorsEditor}, {u"swords"_qs, swordsEditor},
        {u"axes"_qs, axesEditor}, {u"bows"_qs, bowEditor},
    };
    return words;
}

QString orDefault(const QString &colour, const QString &fallback)
{
    return colour.isEmpty() ? fallback : colour;
}

// A family window's inputs with the metal's name and colours written in. A
// metal made under its own name uses its own ingot, unless the window's
// resources were changed from their default.
Inputs metalInputs(const MetalRequest &request, const QString &word, const Editor &editor)
{
    const Inputs defaults = defaultInputs(editor.form);
    Inputs in = request.windows.value(word, defaults);
    const auto set = [&in](const QString &field, const QString &value) {
        if (auto it = in.fields.find(field); it != in.fields.end())
            it.value() = value;
    };
    set(u"txtName"_qs, request.name);
    if (in.fields.contains(u"txtColor_ingot"_qs)) {
        set(u"txtColor"_qs, orDefault(request.oreColour, request.colour));
        set(u"txtColor_ingot"_qs, orDefault(request.ingotColour, request.colour));
    } else {
        set(u"txtColor"_qs, request.colour);
    }
    const QString resources = u"txtRessources"_qs;
    if (auto it = in.fields.find(resources); it != in.fields.end() && it.value() == defaults.fields.value(resources)) {
        const qsizetype ingot = it.value().lastIndexOf(u"i_ingot_");
        if (ingot >= 0)
            it.value() = it.value().left(ingot) + u"i_ingot_"_qs + ScriptName::of(request.name);
    }
    return in;
}

// The ore text, the full armor set, every sword, axe and bow, one empty line
// between two blocks as within a full armor set.
QString fiveFamilies(const MetalRequest &request)
{
    QStringList texts;
    for (const FamilyWord &f : families()) {
        const Editor &editor = f.editor();
        Inputs in = metalInputs(request, f.word, editor);
        QStringList entries;
        if (editor.family.listEntries().isEmpty())
            entries = {QString()};
        else if (const QString fullSet = editor.family.fullSetEntry(); !fullSet.isEmpty())
            entries = {fullSet};
        else
            entries = shownEntries(editor);
        for (const QString &entry : std::as_const(entries)) {
            in.selected = entry;
            texts.append(editor.family.generate(in, request.server).value());
        }
    }
    return texts.join(u"\r\n\r\n"_qs);
}


// A shown text with the metal's name in place of the material's words (whole
// words, in any case): "Golden Plate Helm" -> "Fire Plate Helm". Without
// them, the text as it is, or with the metal's name in front when prefix.
QString withMetalWords(const QString &text, const Blacksmithing::Material &m, const QString &metal, bool prefix)
{
    QStringList words{m.name};
    if (const QString ingot = m.ingot.toLower(); ingot.startsWith(u"i_ingot_"))
        words.append(ingot.mid(8).replace(u'_', u' '));
    for (const QString &w : std::as_const(words)) {
        if (w.isEmpty())
            continue;
        const QRegularExpression word(u"\\b"_qs + QRegularExpression::escape(w) + u"\\b"_qs,
                                      QRegularExpression::CaseInsensitiveOption);
        if (text.contains(word))
            return QString(text).replace(word, metal);
    }
    return prefix ? metal + u' ' + text : text;
}

// Whether line is "KEY=value" for this key, in any case and indentation.
bool isKey(QStringView line, QStringView key, QString *value = nullptr)
{
    const QStringView trimmed = line.trimmed();
    if (!trimmed.startsWith(key, Qt::CaseInsensitive))
        return false;
    const QStringView rest = trimmed.mid(key.size()).trimmed();
    if (!rest.startsWith(u'='))
        return false;
    if (value)
        *value = rest.mid(1).trimmed().toString();
    return true;
}

// Keeps a line's indentation and key as written, with another value.
QString withValue(const QString &line, const QString &value)
{
    return line.left(line.indexOf(u'=') + 1) + value;
}

// One model item copied for the metal.
QStringList copiedItem(const Blacksmithing::Item &model, const Blacksmithing::Key &key,
                       const Blacksmithing::Material &material, const MetalRequest &request)
{
    const QString metal = ScriptName::of(request.name);
    const bool base = ScriptParse::isNumber(model.section.name); // [ITEMDEF 01412] DEFNAME=i_platemail_helm
    const QString ingot = u"i_ingot_"_qs + metal;
    QStringList lines;
    bool named = false, coloured = false, idWritten = false;
    QString description;
    for (const ScriptParse::Line &line : model.section.lines)
        if (line.key.compare(u"description", Qt::CaseInsensitive) == 0)
            description = line.value;
    for (qsizetype i = 0; i < model.lines.size(); ++i) {
        const QString &line = model.lines.at(i);
        QString value;
        if (i == 0) {
            lines.append(u'[' + model.section.kind + u' ' + Blacksmithing::copiedName(material, key.item, metal)
                         + u']');
        } else if (isKey(line, u"defname") || isKey(line, u"defname2")) {
            // The model's own names; a base item's becomes what the copy is made from.
            if (base && !idWritten) {
                lines.append(line.left(line.indexOf(line.trimmed().front())) + u"ID="_qs + key.item);
                idWritten = true;
            }
        } else if (base && isKey(line, u"dupelist")) {
            // the base graphic's other ids belong to the base item
        } else if (isKey(line, u"name", &value)) {
            lines.append(withValue(line, withMetalWords(value, material, request.name, true)));
            named = true;
        } else if (isKey(line, u"subsection", &value)) {
            lines.append(withValue(line, withMetalWords(value, material, request.name, false)));
        } else if (isKey(line, u"resources", &value) || isKey(line, u"ressources", &value)) {
            QStringList parts = value.split(u',');
            for (QString &part : parts) {
                const QString trimmed = part.trimmed();
                if (trimmed.section(u' ', -1).compare(material.ingot, Qt::CaseInsensitive) == 0)
                    part = part.left(part.lastIndexOf(trimmed.section(u' ', -1))) + ingot;
            }
            lines.append(withValue(line, parts.join(u',')));
        } else if (isKey(line, u"color")) {
            lines.append(withValue(line, request.colour));
            coloured = true;
        } else {
            lines.append(line);
        }
    }
    if (!named) {
        // A base item named by the client's files: the metal's name and the description.
        QString shown = description;
        if (shown.isEmpty())
            shown = key.item.mid(key.item.startsWith(u"i_") ? 2 : 0).replace(u'_', u' ');
        lines.insert(1, u"NAME="_qs + request.name + u' ' + shown);
    }
    if (!coloured) {
        const auto create = std::find_if(lines.cbegin(), lines.cend(),
                                         [](const QString &l) { return l.trimmed().compare(u"on=@create", Qt::CaseInsensitive) == 0; });
        if (create != lines.cend()) {
            const qsizetype at = create - lines.cbegin() + 1;
            QString indent = u"\t"_qs;
            if (at < lines.size() && !lines.at(at).trimmed().isEmpty() && !lines.at(at).trimmed().startsWith(u"ON=", Qt::CaseInsensitive))
                indent = lines.at(at).left(lines.at(at).indexOf(lines.at(at).trimmed().front()));
            lines.insert(at, indent + u"COLOR="_qs + request.colour);
        } else {
            lines << QString() << u"ON=@Create"_qs << u"\tCOLOR="_qs + request.colour;
        }
    }
    return lines;
}

// A value of the model's section: the last line of this key above its first
// trigger (what follows ON= is the trigger's script, not the item's).
std::optional<QString> modelValue(const ScriptParse::Section &model, QStringView key)
{
    std::optional<QString> value;
    for (const ScriptParse::Line &l : model.lines) {
        if (l.key.compare(u"on", Qt::CaseInsensitive) == 0)
            break;
        if (l.key.compare(key, Qt::CaseInsensitive) == 0)
            value = l.value;
    }
    return value;
}

// A key of the ore text taken from the model, and the ore window's fields
// that write it: a field the user changed from its default keeps his value.
struct Taken
{
    QString key;
    QStringList fields;
};

// Sets the taken keys of one section of the ore text (from its header at
// lines[header] to its first blank or ON= line) to the model's values: a
// line of the key gets the value, a range written as KEY_LO and KEY_HI (as
// 55i's region resource is) is split, and a key the text lacks goes after
// its last line.
void takeValues(QStringList &lines, qsizetype header, const ScriptParse::Section &model,
                const QList<Taken> &taken, const Inputs &in, const Inputs &defaults)
{
    for (const Taken &t : taken) {
        const std::optional<QString> value = modelValue(model, t.key);
        if (!value || std::any_of(t.fields.cbegin(), t.fields.cend(), [&](const QString &f) {
                return in.fields.value(f) != defaults.fields.value(f);
            }))
            continue;
        qsizetype end = header + 1;
        while (end < lines.size() && !lines.at(end).trimmed().isEmpty() && !isKey(lines.at(end), u"on"))
            ++end;
        const auto find = [&](const QString &key) -> qsizetype {
            for (qsizetype i = header + 1; i < end; ++i)
                if (isKey(lines.at(i), key))
                    return i;
            return -1;
        };
        if (const qsizetype at = find(t.key); at >= 0) {
            lines[at] = withValue(lines.at(at), *value);
        } else if (const qsizetype lo = find(t.key + u"_LO"_qs), hi = find(t.key + u"_HI"_qs);
                   lo >= 0 && hi >= 0 && value->count(u',') == 1) {
            lines[lo] = withValue(lines.at(lo), value->section(u',', 0, 0).trimmed());
            lines[hi] = withValue(lines.at(hi), value->section(u',', 1, 1).trimmed());
        } else {
            lines.insert(end, t.key + u'=' + *value);
        }
    }
}

// The ore text of a metal like a material: the ore window's, with the
// model's mining and smelting values (its ore's, its ingot's and its
// vein's) in place of the window's defaults. The name and colours stay
// the metal's.
QString likeOre(const MetalRequest &request, Blacksmithing::Shard &shard, const Blacksmithing::Material &material)
{
    const Editor &ores = oresEditor();
    const Inputs in = metalInputs(request, u"ores"_qs, ores);
    const Inputs defaults = defaultInputs(ores.form);
    QStringList lines = ores.family.generate(in, request.server).value().split(u"\r\n"_qs);
    const Blacksmithing::Shard::Mined model = shard.mined(material.ingot);
    // The ore text's sections, in its order: the ore, the ingot, the vein.
    QList<qsizetype> headers;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines.at(i).startsWith(u'['))
            headers.append(i);
    const std::pair<const std::optional<Blacksmithing::Item> *, QList<Taken>> sections[] = {
        {&model.ore, {{u"SKILLMAKE"_qs, {u"txtMine"_qs}}, {u"VALUE"_qs, {u"txtVal"_qs}}, {u"WEIGHT"_qs, {}}}},
        {&model.ingot,
         {{u"SKILLMAKE"_qs, {u"txtMake"_qs}}, {u"VALUE"_qs, {u"txtValue"_qs}}, {u"TDATA1"_qs, {u"txtLow"_qs}},
          {u"TDATA2"_qs, {u"txtHigh"_qs}}, {u"WEIGHT"_qs, {}}}},
        {&model.vein,
         {{u"SKILL"_qs, {u"txtLow"_qs, u"txtHigh"_qs}}, {u"AMOUNT"_qs, {u"Text1"_qs, u"Text2"_qs}},
          {u"REAPAMOUNT"_qs, {}}, {u"REGEN"_qs, {}}}},
    };
    // From the last section up, so that a line added leaves the earlier headers where they are.
    for (qsizetype i = std::min(headers.size(), qsizetype(std::size(sections))) - 1; i >= 0; --i)
        if (const auto &[item, taken] = sections[i]; *item)
            takeValues(lines, headers.at(i), (*item)->section, taken, in, defaults);
    return lines.join(u"\r\n"_qs);
}

MetalOutcome likeMaterial(const MetalRequest &request, const ShardIndex *index)
{
    MetalOutcome out;
    if (!index) {
        out.error = Texts::tr("A metal like \"%1\" is made from the shard's own items: name the shard's scripts folder "
                       "(--scripts).").arg(request.like);
        return out;
    }
    Blacksmithing::Shard shard(*index);
    const Blacksmithing::Material *material = shard.material(request.like);
    if (!material) {
        QStringList names;
        for (const Blacksmithing::Material &m : shard.materials())
            names.append(m.name);
        out.error = names.isEmpty()
                        ? Texts::tr("The shard's blacksmithing has no materials (blacksmithing_material_N_name), so no "
                             "metal can be made like \"%1\".").arg(request.like)
                        : Texts::tr("The shard's blacksmithing has no material \"%1\"; its materials are: %2.")
                              .arg(request.like, names.join(u", "_qs));
        return out;
    }

    QStringList texts{likeOre(request, shard, *material)};
    QStringList undefined, otherResources, seen;
    for (const Blacksmithing::Key &key : material->keys) {
        if (seen.contains(key.item, Qt::CaseInsensitive))
            continue;
        seen.append(key.item);
        const std::optional<Blacksmithing::Item> model = shard.item(key.item);
        if (!model) {
            undefined.append(key.item);
            continue;
        }
        // Made of the ingot by a blacksmith: a deed of ingots and logs is a
        // carpenter's, and scales make no metal.
        QStringList resources;
        QString firstSkill;
        for (const ScriptParse::Line &l : model->section.lines) {
            if (l.key.compare(u"resources", Qt::CaseInsensitive) == 0 || l.key.compare(u"ressources", Qt::CaseInsensitive) == 0)
                resources += Blacksmithing::resourceNames(l.value);
            else if (l.key.compare(u"skillmake", Qt::CaseInsensitive) == 0 && firstSkill.isEmpty())
                firstSkill = l.value.section(u',', 0, 0).trimmed().section(u' ', 0, 0);
        }
        if (!resources.contains(material->ingot, Qt::CaseInsensitive)
            || firstSkill.compare(u"blacksmithing", Qt::CaseInsensitive) != 0) {
            otherResources.append(key.item);
            continue;
        }
        texts.append(copiedItem(*model, key, *material, request).join(u"\r\n"_qs));
    }
    out.leftOut = undefined + otherResources;
    QStringList said;
    if (!otherResources.isEmpty())
        said.append(Texts::tr("not made of %1 by a blacksmith: %2").arg(material->ingot, otherResources.join(u", "_qs)));
    if (!undefined.isEmpty())
        said.append(Texts::tr("not defined in the shard: %1").arg(undefined.join(u", "_qs)));
    if (!said.isEmpty())
        out.leftOutLine = Texts::tr("Left out of the items %1 makes, %2.").arg(material->name, said.join(u"; "_qs));
    out.text = texts.join(u"\r\n\r\n"_qs);
    return out;
}

} // namespace

const QStringList &metalFamilies()
{
    static const QStringList words = [] {
        QStringList w;
        for (const FamilyWord &f : families())
            w.append(f.word);
        return w;
    }();
    return words;
}

const Editor *familyEditor(const QString &word)
{
    for (const FamilyWord &f : families())
        if (f.word == word)
            return &f.editor();
    return nullptr;
}

QStringList shownEntries(const Editor &editor)
{
    QStringList entries = editor.family.listEntries();
    if (const Design::Control *list = editor.form.control(u"List1"); list && list->kind == Design::Kind::SortedList)
        std::sort(entries.begin(), entries.end()); // as a sorted list box orders them: by code unit
    return entries;
}

MetalOutcome makeMetal(const MetalRequest &request, const ShardIndex *shard)
{
    MetalOutcome out;
    if (!ScriptName::givesName(request.name)) {
        out.error = Texts::tr("The name \"%1\" has no Latin letter or digit (a script name is ASCII), so it gives no "
                              "script name: type a Latin name, such as \"Starfire\".").arg(request.name);
        return out;
    }
    if (ScriptName::readPart(request.name) != request.name) {
        out.error = Texts::tr("The name \"%1\" holds //, which starts a comment: the server would read the name as "
                              "\"%2\". Type it without //.").arg(request.name, ScriptName::readPart(request.name));
        return out;
    }
    if (request.like.isEmpty())
        out.text = fiveFamilies(request);
    else
        out = likeMaterial(request, shard);
    // The server registers no name longer than its limit: said with the longest.
    if (out.text) {
        QString longest;
        for (const ScriptParse::Section &s : ScriptParse::parse(*out.text))
            for (const ScriptParse::Name &n : ScriptParse::definedNames(s))
                if (n.name.size() > std::max(longest.size(), ScriptName::maxLength))
                    longest = n.name;
        if (!longest.isEmpty())
            out.tooLongLine = Texts::tr("The script name %1… is %2 characters long, and the server refuses a name of "
                                        "more than %3: type a shorter name.")
                                  .arg(longest.left(40)).arg(longest.size()).arg(ScriptName::maxLength);
    }
    return out;
}

QStringList shardMaterials(const ShardIndex &shard)
{
    return Blacksmithing::materialNames(shard);
}

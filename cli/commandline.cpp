/*
 * Turns the raw argument list into one CommandLine value that says what the run has to do, and
 * carries out none of it. parseCommandLine first takes Qt's own options out, then looks at the
 * word after the program: "hook", "check", "where" and "hue" go to their own parsers, whose result
 * fromSubcommand copies over. Everything else goes through one QCommandLineParser, which reads the
 * words twice because the options of "generate" are added only after a first pass has found that
 * word. Each failure leaves through refuse, so the first problem met is the one reported.
 * undecodableArgument stands apart: it works on bytes, before there is any QString to parse.
 */
#include "commandline.h"

#include "helptext.h"
#include "core/appinfo.h"
#include "core/fieldtext.h"
#include "shard/hook.h"
#include "shard/shardindex.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

// What this file says to the user, under the context its translations
// are kept by.
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(CommandLine)
};

// A command's own reading of its arguments, as the command line's: run is
// what running it is.
template<typename Request>
CommandLine fromSubcommand(const Subcommand<Request> &command, CommandLine::Action run)
{
    using Action = typename Subcommand<Request>::Action;
    CommandLine c;
    // The text is taken as it stands and does not pass through errorLine, so the subcommand's
    // parser has to deliver it complete with its line break. Only one of output and error is
    // filled, chosen by the action just set; for Run the text lands in output, where the action
    // gives it no meaning.
    c.action = command.action == Action::Run     ? run
             : command.action == Action::Print ? CommandLine::Action::Print
                                               : CommandLine::Action::Refuse;
    (c.action == CommandLine::Action::Refuse ? c.error : c.output) = command.text;
    return c;
}

QString serverChoices()
{
    // The help of --server and the refusal of an unknown server both list this table, so a server
    // added to serverNames shows up in both.
    QStringList options;
    for (const ServerName &n : serverNames)
        options.append(n.option.toString());
    return options.join(u", "_qs);
}

// One line, whatever the user typed into it.
QString errorLine(const QString &why)
{
    // The break is added after shown has treated the text, so that it ends the line and is not
    // treated as part of what the user typed.
    return AppInfo::executable() + u": "_qs + FieldText::shown(why) + u'\n';
}

CommandLine refuse(const QString &why)
{
    // Starts from a fresh CommandLine: options that were already read, such as --server, are
    // dropped with a refusal.
    CommandLine c;
    c.action = CommandLine::Action::Refuse;
    c.error = errorLine(why);
    return c;
}

std::optional<QString> decoded(const QByteArray &bytes)
{
    // Strict reading of bytes in the system's encoding: the text, or nothing when the bytes do not
    // survive the way to text and back.
    QStringDecoder decoder(QStringDecoder::System);
    QString text = decoder(bytes);
    // The decoder keeps state, so a sequence cut off at its end can be held back without counting
    // as an error. Encoding the text again and comparing catches that: in UTF-8 the lone byte C3
    // does not come back as C3 and is refused, while C3 A9 does come back.
    if (decoder.hasError() || QStringEncoder(QStringEncoder::System)(text) != bytes)
        return std::nullopt;
    return text;
}

// The bytes as text where they are text, and as \xNN where they are not.
QString shownBytes(const QByteArray &bytes)
{
    QString out;
    for (qsizetype i = 0; i < bytes.size();) {
        // Tries one byte, then two, up to four, the longest UTF-8 sequence, and stops at the first
        // length that decodes. The second condition keeps the attempt within the bytes that are
        // left.
        qsizetype length = 1;
        std::optional<QString> character;
        for (; length <= 4 && i + length <= bytes.size(); ++length)
            if ((character = decoded(bytes.mid(i, length))))
                break;
        if (character && !character->isEmpty()) {
            out += *character;
            i += length;
        } else {
            // Only the first byte is written as a number, however many were tried, so that the
            // next round can start a good character right after it. In UTF-8 the bytes 61 FF 62
            // become a\xffb: FF fails alone and together with 62, is shown by itself, and 62 is
            // then read as b.
            out += QStringLiteral("\\x%1").arg(uchar(bytes.at(i)), 2, 16, QChar(u'0'));
            ++i;
        }
    }
    return out;
}

// Qt's own options, which QApplication reads from the same arguments when the
// windows open: those that take a value, then those that take none.
const QStringList qtValueOptions{u"platform"_qs, u"platformpluginpath"_qs, u"platformtheme"_qs, u"plugin"_qs,
                                 u"qwindowgeometry"_qs, u"qwindowicon"_qs, u"qwindowtitle"_qs, u"session"_qs,
                                 u"display"_qs, u"geometry"_qs, u"style"_qs, u"stylesheet"_qs, u"qmljsdebugger"_qs};
// These count only without an '=': withoutQtOptions leaves "--reverse=1" in the list for the
// parser to judge.
const QStringList qtFlagOptions{u"reverse"_qs, u"widgetcount"_qs, u"nograb"_qs, u"dograb"_qs, u"sync"_qs};

// The arguments without Qt's own options (each with its value), and the
// first of those as written. Qt takes them with one dash or two, and a value
// after a space or an '='.
struct QtOptions
{
    QStringList rest;
    // Holds the dashes but no value, so "--style=x" is kept as "--style". Empty means that no
    // option of Qt's was given, which is what parseCommandLine tests.
    QString first;
};
QtOptions withoutQtOptions(const QStringList &arguments)
{
    // One pass from left to right that copies or skips each argument. The order of the tests
    // matters: "--" first, then our own options with their values, and Qt's names last.
    QtOptions out;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        // After "--" nothing is an option any more, so the rest is copied unread, the "--"
        // included, because the parser has to see it too.
        if (a == u"--") {
            out.rest += arguments.mid(i);
            break;
        }
        // The name without its dashes; a plain word gives an empty name, which is in none of the
        // lists and so is kept. Two dashes are tested before one, or "--style" would be left with
        // a dash in its name.
        QString name = a.startsWith(u"--") ? a.mid(2) : a.startsWith(u'-') ? a.mid(1) : QString();
        const qsizetype equals = name.indexOf(u'=');
        const bool hasValue = equals >= 0;
        if (hasValue)
            name.truncate(equals);
        // The value of one of our own options is never Qt's option: "-o -style".
        static const QStringList ownValueOptions{u"o"_qs,     u"output"_qs, u"name"_qs,      u"color"_qs,
                                                 u"set"_qs,   u"server"_qs, u"scripts"_qs,   u"like"_qs,
                                                 u"weight"_qs, u"arrow"_qs, u"ore-color"_qs, u"ingot-color"_qs,
                                                 u"client"_qs, u"png"_qs};
        // Option and value are copied together and the value is stepped over, so it is never
        // looked up as a name. With an '=' the value is inside the argument itself and there is no
        // next one to protect.
        if (!hasValue && ownValueOptions.contains(name) && i + 1 < arguments.size()) {
            out.rest << a << arguments.at(i + 1);
            ++i;
            continue;
        }
        // The program's own name at index 0 is kept whatever it looks like, since the callers
        // count on the first word after it being at index 1.
        if (i > 0 && (qtValueOptions.contains(name) || (!hasValue && qtFlagOptions.contains(name)))) {
            if (out.first.isEmpty())
                out.first = a.left(hasValue ? a.indexOf(u'=') : a.size());
            // "-style fusion" takes two arguments, "-style=fusion" one. When the value is missing
            // at the very end, the index just runs past the list and the loop ends.
            if (qtValueOptions.contains(name) && !hasValue)
                ++i; // its value
            continue;
        }
        out.rest.append(a);
    }
    return out;
}

// The windows' run with a script to open, when the first argument names one
// (as a file manager's "Open with" passes it); else the refusal.
CommandLine withFileToOpen(CommandLine c, const QStringList &positional)
{
    const QString &given = positional.first();
    const QFileInfo info(given);
    // Tells a mistyped command from a mistyped file name. "genrate" has no slash, backslash or
    // suffix and is answered with the list of commands; "sword.scp" has a suffix, so when it is
    // missing the answer is that there is no such file. A file that exists is accepted without any
    // of these signs.
    const bool looksLikeAFile = given.contains(u'/') || given.contains(u'\\') || !info.suffix().isEmpty();
    if (!info.exists() && !looksLikeAFile)
        return refuse(Texts::tr("Unknown command \"%1\"; the commands are \"generate\", \"check\", \"where\", \"hook\" and \"hue\". "
                                "Try \"%2 --help\".")
                          .arg(given, AppInfo::executable()));
    if (positional.size() > 1)
        return refuse(Texts::tr("Name one file to open; \"%1\" is one too many (quote a name that holds spaces).")
                          .arg(QDir::toNativeSeparators(positional.at(1))));
    const QString shown = QDir::toNativeSeparators(given);
    if (!info.exists())
        return refuse(Texts::tr("There is no file \"%1\"; nothing was opened.").arg(shown));
    // A folder passes the test for existence above, so it needs this one of its own; the message
    // points to --scripts because that is the option which takes a folder.
    if (info.isDir())
        return refuse(Texts::tr("\"%1\" is a folder: name a script file to open, or give the shard's scripts folder "
                                "with --scripts.").arg(shown));
    // Made absolute now: the windows may change the current folder later.
    c.file = info.absoluteFilePath();
    return c;
}

} // namespace

std::optional<QString> undecodableArgument(const QList<QByteArray> &arguments)
{
    // Starts at 1 because the program's own name is not something the user can be asked to
    // correct. The first bad argument ends the search.
    for (qsizetype i = 1; i < arguments.size(); ++i)
        if (!decoded(arguments.at(i)))
            return errorLine(Texts::tr("\"%1\" is not valid text in the system's encoding (UTF-8); nothing was done.")
                                 .arg(shownBytes(arguments.at(i))));
    return std::nullopt;
}

CommandLine parseCommandLine(const QStringList &given)
{
    // Qt's own options are the windows': passed on to Qt when they open, and
    // refused by their whole name with a command.
    const QtOptions qt = withoutQtOptions(given);
    // From here on only this list is read. Looking at given instead would find "-style" where the
    // command is expected in "kestrith -style fusion check".
    const QStringList &arguments = qt.rest;
    if (!qt.first.isEmpty()) {
        // value(1) gives an empty text when the program's name stands alone, which matches no
        // command, so Qt's options by themselves go on to the windows.
        const QString command = arguments.value(1);
        if (command == u"hook" || command == u"check" || command == u"where" || command == u"generate"
            || command == u"hue")
            return refuse(Texts::tr("%1 is an option of Qt's, for the windows; \"%2\" opens none and takes no such "
                             "option.").arg(qt.first, command));
    }
    // `kestrith hook` has options of its own (cli/hook.h).
    if (arguments.value(1) == u"hook") {
        // The subcommand's parser gets the whole list, program and command word included. Its
        // request is copied even when it printed or refused; the action tells whether the request
        // is to be used.
        const HookCommand hook = parseHookCommand(arguments);
        CommandLine c = fromSubcommand(hook, CommandLine::Action::Hook);
        c.hook = hook.request;
        return c;
    }

    if (arguments.value(1) == u"check") {
        const CheckCommand check = parseCheckCommand(arguments);
        CommandLine c = fromSubcommand(check, CommandLine::Action::Check);
        c.check = check.request;
        // The folder is kept in the request and in the shared field as well, so that code which
        // reads c.scripts finds it as it would for the windows. It is not tested here, unlike the
        // --scripts further down.
        c.scripts = check.request.scripts;
        return c;
    }

    if (arguments.value(1) == u"where") {
        const WhereCommand where = parseWhereCommand(arguments);
        CommandLine c = fromSubcommand(where, CommandLine::Action::Where);
        c.where = where.request;
        c.scripts = where.request.scripts;
        return c;
    }

    if (arguments.value(1) == u"hue") {
        const HueCommand hue = parseHueCommand(arguments);
        CommandLine c = fromSubcommand(hue, CommandLine::Action::Hue);
        c.hue = hue.request;
        return c;
    }

    QCommandLineParser parser;
    parser.setApplicationDescription(
        Texts::tr("Writes item-definition scripts (.scp files) for the Sphere game server.\n"
           "Started without a command, it opens on its main menu;\n"
           "given a script file, it opens that in the script window too.\n"
           "\"%1 generate --help\" tells how to write scripts without a window.")
            .arg(AppInfo::executable()));
    const QCommandLineOption help({u"h"_qs, u"help"_qs}, Texts::tr("Show this help and exit."));
    const QCommandLineOption version({u"v"_qs, u"version"_qs}, Texts::tr("Show the version and exit."));
    const QCommandLineOption server(
        u"server"_qs,
        Texts::tr("Write scripts for this server in this run: %1. Without it, the choice last made in the "
           "script window's menu holds (55i at first).").arg(serverChoices()),
        Texts::tr("server"));
    const QCommandLineOption scripts(u"scripts"_qs, Texts::tr("The shard's scripts folder in this run, the one that holds "
                                                       "spheretables.scp. Without it, the folder last chosen in the "
                                                       "script window's menu holds."),
                                     Texts::tr("folder"));
    const QCommandLineOption client(u"client"_qs, Texts::tr("The game client's folder, the one that holds hues.mul, "
                                                            "in this run. Without it, the folder last chosen in the "
                                                            "script window's menu holds."),
                                    Texts::tr("folder"));
    // These five are known to both passes, so they may stand before "generate": in "--scripts DIR
    // generate" the first pass takes DIR as a value and still finds the command.
    parser.addOptions({help, version, server, scripts, client});
    parser.addPositionalArgument(u"command"_qs, Texts::tr("generate: write a script to standard output or a file; "
                                                   "check: the findings for existing scripts; "
                                                   "where: where the shard defines and uses a name; "
                                                   "hook: make a script's metal reachable in the shard; "
                                                   "hue: a hue's name and colours. "
                                                   "Or a script file to open in the script window."),
                                 Texts::tr("[command | file]"));

    // The generate command's own options, known only once it is named.
    const QCommandLineOption name(u"name"_qs, Texts::tr("The name of every family's item (txtName)."), Texts::tr("text"));
    const QCommandLineOption colour(u"color"_qs, Texts::tr("The hue of every family's item (txtColor; both colours of the ores)."),
                                    Texts::tr("text"));
    const QCommandLineOption set(u"set"_qs,
                                 Texts::tr("Set a field by its name in every family that has it (txtArm=40), "
                                    "or in one family (swords.txtArm=40). May be repeated."),
                                 Texts::tr("field=value"));
    const QCommandLineOption oreColour(u"ore-color"_qs, Texts::tr("The ore's hue (the ores' txtColor); without it, --color."),
                                       Texts::tr("text"));
    const QCommandLineOption ingotColour(u"ingot-color"_qs,
                                         Texts::tr("The ingot's hue (the ores' txtColor_ingot); without it, --color."),
                                         Texts::tr("text"));
    const QCommandLineOption like(u"like"_qs,
                                  Texts::tr("metal: make the metal like this material of the shard's blacksmithing "
                                     "(\"Golden\", \"Iron\"): a copy of every item its blacksmiths make of it, "
                                     "with the metal's name, ingot and colour. Needs --scripts."),
                                  Texts::tr("material"));
    const QCommandLineOption weight(u"weight"_qs, Texts::tr("With --hook: the weight the rock region type gives the ore "
                                                     "(default 2.0)."),
                                    Texts::tr("number"));
    const QCommandLineOption arrow(u"arrow"_qs, Texts::tr("The bows' \"Arrow Needed?\": yes or no."), Texts::tr("yes|no"));
    const QCommandLineOption output({u"o"_qs, u"output"_qs},
                                    Texts::tr("Save the script to this file instead of writing it to standard output "
                                       "(- for standard output)."),
                                    Texts::tr("file"));
    const QCommandLineOption list(u"list"_qs, Texts::tr("List the families, their entries and every field with its label "
                                                 "and default text."));
    const QCommandLineOption hook(u"hook"_qs, Texts::tr("Then hook the saved file into the shard, as \"%1 hook\" does "
                                                 "(needs -o and --scripts).").arg(AppInfo::executable()));
    const QCommandLineOption allowRedefine(u"allow-redefine"_qs,
                                           Texts::tr("Write the script even though it defines names the shard already "
                                              "defines (the server then replaces them)."));
    const QCommandLineOption force(u"force"_qs, Texts::tr("Replace the -o file even though it holds another metal "
                                                          "hooked into the shard."));
    // Asks the parser's latest result each time it is called, so the answer belongs to whichever
    // parse ran last.
    const auto isGenerate = [&parser] {
        return !parser.positionalArguments().isEmpty() && parser.positionalArguments().first() == u"generate";
    };
    // The result is ignored on purpose: with "generate swords --name X" this pass meets an option
    // it does not know yet and fails, but it still collects the plain words, and the first of them
    // is all that is needed here.
    parser.parse(arguments);
    if (isGenerate()) {
        // Clears only the definitions shown in the help, not the words already parsed. They are
        // replaced so that "generate --help" describes family and entry instead of the list of
        // commands.
        parser.clearPositionalArguments();
        parser.setApplicationDescription(Texts::tr("Writes one family's script, or every block of one metal, with no window.\n"
                                            "Each family starts from its window's default texts."));
        parser.addPositionalArgument(u"generate"_qs, Texts::tr("The command."), u"generate"_qs);
        parser.addPositionalArgument(u"family"_qs, Texts::tr("ores, armor, swords, axes, bows, or metal for all of them."));
        parser.addPositionalArgument(u"entry"_qs, Texts::tr("The list entry exactly as the window shows it, e.g. \"War Axe\"."),
                                     Texts::tr("[entry]"));
        parser.addOptions({name, colour, oreColour, ingotColour, like, set, arrow, output, list});
        parser.addOptions({allowRedefine, force, hook, weight});
    }
    // The second pass starts afresh with all options in place, so what it still does not know is a
    // real mistake. The options of "generate" without that command end here, because they were
    // never added.
    if (!parser.parse(arguments))
        return refuse(parser.errorText() + u' ' + Texts::tr("Try \"%1 --help\".").arg(AppInfo::executable()));

    CommandLine c;
    // Help is answered before any value is looked at, so "--server nonsense --help" still prints
    // it; an option that failed to parse was refused above.
    if (parser.isSet(help)) {
        c.action = CommandLine::Action::Print;
        c.output = helpText(parser);
        return c;
    }
    if (parser.isSet(version)) {
        c.action = CommandLine::Action::Print;
        c.output = AppInfo::executable() + u' ' + AppInfo::version() + u'\n';
        return c;
    }
    // Without the option c.server stays empty, which leaves the choice to whoever runs the
    // command; runGenerate then takes the remembered server.
    if (parser.isSet(server)) {
        const QString value = parser.value(server);
        c.server = serverFromOption(value);
        if (!c.server)
            return refuse(Texts::tr("Unknown server \"%1\"; choose one of: %2.").arg(value, serverChoices()));
    }
    if (parser.isSet(scripts)) {
        c.scripts = parser.value(scripts);
        // An empty text from folderProblem means the folder will do. The test comes before the
        // command is looked at, so it holds for the windows and for "generate" alike.
        if (const QString problem = ShardIndex::folderProblem(*c.scripts); !problem.isEmpty())
            return refuse(u"--scripts: "_qs + problem);
    }
    if (parser.isSet(client)) {
        c.client = parser.value(client);
        if (!QFileInfo(*c.client).isDir())
            return refuse(Texts::tr("--client: %1 is no folder.").arg(QDir::toNativeSeparators(*c.client)));
    }
    const QStringList positional = parser.positionalArguments();
    // No plain word means the windows' run: the action is still RunWindows, and c carries the
    // server and folders read above.
    if (positional.isEmpty())
        return c;
    // Reached when something stands before the command, as in "--server S check": the tests at the
    // top saw "--server" in first place and passed it by. Without this the word would be taken for
    // a file to open.
    if (positional.first() == u"check" || positional.first() == u"hook" || positional.first() == u"hue"
        || positional.first() == u"where")
        return refuse(Texts::tr("\"%1\" takes options of its own: name it first (\"%2 %1 ...\").")
                          .arg(positional.first(), AppInfo::executable()));
    // Asked again because the second pass can read the words otherwise. In "--name generate
    // swords" the first pass finds "generate", but the second takes it as the value of --name, and
    // "swords" becomes the first plain word.
    if (!isGenerate())
        return withFileToOpen(std::move(c), positional);

    c.action = CommandLine::Action::Generate;
    GenerateRequest &g = c.generate;
    // The command itself counts as one of the three. "generate axes War Axe" without quotes gives
    // four words, and the message names the fourth, "Axe".
    if (positional.size() > 3)
        return refuse(Texts::tr("generate takes a family and an entry; \"%1\" is one too many (quote an entry "
                         "that holds spaces).").arg(positional.at(3)));
    // Missing words become empty texts. They are not refused here, because --list needs neither;
    // generateScript answers an empty family with the choices.
    g.family = positional.value(1);
    g.entry = positional.value(2);
    g.list = parser.isSet(list);
    g.server = c.server;
    // Set only when given, so that an option with an empty value stays distinct from one left out,
    // which keeps the window's default text.
    if (parser.isSet(name))
        g.name = parser.value(name);
    if (parser.isSet(colour))
        g.colour = parser.value(colour);
    if (parser.isSet(oreColour))
        g.oreColour = parser.value(oreColour);
    if (parser.isSet(ingotColour))
        g.ingotColour = parser.value(ingotColour);
    if (parser.isSet(like)) {
        g.like = parser.value(like);
        // An empty like stands for "not given" in the request, so a blank value has to be refused
        // here or it would quietly make an ordinary metal.
        if (g.like.trimmed().isEmpty())
            return refuse(Texts::tr("--like: name a material of the shard's blacksmithing, such as \"Golden\"."));
    }
    // The values come in the order they were typed and are stored in that order; inputsFor lets a
    // later one win over an earlier one for the same field.
    for (const QString &s : parser.values(set)) {
        const qsizetype equals = s.indexOf(u'=');
        // Covers both a missing '=' (-1) and an empty field name (0). The first '=' is the
        // divider, so a value may hold more of them, and it may be empty.
        if (equals < 1)
            return refuse(Texts::tr("--set \"%1\": write FIELD=VALUE, or FAMILY.FIELD=VALUE for one family.").arg(s));
        const QString target = s.left(equals);
        // The dot is looked for left of the '=' only, so one in the value, as in "txtArm=2.5",
        // does not divide anything.
        const qsizetype dot = target.indexOf(u'.');
        if (dot == 0 || dot == target.size() - 1)
            return refuse(Texts::tr("--set \"%1\": FAMILY.FIELD=VALUE names both a family and a field; FIELD=VALUE "
                             "sets the field in every family.").arg(s));
        // "swords.txtArm=40" has its '=' at 13 and its dot at 6, which gives "swords", "txtArm"
        // and "40". Without a dot the index is -1, so mid(0) takes the whole target as the field
        // and the empty family stands for every family.
        g.settings.append({dot < 0 ? QString() : target.left(dot), target.mid(dot + 1), s.mid(equals + 1)});
    }
    if (parser.isSet(arrow)) {
        const QString value = parser.value(arrow);
        if (value != u"yes" && value != u"no")
            return refuse(Texts::tr("--arrow: \"%1\" is neither yes nor no.").arg(value));
        g.arrow = value == u"yes";
    }
    // "-" is standard output, as for most commands; ./- names a file.
    if (parser.isSet(output) && parser.value(output) != u"-")
        g.outputFile = parser.value(output);
    g.hook = parser.isSet(hook);
    if (parser.isSet(weight)) {
        // A weight without --hook would have no use, so it is refused rather than ignored. g.hook
        // has to be set before this test.
        if (!g.hook)
            return refuse(Texts::tr("--weight is the weight the hook gives the ore: give it with --hook."));
        const std::optional<int> tenths = Hook::parseWeight(parser.value(weight));
        if (!tenths)
            return refuse(weightRefusal(u"--weight"_qs, parser.value(weight)));
        g.weightTenths = *tenths;
    }
    g.allowRedefine = parser.isSet(allowRedefine);
    g.force = parser.isSet(force);
    // Already tested by folderProblem above. Whether --hook has the file and the folder it needs
    // is decided later, in runGenerate.
    g.scripts = c.scripts;
    return c;
}

/*
 * Looks up one hue in the client's hues file and prints its number, names and colours, with a PNG
 * of the colours on request. The value is settled first, as a number or else as a colour name of
 * the shard, and then the hues file is found and asked whether it holds that number. A shard is
 * needed for names but not for numbers, so a plain number can be shown without one. Status 2 marks
 * input or files that could not be used, status 1 a hue that does not exist.
 */
#include "hue.h"

#include "check.h"
#include "helptext.h"
#include "core/settings.h"
#include "shard/clientfiles.h"
#include "shard/hues.h"
#include "shard/shardcolours.h"
#include "shard/shardindex.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QSaveFile>

namespace {

// What this file says to the user, under the context its translations
// are kept by.
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(HueCommand)
};

HueCommand refuse(const QString &why)
{
    return HueCommand::refusing(u"hue", why);
}

// For endings met while running; refuse() is for those met while parsing. The outcome carries this
// one message and no output.
CommandOutcome said(int status, const QString &why)
{
    return {status, {}, commandSays(u"hue", why)};
}

// The ramp as a picture: one band of each colour.
QImage rampImage(const HuesFile::Ramp &ramp)
{
    // The width is a whole number of bands, so the integer division below stays within the ramp:
    // with bands 10 pixels wide, x from 0 to 9 gives colour 0 and x = 10 starts colour 1.
    QImage image(HuesFile::rampLength * hueBandWidth, hueBandHeight, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        // Format_RGB32 keeps each pixel as one 32-bit value, which is what lets a scan line be
        // written as QRgb. The format expects the top byte to be 0xff, so it is set whatever the
        // ramp holds there.
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = 0xff000000 | ramp[size_t(x / hueBandWidth)];
    }
    return image;
}

} // namespace

HueCommand parseHueCommand(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        Texts::tr("Shows a hue as the game client's hues file on this machine has it: the\n"
                  "number as a script writes it, the hue's name and its 32 colours. Status 1\n"
                  "when the file holds no such hue."));
    const QCommandLineOption help({u"h"_qs, u"help"_qs}, Texts::tr("Show this help and exit."));
    const QCommandLineOption client(u"client"_qs, Texts::tr("The game client's folder, the one that holds hues.mul. "
                                                            "Without it, the folder chosen in the script window "
                                                            "holds, else the server's MulFiles= in the sphere.ini "
                                                            "beside the scripts folder."),
                                    Texts::tr("folder"));
    const QCommandLineOption scripts(u"scripts"_qs, Texts::tr("The shard's scripts folder: its sphere.ini names the "
                                                              "client's files, and its [DEFNAME] colour names "
                                                              "(color_o_gold) may be given for the number."),
                                     Texts::tr("folder"));
    const QCommandLineOption png(u"png"_qs, Texts::tr("Also write the hue's colours to this PNG picture, each a band "
                                                      "of %1 by %2 pixels.").arg(hueBandWidth).arg(hueBandHeight),
                                 Texts::tr("file"));
    parser.addOptions({help, client, scripts, png});
    parser.addPositionalArgument(u"hue"_qs, Texts::tr("The command."), u"hue"_qs);
    parser.addPositionalArgument(u"value"_qs, Texts::tr("The hue as COLOR= gives it: hex with a leading 0 (0455), "
                                                        "decimal (1109), or a colour name of the shard."),
                                 Texts::tr("VALUE"));
    if (!parser.parse(arguments))
        return refuse(unreadArguments(u"hue", parser));
    if (parser.isSet(help))
        return HueCommand::printing(helpText(parser));
    const QStringList values = parser.positionalArguments().mid(1);
    if (values.isEmpty())
        return refuse(Texts::tr("name the hue to show, such as 0455."));
    if (values.size() > 1)
        return refuse(Texts::tr("one hue at a time; \"%1\" is one too many.").arg(values.at(1)));
    HueCommand c;
    c.request.value = values.first();
    // Stored when given, so that runHue() can tell a named folder, which must exist, from none,
    // where it falls back to the remembered one.
    if (parser.isSet(client))
        c.request.client = parser.value(client);
    if (parser.isSet(scripts))
        c.request.scripts = parser.value(scripts);
    if (parser.isSet(png)) {
        c.request.png = parser.value(png);
        // An empty path is how the request says "no picture", so `--png ""` would otherwise be
        // ignored without a word.
        if (c.request.png.isEmpty())
            return refuse(Texts::tr("--png: name the picture's file."));
    }
    return c;
}

CommandOutcome runHue(const HueRequest &request)
{
    const ShardChoice shard = chooseShard(request.scripts);
    if (!shard.refusal.isEmpty())
        return said(2, shard.refusal);
    // A warning does not stop the run; it is carried along and put before later messages.
    QString err = shard.warning.isEmpty() ? QString() : commandSays(u"hue", shard.warning);
    const QString client = request.client ? *request.client : rememberedClientFolder();
    if (request.client && !QFileInfo(*request.client).isDir())
        return said(2, Texts::tr("--client: %1 is no folder.").arg(QDir::toNativeSeparators(*request.client)));

    // A name first: the shard's colours are read only when the value is no number.
    std::optional<int> hue = Hues::parse(request.value);
    QStringList names;
    // 0455 and 1109 are the same hue (0x455 = 1109) and skip this block, so neither needs a shard.
    if (!hue) {
        if (!shard.index)
            return said(2, Texts::tr("\"%1\" is no number, and there is no shard to look it up in as a colour name "
                                     "(--scripts).").arg(request.value));
        const ShardColours colours(*shard.index);
        hue = colours.hue(request.value);
        if (!hue)
            return said(1, Texts::tr("\"%1\" is neither a number nor a colour name of the shard.").arg(request.value));
    }

    const ClientFiles::Found found = ClientFiles::findHues(client, shard.index ? shard.index->folder() : QString());
    if (!found.hues)
        return said(2, found.said);
    const HuesFile &file = *found.hues;
    // Tested before holds(), because the file's hues start at 1 and zero would get the
    // out-of-range message instead of its own.
    if (*hue == 0)
        return {1, {}, err + commandSays(u"hue", Texts::tr("%1 is no hue: the item keeps its art's own colours.")
                                                      .arg(request.value))};
    // Must pass before ramp() and name() are asked. The message gives the number in decimal: 0BB9
    // is hue 3001, one too many for a file of 3000.
    if (!file.holds(*hue))
        return {1, {}, err + commandSays(u"hue", Texts::tr("%1 is hue %2, and %3 holds hues 1 to %4 only.")
                                                      .arg(request.value).arg(*hue).arg(file.path()).arg(file.count()))};
    // Looked up from the number, so a hue given as 0455 also shows the names the shard has for it.
    if (shard.index)
        names = ShardColours(*shard.index).namesOf(*hue);

    const HuesFile::Ramp ramp = file.ramp(*hue);
    QString out = Hues::written(*hue) + u": "_qs + file.name(*hue);
    if (!names.isEmpty())
        out += u" ("_qs + names.join(u", "_qs) + u')';
    out += u'\n';
    // Eight colours to a line: i = 7 ends the first, and with 32 colours i = 31 ends the fourth,
    // so the text closes with a line break.
    for (int i = 0; i < HuesFile::rampLength; ++i)
        out += Hues::rgbText(ramp[size_t(i)]) + ((i + 1) % 8 == 0 ? u'\n' : u' ');

    if (!request.png.isEmpty()) {
        // QSaveFile writes to a temporary file and puts it in place on commit(), so a failure
        // leaves an earlier picture as it was. The tests run in order, and commit() is reached
        // only after the image was saved in full.
        QSaveFile picture(request.png);
        const QImage image = rampImage(ramp);
        if (!picture.open(QIODevice::WriteOnly) || !image.save(&picture, "PNG") || !picture.commit())
            return {2, {}, err + commandSays(u"hue", Texts::tr("%1 could not be written: %2.")
                                                          .arg(QDir::toNativeSeparators(request.png),
                                                               picture.errorString()))};
    }
    return {0, out.toLocal8Bit(), err};
}

// Reading a script's lines for their colours, with no window: the tokens of
// each kind of line, lines as the server reads them (a line separator inside
// a box's line starts a new one), and what a line leaves for the next.

#include "shard/scriptlexer.h"

#include <QTest>

using ScriptLexer::State;
using ScriptLexer::Token;

// State is a column type in state_data(), so Qt's metatype system has to know it for addColumn and
// QFETCH to carry it.
Q_DECLARE_METATYPE(ScriptLexer::State)

namespace {

// One letter per kind of token: K kind, N name, k key, = equals, v value,
// n number, e expression, t trigger, c comment, and '.' for none.
QString lettersOf(QStringView line, State before, State *after = nullptr)
{
    // Indexed by the token's integer value in the loop below, so the letters have to stand in the
    // order of Token's enumerators. Reordering the enum without this string would swap colours in
    // the results.
    static constexpr char letters[] = "KNk=vnetc";
    // The array also holds the closing zero, hence 10 - 1 = 9 letters. A kind of token added to
    // the lexer without a letter here stops the build instead of reading past the string.
    static_assert(sizeof letters - 1 == ScriptLexer::tokenCount);
    // The leftover run shows whether read() clears the list: on an empty line it would reach past
    // the end, 0 + 1 > 0, and come back as a bad run.
    ScriptLexer::Runs runs{{0, 1, Token::Key}}; // replaced, not added to
    const State state = ScriptLexer::read(line, before, runs);
    if (after)
        *after = state;
    // One letter for each UTF-16 unit of the line, so a result can be compared with the line
    // position by position. What no run covers stays '.'.
    QString out(line.size(), u'.');
    qsizetype end = 0;
    for (const ScriptLexer::Run &run : runs) {
        // In order, apart, and within the line.
        if (run.start < end || run.length <= 0 || run.start + run.length > line.size())
            return u"bad run at %1"_qs.arg(run.start);
        for (qsizetype i = run.start; i < run.start + run.length; ++i)
            out[i] = QLatin1Char(letters[int(run.token)]);
        end = run.start + run.length;
    }
    return out;
}

} // namespace

class TestScriptLexer : public QObject
{
    Q_OBJECT
private slots:
    void tokens_data();
    void tokens();
    void state_data();
    void state();
    void textOfAFile();
};

// Each colours string is as long as its line. In the first row "[ITEMDEF" gives eight K, the blank
// '.', i_fire_axe ten N, and the closing bracket a K again.
void TestScriptLexer::tokens_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("colours");
    QTest::newRow("section") << u"[ITEMDEF i_fire_axe]"_qs << u"KKKKKKKK.NNNNNNNNNNK"_qs;
    QTest::newRow("lower-case kind, hex name") << u"[itemdef 019b7]"_qs << u"KKKKKKKK.NNNNNK"_qs;
    QTest::newRow("further words are names") << u"[REGIONTYPE r_rock t_rock]"_qs << u"KKKKKKKKKKK.NNNNNN.NNNNNNK"_qs;
    QTest::newRow("what follows ] is junk") << u"  [TYPEDEFS] x"_qs << u"..KKKKKKKKKK.."_qs;
    QTest::newRow("only [") << u"["_qs << u"K"_qs;
    QTest::newRow("header never closed") << u"[ITEMDEF i_x"_qs << u"KKKKKKKK.NNN"_qs;
    QTest::newRow("value") << u"NAME=fire Scimitar"_qs << u"kkkk=vvvvvvvvvvvvv"_qs;
    QTest::newRow("number") << u"DAM=100"_qs << u"kkk=nnn"_qs;
    // The blank between two parts of a value takes the value's colour: "mining " is seven v, then
    // 90.0 is four n. A blank before the value, as in the row with spaces round =, has none.
    QTest::newRow("decimal after a word") << u"SKILLMAKE=mining 90.0"_qs << u"kkkkkkkkk=vvvvvvvnnnn"_qs;
    QTest::newRow("hex colour") << u"COLOR=0077a"_qs << u"kkkkk=nnnnn"_qs;
    QTest::newRow("amount and item") << u"RESOURCES=10  i_ingot_fire"_qs << u"kkkkkkkkk=nnvvvvvvvvvvvvvv"_qs;
    QTest::newRow("range") << u"HITPOINTS={100 120}"_qs << u"kkkkkkkkk=nnnnnnnnn"_qs;
    QTest::newRow("lo,hi and a sign") << u"SKILL=-5,100"_qs << u"kkkkk=nnvnnn"_qs;
    QTest::newRow("digits in a name are no number") << u"ID=i_ingot_2 1d6 x1"_qs << u"kk=vvvvvvvvvvvvvvvv"_qs;
    QTest::newRow("a combining mark ends a number") << u"COLOR=0\u0301077a"_qs << u"kkkkk=nvnnnn"_qs;
    QTest::newRow("spaces round =") << u"TYPE = t_ore"_qs << u"kkkk.=.vvvvv"_qs;
    QTest::newRow("name and value without =") << u"t_weapon_sword 13"_qs << u"kkkkkkkkkkkkkk.nn"_qs;
    QTest::newRow("key without value") << u"\tDEFNAME="_qs << u".kkkkkkk="_qs;
    QTest::newRow("trigger") << u"ON=@CREATE"_qs << u"tttttttttt"_qs;
    QTest::newRow("trigger, any case, comment") << u"on=@Create // new"_qs << u"tttttttttttcccccc"_qs;
    QTest::newRow("comment line") << u"// fire"_qs << u"ccccccc"_qs;
    QTest::newRow("comment after a header") << u"[ITEMDEF x]//end"_qs << u"KKKKKKKK.NKccccc"_qs;
    QTest::newRow("// inside a value comments out the rest") << u"NAME=http://x"_qs << u"kkkk=vvvvvccc"_qs;
    QTest::newRow("expression") << u"NAME=<SRC.NAME> axe"_qs << u"kkkk=eeeeeeeeeevvvv"_qs;
    // The run goes to the '>' that balances the first '<', not to the one that closes <dam>: 14
    // characters in one colour.
    QTest::newRow("nested expression") << u"TAG.x=<eval <dam>+1>"_qs << u"kkkkk=eeeeeeeeeeeeee"_qs;
    QTest::newRow("expression in a key") << u"TAG.<ARGS>=1"_qs << u"kkkkeeeeee=n"_qs;
    QTest::newRow("a comparison is no expression") << u"IF (<SRC.STR> <= 10)"_qs << u"kk.veeeeeeeeevvvvnnv"_qs;
    QTest::newRow("< never closed") << u"NAME=a <b"_qs << u"kkkk=vvvv"_qs;
    QTest::newRow("other scripts") << u"NAME=\u05e9\u05dc\u05d5\u05dd 12"_qs << u"kkkk=vvvvvnn"_qs;
    // Shift+Enter: a save writes a line end there, and the server reads two
    // lines.
    QTest::newRow("a line separator ends a comment") << u"DAM=1 // c\u2028[ITEMDEF i_x]"_qs
                                                   << u"kkk=nvcccc.KKKKKKKK.NNNK"_qs;
    QTest::newRow("and a key") << u"NAME=a\u2028DAM=2"_qs << u"kkkk=v.kkk=n"_qs;
    QTest::newRow("a paragraph separator too") << u"// a\u2029ON=@Create"_qs << u"cccc.tttttttttt"_qs;
    QTest::newRow("empty") << QString() << QString();
}

void TestScriptLexer::tokens()
{
    QFETCH(QString, line);
    QFETCH(QString, colours);
    QCOMPARE(lettersOf(line, State::Read), colours);
}

// Here a line is read from a given state, and the state it leaves is checked with the colours,
// since the next line starts from it.
void TestScriptLexer::state_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<State>("before");
    QTest::addColumn<QString>("colours");
    QTest::addColumn<State>("after");
    QTest::newRow("a key keeps reading") << u"DAM=1"_qs << State::Read << u"kkk=n"_qs << State::Read;
    QTest::newRow("a comment section") << u"[COMMENT notes]"_qs << State::Read << u"KKKKKKKK.NNNNNK"_qs
                                       << State::Unread;
    QTest::newRow("any case") << u"[comment]"_qs << State::Read << u"KKKKKKKKK"_qs << State::Unread;
    QTest::newRow("its text is not read") << u"  DAM=1 <x>"_qs << State::Unread << u"..ccccccccc"_qs
                                          << State::Unread;
    QTest::newRow("an empty line in it") << u"  "_qs << State::Unread << u".."_qs << State::Unread;
    QTest::newRow("a header ends it") << u"[ITEMDEF i_x]"_qs << State::Unread << u"KKKKKKKK.NNNK"_qs
                                      << State::Read;
    // The server skips the blanks before a '[': an example header in the
    // comment's prose is a real section, and so is what follows it.
    QTest::newRow("an indented header ends it too") << u" \t[NEWBIE x]"_qs << State::Unread << u"..KKKKKKK.NK"_qs
                                                    << State::Read;
    // One call goes through several states: the header turns reading off, DAM=1 is coloured as
    // comment, the second header turns it on again, and the last DAM=1 is a key with a number.
    QTest::newRow("a comment inside a box line")
        << u"[COMMENT c]\u2028DAM=1\u2028[ITEMDEF i]\u2028DAM=1"_qs << State::Read
        << u"KKKKKKKK.NK.ccccc.KKKKKKKK.NK.kkk=n"_qs << State::Read;
    QTest::newRow("the end of the file") << u"[EOF]"_qs << State::Read << u"KKKKK"_qs << State::Ended;
    // Unlike a comment section, which a header ends, the state after [EOF] holds even against a
    // header: all 13 characters are comment.
    QTest::newRow("nothing after it is read") << u"[ITEMDEF i_x]"_qs << State::Ended << u"ccccccccccccc"_qs
                                              << State::Ended;
}

void TestScriptLexer::state()
{
    QFETCH(QString, line);
    QFETCH(State, before);
    QFETCH(QString, colours);
    QFETCH(State, after);
    State found = State::Read;
    QCOMPARE(lettersOf(line, before, &found), colours);
    QCOMPARE(found, after);
}

// Reads the text once as a whole and once line by line, handing the state on by hand, and expects
// the same letters. The expected side is built from lettersOf() too, so this checks line ends and
// the passing on of state, while the tables check the colours.
void TestScriptLexer::textOfAFile()
{
    // A file's text, CR LF and LF alike, reads as its lines one by one.
    const QString text = u"[ITEMDEF i_x]\r\nDAM=1 // a\nNAME=b"_qs;
    QString oneByOne;
    State state = State::Read;
    for (const QString &line : text.split(u'\n')) {
        // Splitting at LF leaves the CR of a CR LF at the end of the line. It is cut off before
        // reading and counted again as a '.' below.
        const QString l = line.endsWith(u'\r') ? line.chopped(1) : line;
        // The state before is passed by value, so the same variable can take the state after. A
        // line end adds two dots for CR LF and one for LF, which keeps the positions those of the
        // whole text.
        oneByOne += lettersOf(l, state, &state) + (line.endsWith(u'\r') ? u".."_qs : u"."_qs);
    }
    // The last line has no line end, yet the loop added a dot for one. Without this the result is
    // 33 letters for a text of 32.
    oneByOne.chop(1);
    QCOMPARE(lettersOf(text, State::Read), oneByOne);
}

// No application object is made: the lexer is given strings and needs no event loop.
QTEST_APPLESS_MAIN(TestScriptLexer)
#include "tst_scriptlexer.moc"

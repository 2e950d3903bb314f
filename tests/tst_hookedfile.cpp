// Whether saving a text over a file would replace another metal hooked into
// the shard, read from the two texts alone.

#include "shard/hookedfile.h"

#include <QTest>

// Runs the free function otherHookedMetal() over pairs of texts put together in memory, so no
// script file is read or written. metal() builds the plain scripts of a metal, and the mining,
// menu and crafting sections are added behind it to make it hooked. Each data row pairs the text
// in the file with the text to be saved, and gives the ingot name and section headers expected
// back. The test slot first checks whether there is a result at all, then what it holds.
Q_DECLARE_METATYPE(std::optional<HookedMetal>)

namespace {

// A metal's own text as generated: its ingot, its region resource, an item.
QString metal(const QString &name, const QString &defname = u"star_fire"_qs)
{
    // The two-argument arg() fills %1 and %2 in one pass, so a % sequence within a name is not
    // filled again.
    return u"[ITEMDEF i_ingot_%1]\r\nDEFNAME=i_ingot_%1\r\nNAME=%2 Ingot\r\n\r\n"
           "[REGIONRESOURCE mr_%1]\r\nREAP=i_ore_%1\r\n\r\n"
           "[ITEMDEF i_%1_katana]\r\nNAME=%2 Katana\r\nSKILLMAKE=Blacksmithing 90.0\r\n"_qs.arg(defname, name);
}

// What the hook appends to it.
const QString mining = u"\r\n[REGIONTYPE r_default_rock t_rock]\r\nRESOURCES=2.0 mr_star_fire\r\n"_qs;
const QString menu = u"\r\n[SKILLMENU sm_star_fire_armor]\r\nStar-Fire Armor & Weapons\r\n"
                     "ON=i_star_fire_katana <name> (<resmake>)\r\nMAKEITEM=i_star_fire_katana\r\n"_qs;
const QString crafting = u"\r\n[DEFNAME star_fire_blacksmithing]\r\n"
                         "blacksmithing_material_16_name \"Star-Fire\"\r\n"_qs;

} // namespace

class TestHookedFile : public QObject
{
    Q_OBJECT
private slots:
    void otherHookedMetal_data();
    void otherHookedMetal();
};

void TestHookedFile::otherHookedMetal_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");         // of the metal replaced; empty: none
    QTest::addColumn<QStringList>("sections"); // its hooked sections

    const QString starFire = metal(u"star-fire"_qs);
    const QString hooked = starFire + mining + menu + crafting;
    // In the order they stand in the hooked text, since comparing string lists minds the order.
    const QStringList all{u"[REGIONTYPE r_default_rock t_rock]"_qs, u"[SKILLMENU sm_star_fire_armor]"_qs,
                          u"[DEFNAME star_fire_blacksmithing]"_qs};
    // Both texts have DEFNAME=i_ingot_star_fire, so only the NAME values tell the metals apart.
    QTest::newRow("another metal, same script name") << hooked << metal(u"star fire"_qs) << u"star-fire Ingot"_qs << all;
    QTest::newRow("a text of nothing in common") << hooked << u"NAME=test"_qs << u"star-fire Ingot"_qs << all;
    QTest::newRow("hooked for mining alone") << starFire + mining << metal(u"moonsilver"_qs, u"moonsilver"_qs)
                                             << u"star-fire Ingot"_qs
                                             << QStringList{u"[REGIONTYPE r_default_rock t_rock]"_qs};
    QTest::newRow("crafting keys alone") << starFire + crafting << u"NAME=test"_qs << u"star-fire Ingot"_qs
                                         << QStringList{u"[DEFNAME star_fire_blacksmithing]"_qs};
    // replace() edits in place, hence the copy. It changes only the NAME values, as the script
    // names spell star_fire. The new text keeps the mining section, yet all three are expected
    // back.
    QTest::newRow("its hook kept in part") << hooked << QString(starFire).replace(u"star-fire"_qs, u"x"_qs) + mining
                                           << u"star-fire Ingot"_qs << all;

    // Star-Fire and star-fire differ in case alone, which makes no other metal.
    QTest::newRow("the same metal again") << hooked << metal(u"Star-Fire"_qs) << QString() << QStringList();
    QTest::newRow("the file's own text, edited") << hooked << hooked + u"\r\n// mine"_qs << QString() << QStringList();
    QTest::newRow("not hooked") << metal(u"star-fire"_qs) << u"NAME=test"_qs << QString() << QStringList();
    // A DEFNAME of other keys is no crafting window's.
    QTest::newRow("a DEFNAME of its own") << metal(u"star-fire"_qs) + u"[DEFNAME mine]\r\nstar 1\r\n"_qs
                                          << u"NAME=test"_qs << QString() << QStringList();
    QTest::newRow("empty file") << QString() << metal(u"star fire"_qs) << QString() << QStringList();
}

void TestHookedFile::otherHookedMetal()
{
    QFETCH(QString, file);
    QFETCH(QString, text);
    QFETCH(QString, name);
    QFETCH(QStringList, sections);
    // The :: is needed, as the slot of the same name hides the free function here.
    const std::optional<HookedMetal> hooked = ::otherHookedMetal(file, text);
    // An empty name in the row stands for no result.
    QCOMPARE(hooked.has_value(), !name.isEmpty());
    if (!hooked)
        return;
    QCOMPARE(hooked->name, name);
    QCOMPARE(hooked->sections, sections);
}

QTEST_GUILESS_MAIN(TestHookedFile)
#include "tst_hookedfile.moc"

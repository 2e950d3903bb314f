// The colour fields' swatches and the hue picker, on the real windows, from
// small hues files the test makes: the colours on rendered pixels (also with
// every pixel doubled), what the tooltip and a screen reader are told, the
// picker's search, keys and undo, and the windows as they were without a
// hues file.

#include "core/settings.h"
#include "huesfixture.h"
#include "shell/formwindow.h"
#include "shell/huepicker.h"
#include "shell/huesource.h"
#include "shell/huetips.h"
#include "shell/pointeranswers.h"
#include "shell/scriptwindow.h"
#include "shell/hueswatch.h"
#include "shell/shell.h"
#include "shell/startup.h"
#include "shard/shardwatcher.h"
#include "testfiles.h"
#include "testsupport.h"

#include <QAccessible>
#include <QAction>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>
#include <QToolTip>

namespace {

// One entry is one field to test, so a window stands here as often as it has colour fields:
// frmOres twice, frmMetal three times. The tests that walk this list check nothing about a field
// left out of it.
const QList<std::pair<Window, QString>> colourFields{
    {Window::frmArmors, u"txtColor"_qs},      {Window::frmOres, u"txtColor"_qs},
    {Window::frmOres, u"txtColor_ingot"_qs},  {Window::frmBow, u"txtColor"_qs},
    {Window::frmSwords, u"txtColor"_qs},      {Window::frmAxes, u"txtColor"_qs},
    {Window::frmMetal, u"txtColor"_qs},       {Window::frmMetal, u"txtColor_ore"_qs},
    {Window::frmMetal, u"txtColor_ingot"_qs},
};

// The button the field draws its swatch action in.
QToolButton *swatchButton(QLineEdit *field)
{
    // Qt draws an action added to a line edit in a tool button of its own, which the field's
    // interface does not hand out. It is found by comparing default actions, so another button in
    // the field is not taken for the swatch. Null means that there is no swatch, no action yet, or
    // no button drawn for it.
    const HueSwatch *swatch = HueSwatch::of(field);
    if (!swatch || !swatch->action())
        return nullptr;
    for (QToolButton *b : field->findChildren<QToolButton *>())
        if (b->defaultAction() == swatch->action())
            return b;
    return nullptr;
}

// The colours across the middle row of the button as painted, left to
// right, each run of one colour once: the swatch's bands.
QList<quint32> bandsShown(QToolButton *button)
{
    // The grab is in device pixels, so at a ratio of 2 the row is twice as long and matches what
    // bandsWanted counts. The mask drops the alpha byte, which RGB32 fills with ff and the wanted
    // colours do not have.
    const QImage image = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QList<quint32> bands;
    const int y = image.height() / 2;
    for (int x = 0; x < image.width(); ++x) {
        const quint32 c = image.pixel(x, y) & 0xffffff;
        // Comparing with the last band alone keeps a colour that comes back later: the pixels A A
        // B A give A, B, A. The order of the bands is what containsRun relies on.
        if (bands.isEmpty() || bands.last() != c)
            bands.append(c);
    }
    return bands;
}

// The bands the swatch of hue should show at this scale: each device pixel
// column of the icon its colour, runs of one colour counted once.
QList<quint32> bandsWanted(int hue, qreal ratio)
{
    // The icon is 16 units wide: 16 columns at ratio 1, 24 at 1.5 and 32 at 2. With fewer columns
    // than the ramp has colours some are passed over, so the expected colours come from rampColumn
    // for the same width instead of being the whole ramp.
    const int width = qRound(16 * ratio);
    QList<quint32> bands;
    for (int x = 0; x < width; ++x) {
        const quint32 c = HuesFixture::rgb(hue, HueSwatch::rampColumn(x, width));
        if (bands.isEmpty() || bands.last() != c)
            bands.append(c);
    }
    return bands;
}

// Tells whether wanted stands in shown unbroken and in order. What lies before and after it, such
// as the button's background, does not matter.
bool containsRun(const QList<quint32> &shown, const QList<quint32> &wanted)
{
    // A wanted list longer than shown skips the loop and gives false. An empty one matches at
    // once, so a caller must pass real colours for the answer to mean something.
    for (qsizetype i = 0; i + wanted.size() <= shown.size(); ++i)
        if (shown.mid(i, wanted.size()) == wanted)
            return true;
    return false;
}

} // namespace

// Drives the real windows from one hues file that initTestCase writes and later tests read. Each
// test builds its own TestShell and points it at the client folder for that run, so windows, texts
// and undo steps do not pass from one test to the next. The folder and the settings are what they
// share, and a test that remembers a client folder has to clear it again. The expected colours
// come from HuesFixture, which also made the file, and are looked for in grabbed pixels.
class TestHueSwatch : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this slot before the others, and a failed check here keeps the others from
    // running, so they can count on the hues file being there.
    void initTestCase();

    void noHuesFileLooksAsBefore();
    void everyColourFieldHasItsSwatch();
    void clientFolderForTheRun();
    void swatchFollowsEachKey_data();
    void swatchFollowsEachKey();
    void shardColourName();
    void metalColoursFollowAPick();

    void pickerSearch_data();
    void pickerSearch();
    void pickerPutsTheNumberBackAsOneUndoStep();
    void pickerCancelledChangesNothing();
    void pickerRowsToAScreenReader();

    void scriptTooltipSaysTheHue_data();
    void scriptTooltipSaysTheHue();
    void scriptTooltipShowsTheColours();

private:
    // The directory is deleted together with the test object. The path "nothing here" inside it is
    // not created, which gives tests a client folder that surely does not exist.
    QTemporaryDir m_dir;
    QString m_client;
    PrivateSettings m_settings;
};

void TestHueSwatch::initTestCase()
{
    // Both are checked before use: without a valid directory the hues file would have nowhere to
    // go, and clientFolderForTheRun needs settings it may write to and clear.
    QVERIFY(m_dir.isValid() && m_settings.isValid());
    m_client = m_dir.filePath(u"client"_qs);
    writeFile(m_client + u"/hues.mul"_qs, HuesFixture::bytes(HuesFixture::usualGroups, HuesFixture::usualName));
}

void TestHueSwatch::noHuesFileLooksAsBefore()
{
    // No client folder is given yet, and the first checks depend on that. A folder remembered in
    // the settings by another test would break them.
    TestShell t;
    QVERIFY(!t.shell.hues().file());
    QVERIFY2(t.shell.hues().said().contains(u"no client files folder"), qPrintable(t.shell.hues().said()));
    for (const auto &[window, name] : colourFields) {
        auto *field = t.control<QLineEdit>(window, name.toLatin1().constData());
        QVERIFY2(field->actions().isEmpty(), qPrintable(name));
        QCOMPARE(field->accessibleDescription(), QString());
    }
    // A swatch that comes and goes leaves the field drawn as it was.
    t.shell.showWindow(Window::frmOres);
    auto *field = t.control<QLineEdit>(Window::frmOres, "txtColor");
    // This picture has to be taken before the folder is set. The later comparison is exact, so a
    // margin or text offset left behind by the removed swatch would fail even with the action
    // gone.
    const QImage before = field->grab().toImage();
    t.shell.hues().setClientFolderForRun(m_client);
    QVERIFY(swatchButton(field));
    QVERIFY(field->grab().toImage() != before);
    // Pointing to a folder that does not exist takes the loaded hues away again, and the open
    // field must follow without being touched itself.
    t.shell.hues().setClientFolderForRun(m_dir.filePath(u"nothing here"_qs));
    QVERIFY(field->actions().isEmpty());
    QCOMPARE(field->grab().toImage(), before);
    QCOMPARE(field->accessibleDescription(), QString());
}

void TestHueSwatch::everyColourFieldHasItsSwatch()
{
    TestShell t;
    t.shell.hues().setClientFolderForRun(m_client);
    for (const auto &[window, name] : colourFields) {
        FormWindow *w = t.shell.window(window);
        auto *field = w->control<QLineEdit>(name);
        // Read before the window is shown and the swatch is looked up, so the comparison below
        // catches a swatch that moves or resizes its field.
        const QRect designed = field->geometry();
        t.shell.showWindow(window);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // 0455 is hexadecimal for 1109, while the hue's name says #1108. The two numbers differ by
        // one, so a mix-up between a hue's number and the number in its name shows in the texts
        // below.
        field->setText(u"0455"_qs);
        QToolButton *button = swatchButton(field);
        QVERIFY2(button, qPrintable(name));
        QCOMPARE(field->geometry(), designed);
        QVERIFY(field->rect().contains(button->geometry())); // inside the field, at its end
        QVERIFY(button->geometry().left() > field->width() / 2);
        QCOMPARE(field->accessibleDescription(), u"0455: HairHue #1108"_qs);
        QCOMPARE(button->toolTip(), u"0455: HairHue #1108"_qs);
        const QList<quint32> shown = bandsShown(button);
        // The wanted bands are worked out for the ratio of this very button, which lets the same
        // check hold on an ordinary and on a doubled screen.
        QVERIFY2(containsRun(shown, bandsWanted(1109, button->devicePixelRatio())), qPrintable(name));
        t.shell.hideWindow(window);
    }
}

void TestHueSwatch::clientFolderForTheRun()
{
    // Starts with nothing remembered, so the empty value checked after the start proves that the
    // folder passed in was not stored.
    m_settings.clear();
    TestShell t;
    startKestrith(t.shell, {}, {}, m_client); // as --client gives it
    QCOMPARE(t.shell.hues().clientFolder(), m_client);
    QVERIFY(t.shell.hues().file());
    QCOMPARE(t.shell.hues().said(),
             u"Hues from %1 (the folder chosen)."_qs.arg(QDir::toNativeSeparators(m_client + u"/hues.mul"_qs)));
    QCOMPARE(rememberedClientFolder(), QString()); // for this run only
    // The menu's choice is remembered, and says where the hues now come from.
    QVERIFY(t.shell.hues().chooseClientFolder(m_dir.filePath(u"nothing here"_qs)));
    QCOMPARE(rememberedClientFolder(), m_dir.filePath(u"nothing here"_qs));
    QVERIFY(!t.shell.hues().file());
    QVERIFY2(t.shell.hues().said().contains(u"does not exist"), qPrintable(t.shell.hues().said()));
    // Leaves no remembered folder behind for the tests that run after this one.
    m_settings.clear();
}

void TestHueSwatch::swatchFollowsEachKey_data()
{
    // A leading 0 makes the number hexadecimal, otherwise it is decimal, so 0455 and 1109 are the
    // same hue. In 08455 the 8000 is a flag beside hue 0455, and the description leaves it out.
    // The said column is compared as a beginning, which is why some rows stop in the middle of a
    // sentence.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("hue"); // 0 for none shown
    QTest::addColumn<QString>("said");
    QTest::newRow("hex") << u"0455"_qs << 1109 << u"0455: HairHue #1108"_qs;
    QTest::newRow("decimal") << u"1109"_qs << 1109 << u"0455: HairHue #1108"_qs;
    QTest::newRow("with a flag") << u"08455"_qs << 1109 << u"0455: HairHue #1108"_qs;
    QTest::newRow("unnamed") << u"04"_qs << 4 << u"04: (unnamed)"_qs;
    QTest::newRow("garbage name") << u"03"_qs << 3 << u"03: (unnamed)"_qs;
    QTest::newRow("the last hue") << u"0460"_qs << 1120 << u"0460: Hue 1120"_qs;
    QTest::newRow("beyond the file") << u"0461"_qs << 0 << u"No hue: 0461 is hue 1121, and "_qs;
    QTest::newRow("no hue") << u"0"_qs << 0 << u"No hue: 0 leaves the item its art's own colours."_qs;
    QTest::newRow("misread") << u"077g"_qs << 0 << u"No hue: The colour 077g is read as 077"_qs;
    QTest::newRow("0x, read as 0") << u"0x455"_qs << 0 << u"No hue: The colour 0x455 is read as 00"_qs;
    QTest::newRow("no number, no name") << u"gold"_qs << 0 << u"No hue: The colour gold is read as 00"_qs;
    QTest::newRow("empty") << QString() << 0 << u"No hue: the field is empty."_qs;
}

void TestHueSwatch::swatchFollowsEachKey()
{
    QFETCH(QString, typed);
    QFETCH(int, hue);
    QFETCH(QString, said);
    TestShell t;
    t.shell.hues().setClientFolderForRun(m_client);
    t.shell.showWindow(Window::frmArmors);
    auto *field = t.control<QLineEdit>(Window::frmArmors, "txtColor");
    QVERIFY(QTest::qWaitForWindowExposed(field->window()));
    field->selectAll();
    // Emptying the field by keys makes the typing start from nothing, whatever text the window
    // opened with. In the empty row no key follows, so the description checked at the end comes
    // from this Delete.
    QTest::keyClick(field, Qt::Key_Delete);
    // Every key shows the hue of the text so far.
    for (qsizetype i = 0; i < typed.size(); ++i) {
        QTest::keyClick(field, typed.at(i).toLatin1());
        // Typing 08455 passes through 0 (no hue), 08 (hue 8), 084 (132), 0845 (2117, past the last
        // hue) and ends at 1109. The swatch has to go off and on again along the way, and 1120 is
        // the last hue in the test's file.
        const std::optional<int> sofar = Hues::parse(typed.left(i + 1));
        const QString description = field->accessibleDescription();
        if (sofar && *sofar >= 1 && *sofar <= 1120)
            QVERIFY2(description.startsWith(Hues::written(*sofar) + u": "_qs), qPrintable(description));
        else
            QVERIFY2(description.startsWith(u"No hue"_qs), qPrintable(description));
    }
    QCOMPARE(field->text(), typed);
    QVERIFY2(field->accessibleDescription().startsWith(said), qPrintable(field->accessibleDescription()));
    QToolButton *button = swatchButton(field);
    QVERIFY(button);
    QCOMPARE(button->toolTip(), field->accessibleDescription());
    const QList<quint32> shown = bandsShown(button);
    // With a hue the full set of bands must be there. Without one, even the first four bands of
    // the other hues used here must be absent, which is stricter than ruling out whole ramps.
    if (hue) {
        QVERIFY(containsRun(shown, bandsWanted(hue, button->devicePixelRatio())));
    } else {
        // No colour of any hue: the field's own and the struck-out square's ink.
        for (int other : {1109, 3, 4, 1120})
            QVERIFY(!containsRun(shown, bandsWanted(other, button->devicePixelRatio()).mid(0, 4)));
        // A plain or struck-out square gives few runs of colour across its middle row, while a
        // ramp gives many. This catches a ramp of some hue that the loop above does not try.
        QVERIFY(shown.size() <= 6);
    }
}

void TestHueSwatch::shardColourName()
{
    const QString stock = QStringLiteral(KESTRITH_STOCK_SHARD);
    // The shard's files are looked for at a path fixed when the test is built. Where they are
    // absent the test is skipped, not failed.
    if (!QFileInfo(stock + u"/spheretables.scp"_qs).isFile())
        QSKIP("the stock pack is not there");
    TestShell t;
    t.shell.hues().setClientFolderForRun(m_client);
    auto *field = t.control<QLineEdit>(Window::frmSwords, "txtColor");
    field->setText(u"color_o_gold"_qs);
    QVERIFY(field->accessibleDescription().startsWith(u"No hue"_qs)); // no shard yet
    t.shell.setScriptsFolder(stock);
    // The shard is read in the background, so the test waits up to 20 seconds for its index. The
    // field is not edited afterwards: its description has to change from "No hue" to 1118 because
    // the shard arrived.
    QTRY_VERIFY_WITH_TIMEOUT(t.shell.shard().index(), 20000);
    QTRY_COMPARE(field->accessibleDescription(), u"color_o_gold = 045e: Hue 1118"_qs);
}

void TestHueSwatch::metalColoursFollowAPick()
{
    TestShell t;
    t.shell.hues().setClientFolderForRun(m_client);
    t.shell.showWindow(Window::frmMetal);
    auto *colour = t.control<QLineEdit>(Window::frmMetal, "txtColor");
    QVERIFY(QTest::qWaitForWindowExposed(colour->window()));
    colour->setFocus();
    // The key press does not return while the picker is open, since the picker is modal. The work
    // inside it is therefore handed over as a function that runs on the open window.
    answeringModals([&] { QTest::keyClick(colour, Qt::Key_F4); },
                    {[](QWidget *modal) {
                        auto *picker = qobject_cast<HuePicker *>(modal);
                        QVERIFY(picker);
                        QTest::keyClicks(picker->search(), u"0455"_qs);
                        QTest::keyClick(picker->search(), Qt::Key_Return);
                        // If Return did not close the picker, rejecting it lets the key press
                        // above return. The failure then shows in the field's text instead of as a
                        // test that hangs.
                        if (picker->isVisible())
                            picker->reject();
                    }});
    QCOMPARE(colour->text(), u"0455"_qs);
    // The pick was made in txtColor alone, yet the ore and ingot fields must carry the same number
    // and have refreshed their swatches too.
    for (const char *name : {"txtColor_ore", "txtColor_ingot"}) {
        auto *field = t.control<QLineEdit>(Window::frmMetal, name);
        QCOMPARE(field->text(), u"0455"_qs);
        QCOMPARE(field->accessibleDescription(), u"0455: HairHue #1108"_qs);
    }
}

void TestHueSwatch::pickerSearch_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QList<int>>("hues");
    // A number finds the hue it stands for and also the names that contain it: 1108 gives hue 1108
    // and hue 1109, whose name is HairHue #1108.
    QTest::newRow("decimal, and a name holding it") << u"1108"_qs << QList<int>{1108, 1109};
    QTest::newRow("hex") << u"0455"_qs << QList<int>{1109};
    QTest::newRow("0x") << u"0x455"_qs << QList<int>{1109};
    QTest::newRow("a name in any case") << u"hairhue"_qs << QList<int>{1109};
    QTest::newRow("decimal beyond the file") << u"5000"_qs << QList<int>{};
    // The space matters: "Hue 111" is in the names of 111 and of 1110 to 1119, eleven rows, but
    // not in "HairHue #1108".
    QTest::newRow("a part of many names") << u"Hue 111"_qs
                                           << QList<int>{111, 1110, 1111, 1112, 1113, 1114, 1115, 1116, 1117, 1118, 1119};
    // The search goes by the name as shown. Hues 3 and 4 have no usable name in the file, and the
    // word put in its place finds them.
    QTest::newRow("unnamed") << u"(unnamed)"_qs << QList<int>{3, 4};
}

void TestHueSwatch::pickerSearch()
{
    QFETCH(QString, search);
    QFETCH(QList<int>, hues);
    TestShell t;
    t.shell.hues().setClientFolderForRun(m_client);
    HuePicker picker(t.shell.hues(), 0);
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    // With no search typed the list holds the whole file. The count shrinks as the search narrows
    // it, so the rows read below are just the hues found.
    QCOMPARE(picker.list()->model()->rowCount(), 1120);
    QVERIFY(picker.search()->hasFocus());
    QTest::keyClicks(picker.search(), search);
    QList<int> found;
    for (int row = 0; row < picker.list()->model()->rowCount(); ++row)
        found.append(picker.list()->model()->index(row, 0).data(HueListModel::HueRole).toInt());
    QCOMPARE(found, hues);
    // The first found is current, ready for Return; the arrows move from the search.
    QCOMPARE(picker.currentHue().value_or(0), hues.value(0));
    if (hues.size() > 1) {
        QTest::keyClick(picker.search(), Qt::Key_Down);
        QCOMPARE(picker.currentHue().value_or(0), hues.at(1));
        QVERIFY(picker.search()->hasFocus());
    }
}

void TestHueSwatch::pickerPutsTheNumberBackAsOneUndoStep()
{
    TestShell t;
    t.shell.hues().setClientFolderForRun(m_client);
    t.shell.showWindow(Window::frmOres);
    auto *field = t.control<QLineEdit>(Window::frmOres, "txtColor_ingot");
    QVERIFY(QTest::qWaitForWindowExposed(field->window()));
    // Setting the text from code clears a line edit's undo history, so the pick below is the one
    // step that can be undone.
    field->setText(u"0400"_qs);
    const QString before = field->text();
    // By a click on the swatch, the hue found by name, double-clicked.
    answeringModals([&] { QTest::mouseClick(swatchButton(field), Qt::LeftButton); },
                    {[](QWidget *modal) {
                        auto *picker = qobject_cast<HuePicker *>(modal);
                        QVERIFY(picker);
                        // The picker must open on 0400, which is hue 1024. If it does not, the
                        // search typed is one that finds nothing, so there is no row to
                        // double-click and the text check after the picker closes fails.
                        const bool onFieldsHue = picker->currentHue() == std::optional<int>(0x400);
                        QTest::keyClicks(picker->search(), onFieldsHue ? u"HairHue"_qs : u"not on the field's hue"_qs);
                        QListView *list = picker->list();
                        const QRect row = list->visualRect(list->model()->index(0, 0));
                        // The list takes mouse events through its viewport, and visualRect is in
                        // viewport coordinates as well, so the clicks go there and not to the list
                        // itself.
                        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
                        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row.center());
                        if (picker->isVisible())
                            picker->reject(); // and the text below stays
                    }});
    QCOMPARE(field->text(), u"0455"_qs);
    QCOMPARE(field->accessibleDescription(), u"0455: HairHue #1108"_qs);
    field->setFocus();
    // One undo has to bring back 0400 whole. A number put in as a deletion and an insertion would
    // stop at a state in between.
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(field->text(), before);
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(field->text(), u"0455"_qs);
}

void TestHueSwatch::pickerCancelledChangesNothing()
{
    TestShell t;
    t.shell.hues().setClientFolderForRun(m_client);
    t.shell.showWindow(Window::frmBow);
    auto *field = t.control<QLineEdit>(Window::frmBow, "txtColor");
    QVERIFY(QTest::qWaitForWindowExposed(field->window()));
    field->window()->activateWindow();
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    // One typed key puts a single known step in the undo history. The undo at the end of the test
    // must take back just this key, which it would not do if a cancelled picker had added a step.
    QTest::keyClicks(field, u"1"_qs);
    const QString before = field->text();
    // A modal window of another kind is closed before null is returned, so a failed check in the
    // caller does not leave it open with the test waiting behind it.
    const auto picker = [](QWidget *modal) {
        auto *p = qobject_cast<HuePicker *>(modal);
        if (!p)
            modal->close();
        return p;
    };
    // Escape after a search.
    const int escaped = answeringModals([&] { QTest::keyClick(field, Qt::Key_F4); }, {[&](QWidget *modal) {
                        HuePicker *p = picker(modal);
                        QVERIFY(p);
                        QTest::keyClicks(p->search(), u"0455"_qs);
                        QTest::keyClick(p->search(), Qt::Key_Escape);
                        if (p->isVisible())
                            p->reject();
                    }});
    // Without this count, a field in which F4 opens nothing would pass as well, because its text
    // stays the same then too.
    QCOMPARE(escaped, 1);
    QCOMPARE(field->text(), before);
    // The focus back in the field, as a window manager would give it.
    field->window()->activateWindow();
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    // A search that finds nothing: Return picks nothing and the picker stays.
    bool stayed = false;
    // The result is carried out in stayed and checked afterwards. It starts false, so the test
    // also fails when no picker opens.
    answeringModals([&] { QTest::keyClick(field, Qt::Key_F4); }, {[&](QWidget *modal) {
                        HuePicker *p = picker(modal);
                        QVERIFY(p);
                        QTest::keyClicks(p->search(), u"no such hue"_qs);
                        QTest::keyClick(p->search(), Qt::Key_Return);
                        stayed = p->isVisible();
                        p->reject();
                    }});
    QVERIFY(stayed);
    QCOMPARE(field->text(), before);
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(field->text(), u"0077a"_qs); // the key typed undone, no pick between
}

void TestHueSwatch::pickerRowsToAScreenReader()
{
    const QString stock = QStringLiteral(KESTRITH_STOCK_SHARD);
    TestShell t;
    t.shell.hues().setClientFolderForRun(m_client);
    // The shard is optional here: without it the test still runs and expects the row's name
    // without the part in brackets.
    const bool withShard = QFileInfo(stock + u"/spheretables.scp"_qs).isFile();
    if (withShard) {
        t.shell.setScriptsFolder(stock);
        QTRY_VERIFY_WITH_TIMEOUT(t.shell.shard().index(), 20000);
    }
    // Built after the shard's index has arrived, so the picker has the shard's colour names from
    // the start.
    HuePicker picker(t.shell.hues(), 0x45e);
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    QCOMPARE(picker.list()->accessibleName(), u"Hues"_qs);
    QCOMPARE(picker.search()->accessibleName(), u"Find a hue"_qs);
    QCOMPARE(picker.currentHue(), std::optional<int>(0x45e));
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(picker.list());
    QVERIFY(list);
    bool found = false;
    // The row's place among the accessible children is not assumed; it is found by how its name
    // begins. The found flag keeps the test from passing when no such row is there.
    for (int i = 0; i < list->childCount(); ++i) {
        QAccessibleInterface *row = list->child(i);
        if (row && row->text(QAccessible::Name).startsWith(u"045e"_qs)) {
            found = true;
            QCOMPARE(row->text(QAccessible::Name),
                     withShard ? u"045e  Hue 1118  (color_o_gold)"_qs : u"045e  Hue 1118"_qs);
        }
    }
    QVERIFY2(found, "the current row is among those shown");
    if (withShard) {
        QTest::keyClicks(picker.search(), u"o_gold"_qs); // the shard's name finds its hue
        QCOMPARE(picker.list()->model()->rowCount(), 1);
        QCOMPARE(picker.currentHue(), std::optional<int>(0x45e));
    }
}

void TestHueSwatch::scriptTooltipSaysTheHue_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("column"); // the pointer's
    QTest::addColumn<QString>("said"); // how a paragraph of the answer starts; empty for no answer
    // Columns count from 0, so in COLOR=0455 the value takes columns 6 to 9: 7 is inside it, 6 on
    // its first character, and 2 on the key. In the expression row, column 8 is on the first of
    // two numbers between braces, which gives no single hue to tell.
    QTest::newRow("hex") << u"COLOR=0455"_qs << 7 << u"0455: HairHue #1108"_qs;
    QTest::newRow("its first character") << u"COLOR=0455"_qs << 6 << u"0455: HairHue #1108"_qs;
    QTest::newRow("spaces, any case, a comment") << u"  color = 1109 // dark"_qs << 11 << u"0455: HairHue #1108"_qs;
    QTest::newRow("a shard's name") << u"COLOR=color_o_gold"_qs << 10 << u"color_o_gold = 045e: Hue 1118"_qs;
    QTest::newRow("no hue") << u"COLOR=0"_qs << 6 << u"0: no hue, the art's own colours"_qs;
    QTest::newRow("beyond the file") << u"COLOR=0461"_qs << 7 << u"0461: hue 1121, and "_qs;
    QTest::newRow("on the key") << u"COLOR=0455"_qs << 2 << QString();
    QTest::newRow("on the comment") << u"COLOR=0455 // x"_qs << 13 << QString();
    QTest::newRow("an expression") << u"COLOR={0455 0460}"_qs << 8 << QString();
    QTest::newRow("another key") << u"DYE=0455"_qs << 5 << QString();
    QTest::newRow("a name the shard lacks") << u"COLOR=color_nothing"_qs << 8 << QString();
}

void TestHueSwatch::scriptTooltipSaysTheHue()
{
    QFETCH(QString, line);
    QFETCH(int, column);
    QFETCH(QString, said);
    const QString stock = QStringLiteral(KESTRITH_STOCK_SHARD);
    // The rows that use a name starting with color_ need the shard, including the one whose name
    // the shard lacks: that row means something only once the real names are loaded.
    if (line.contains(u"color_") && !QFileInfo(stock + u"/spheretables.scp"_qs).isFile())
        QSKIP("the stock pack is not there");
    TestShell t;
    t.shell.hues().setClientFolderForRun(m_client);
    if (line.contains(u"color_")) {
        t.shell.setScriptsFolder(stock);
        QTRY_VERIFY_WITH_TIMEOUT(t.shell.shard().index(), 20000);
    }
    t.shell.setGeneratedScript(Window::frmArmors, u"[ITEMDEF i_x]\r\n"_qs + line + u"\r\nNAME=x"_qs);
    // The tested line is the second of the script, block 1 counted from 0. The position is worked
    // out in the document, where a line break counts as one character although the script given
    // has two.
    const int position = t.scriptBox()->document()->findBlockByNumber(1).position() + column;
    const PointerAnswers::Answer answer = PointerAnswers::of(t.scriptBox()).answerAt(position);
    if (said.isEmpty()) {
        // No word on a hue; a colour's name may still be explained as a name.
        QVERIFY2(!answer.text.contains(u"<td bgcolor"_qs) && !answer.text.contains(u"HairHue"_qs), qPrintable(answer.text));
        return;
    }
    // The answer is HTML. Loading it into a document gives plain paragraphs, so the start of one
    // can be compared without the markup around it.
    QTextDocument shown;
    shown.setHtml(answer.text);
    // Other answers (what the name is, where it is defined) may stand beside it.
    bool saidSo = false;
    for (QTextBlock b = shown.begin(); b.isValid(); b = b.next())
        saidSo = saidSo || b.text().startsWith(said);
    QVERIFY2(saidSo, qPrintable(shown.toPlainText()));
    // The part of the text it is about: the value.
    const QString value = t.scriptBox()->document()->toPlainText().mid(answer.start, answer.end - answer.start);
    // The range must begin where the value does. For COLOR=0455 a range giving 455 fails, as
    // neither "=455" nor " 455" is in the line.
    QVERIFY2(!value.isEmpty() && (line.contains(u'=' + value) || line.contains(u' ' + value)), qPrintable(value));
    // Without a hues file, nothing is said.
    t.shell.hues().setClientFolderForRun(m_dir.filePath(u"nothing here"_qs));
    const QString without = PointerAnswers::of(t.scriptBox()).answerAt(position).text;
    // Looks for the words up to the colon, such as "0455:", since an answer from elsewhere may
    // still be given at this position.
    QVERIFY2(!without.contains(u"<td bgcolor"_qs) && !without.contains(said.left(said.indexOf(u':') + 1)),
             qPrintable(without));
}

void TestHueSwatch::scriptTooltipShowsTheColours()
{
    TestShell t;
    t.shell.hues().setClientFolderForRun(m_client);
    // The box has to be shown and laid out, because the pointer's place is taken from the cursor's
    // rectangle on screen.
    t.shell.showWindow(Window::frmCode);
    QPlainTextEdit *box = t.scriptBox();
    QVERIFY(QTest::qWaitForWindowExposed(box->window()));
    t.shell.setGeneratedScript(Window::frmArmors, u"[ITEMDEF i_x]\r\nCOLOR=0455\r\nNAME=x"_qs);
    QTextCursor at(box->document()->findBlockByNumber(1));
    // Column 8 of COLOR=0455 is the first 5, well inside the number.
    at.setPosition(at.position() + 8);
    const QPoint point = box->cursorRect(at).center();
    QHelpEvent help(QEvent::ToolTip, point, box->viewport()->mapToGlobal(point));
    QApplication::sendEvent(box->viewport(), &help);
    QWidget *tip = nullptr;
    // Qt gives the tooltip's window this object name, and it may appear a moment after the event.
    // The search is repeated until a visible one is found, and the assignment inside the condition
    // keeps it for the grab below.
    QTRY_VERIFY((tip = [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == u"qtooltip_label" && w->isVisible())
                return w;
        return static_cast<QWidget *>(nullptr);
    }()));
    // Some row of the tip's pixels runs through the ramp's 32 colours in order.
    const QImage image = tip->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Equal neighbours are not merged in this list, while the runs read from the tip are merged.
    // The match therefore needs a ramp in which adjacent colours differ, as the one for hue 1109
    // must.
    QList<quint32> wanted;
    for (int i = 0; i < 32; ++i)
        wanted.append(HuesFixture::rgb(1109, i));
    bool found = false;
    for (int y = 0; y < image.height() && !found; ++y) {
        QList<quint32> runs;
        for (int x = 0; x < image.width(); ++x) {
            const quint32 c = image.pixel(x, y) & 0xffffff;
            if (runs.isEmpty() || runs.last() != c)
                runs.append(c);
        }
        found = containsRun(runs, wanted);
    }
    QVERIFY2(found, "the tooltip draws the ramp's colours");
    QToolTip::hideText();
}

// Builds the application object the windows need and runs the slots. The moc file included after
// it holds the meta-object code of the class, which has to be compiled here because the class is
// declared in this source and not in a header.
QTEST_MAIN(TestHueSwatch)
#include "tst_hueswatch.moc"

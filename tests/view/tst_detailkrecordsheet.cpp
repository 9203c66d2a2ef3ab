// The card detail sheet: its position and actions over a book, browsing off,
// the hot keys while shown, one panel per question type, the page keys that
// reach a picture card's frame, and closing.

#include "booksheetfixture.h"

#include "detailkrecordsheet.h"
#include "imageframe.h"
#include "questionbase.h"
#include "vetestmain.h"

#include <QAction>
#include <QLabel>
#include <QPointer>
#include <QShortcut>
#include <QSignalSpy>

using namespace BookSheetFixture;

namespace {

// Runs the detail sheet over a book of five cards with ids 651 to 655, which the tests address by
// position 0 to 4. Positions 0, 1 and 4 share one panel type, 2 is a picture card and 3 has no
// panel. Every test function and data row gets a fresh sheet, enters a card and then moves by
// emitting the shortcuts' signals or triggering the actions. What is compared afterwards is the
// current position, the progress text, the enabled actions and the panel in view.
int cardId(int position)
{
    return 651 + position;
}

// The list keeps the order of navigationActions(): the first two go off on the first card and the
// last two on the last card.
QList<bool> enabled(const DetailKrecordSheet &sheet)
{
    QList<bool> states;
    for (QAction *action : sheet.navigationActions())
        states << action->isEnabled();
    return states;
}

// Takes a count from 1, so callers add one to the sheet's position: card 0 of five is position(1,
// 5), a red 1 followed by /5.
QString position(int n, int of)
{
    return QStringLiteral("<span style=\"color:red;\">%1</span><span>/%2</span>").arg(n).arg(of);
}

} // namespace

class TestDetailKrecordSheet : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(openBookWorld()); }
    void init();
    void cleanup();

    void positions_data();
    void positions();
    void browsingOff();
    void hotKeysOnlyWhileShown();
    void panelsPerQuestionType();
    void pageKeysReachThePictureFrame();
    void closing();

private:
    void press(const char *key);

    DetailKrecordSheet *m_sheet = nullptr;
};

void TestDetailKrecordSheet::init()
{
    m_sheet = new DetailKrecordSheet;
    m_sheet->resize(480, 560);
}

// Runs after a failed check too, so a test that returns early still gives up its sheet, which has
// no parent to delete it.
void TestDetailKrecordSheet::cleanup()
{
    delete m_sheet;
    m_sheet = nullptr;
}

// Emitting activated() goes round Qt's own test for a disabled shortcut, so that test is made here
// by hand. The key must equal the shortcut's object name; a name that matches none presses nothing
// and reports nothing.
void TestDetailKrecordSheet::press(const char *key)
{
    for (QShortcut *shortcut : m_sheet->hotKeys())
        if (shortcut->objectName() == QLatin1String(key) && shortcut->isEnabled())
            emit shortcut->activated();
}

void TestDetailKrecordSheet::positions_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<QList<bool>>("actions");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<int>("after");
    QTest::addColumn<QList<bool>>("actionsAfter");
    const QList<bool> all{true, true, true, true};
    QTest::newRow("first, then Right")
        << 0 << QList<bool>{false, false, true, true} << QStringList{"hotkey_Right"} << 1 << all;
    QTest::newRow("inner, Ctrl+Home") << 2 << all << QStringList{"hotkey_CtrlHome"} << 0
                                      << QList<bool>{false, false, true, true};
    QTest::newRow("last: Right and Ctrl+End stay")
        << 4 << QList<bool>{true, true, false, false}
        << QStringList{"hotkey_Right", "hotkey_CtrlEnd"} << 4
        << QList<bool>{true, true, false, false};
    QTest::newRow("first: Left stays") << 0 << QList<bool>{false, false, true, true}
                                       << QStringList{"hotkey_Left"} << 0
                                       << QList<bool>{false, false, true, true};
    // Ctrl+End goes from 0 to 4 and Left back to 3, an inner card, so all four actions are on
    // again.
    QTest::newRow("Ctrl+End, Left") << 0 << QList<bool>{false, false, true, true}
                                    << QStringList{"hotkey_CtrlEnd", "hotkey_Left"} << 3 << all;
}

void TestDetailKrecordSheet::positions()
{
    QFETCH(int, start);
    QFETCH(QList<bool>, actions);
    QFETCH(QStringList, keys);
    QFETCH(int, after);
    QFETCH(QList<bool>, actionsAfter);
    m_sheet->enter(book(kDetailBook), cardId(start), 0, true);
    m_sheet->show();
    QCOMPARE(m_sheet->title(), QStringLiteral("  Detail  "));
    QCOMPARE(m_sheet->current(), start);
    QCOMPARE(m_sheet->progressLabel()->text(), position(start + 1, 5));
    QCOMPARE(enabled(*m_sheet), actions);
    // The temporary byte array lives until press() returns, which is as long as the pointer is
    // needed.
    for (const QString &key : keys)
        press(key.toLatin1().constData());
    QCOMPARE(m_sheet->current(), after);
    QCOMPARE(m_sheet->progressLabel()->text(), position(after + 1, 5));
    QCOMPARE(enabled(*m_sheet), actionsAfter);
    // The bar's "next record" moves as the key does, and nothing past the end.
    m_sheet->navigationActions().at(3)->trigger();
    m_sheet->navigationActions().at(2)->trigger();
    // Rows arrive here at 0, 1, 3 or 4, and the two triggers must bring each of them to 4, the
    // last of the five.
    QCOMPARE(m_sheet->current(), 4);
}

// With the last argument of enter() false the card is shown without any means to move: the
// shortcuts still exist, but showing the sheet must not enable them.
void TestDetailKrecordSheet::browsingOff()
{
    m_sheet->enter(book(kDetailBook), cardId(2), 1, false);
    m_sheet->show();
    QCOMPARE(m_sheet->progressLabel()->text(), QString());
    QCOMPARE(enabled(*m_sheet), (QList<bool>{false, false, false, false}));
    // Fixes the number first, since the loop below would pass on an empty list.
    QCOMPARE(m_sheet->hotKeys().size(), 6);
    for (QShortcut *shortcut : m_sheet->hotKeys())
        QVERIFY(!shortcut->isEnabled());
    // A card that is not in the book shows nothing, with everything off.
    m_sheet->enter(book(kDetailBook), 999, 0, true);
    QCOMPARE(m_sheet->current(), -1);
    QVERIFY(!m_sheet->currentPanel());
    QCOMPARE(enabled(*m_sheet), (QList<bool>{false, false, false, false}));
}

// The shortcuts are children of the sheet just while it is shown, though hotKeys() lists them at
// other times too. They have application context, so one left in place on a hidden sheet could
// take keys meant for another.
void TestDetailKrecordSheet::hotKeysOnlyWhileShown()
{
    m_sheet->enter(book(kDetailBook), cardId(0), 0, true);
    QVERIFY(m_sheet->findChildren<QShortcut *>(QString(), Qt::FindDirectChildrenOnly).isEmpty());
    m_sheet->show();
    QStringList names;
    for (QShortcut *shortcut : m_sheet->findChildren<QShortcut *>(QString(), Qt::FindDirectChildrenOnly)) {
        names << shortcut->objectName();
        QCOMPARE(shortcut->context(), Qt::ApplicationShortcut);
        QVERIFY(shortcut->isEnabled());
    }
    // The order counts as well: the check below picks Ctrl+PgDown by its index, 3.
    QCOMPARE(names, (QStringList{"hotkey_CtrlHome", "hotkey_CtrlEnd", "hotkey_CtrlPgUp",
                                 "hotkey_CtrlPgDown", "hotkey_Left", "hotkey_Right"}));
    QCOMPARE(m_sheet->hotKeys().at(3)->key(), QKeySequence(Qt::CTRL + Qt::Key_PageDown));
    m_sheet->hide();
    QVERIFY(m_sheet->findChildren<QShortcut *>(QString(), Qt::FindDirectChildrenOnly).isEmpty());
    m_sheet->show();
    QCOMPARE(m_sheet->findChildren<QShortcut *>(QString(), Qt::FindDirectChildrenOnly).size(), 6);
    // The real key reaches the sheet's shortcut.
    QVERIFY(QTest::qWaitForWindowActive(m_sheet));
    // press() skips the key binding, so this is the place where it is tested. Shortcut matching in
    // Qt depends on the active window, hence the wait.
    QTest::keyClick(m_sheet, Qt::Key_Right);
    QCOMPARE(m_sheet->current(), 1);
}

void TestDetailKrecordSheet::panelsPerQuestionType()
{
    m_sheet->enter(book(kDetailBook), cardId(0), 0, true);
    m_sheet->show();
    // A QPointer turns null if the sheet deletes the panel, so the later checks can't read a dead
    // widget.
    QPointer<QWidget> normal = m_sheet->currentPanel();
    QVERIFY(normal);
    QCOMPARE(normal->objectName(), QStringLiteral("matchedPanel"));
    QVERIFY(normal->isVisible());
    // Labels hidden inside the panel are passed over, so text left in an unused one does not count
    // as shown.
    auto showsText = [](QWidget *panel, const QString &text) {
        for (QLabel *label : panel->findChildren<QLabel *>())
            if (label->isVisibleTo(panel) && label->text().contains(text))
                return true;
        return false;
    };
    QVERIFY(showsText(normal, QStringLiteral("q651")));

    // The same type: the panel is refilled, not made again.
    press("hotkey_Right");
    QCOMPARE(m_sheet->currentPanel(), normal.data());
    QVERIFY(showsText(normal, QStringLiteral("q652")));
    QVERIFY(!showsText(normal, QStringLiteral("q651")));

    // Another type brings its own panel and hides the former.
    press("hotkey_Right");
    QPointer<QWidget> picture = m_sheet->currentPanel();
    QVERIFY(picture && picture != normal);
    QVERIFY(picture->isVisible());
    QVERIFY(!normal->isVisible());

    // A card without a panel leaves the centre empty; position and actions go on.
    press("hotkey_Right");
    QVERIFY(!m_sheet->currentPanel());
    QVERIFY(!picture->isVisible());
    QVERIFY(!normal->isVisible());
    QCOMPARE(m_sheet->progressLabel()->text(), position(4, 5));
    QCOMPARE(enabled(*m_sheet), (QList<bool>{true, true, true, true}));

    press("hotkey_Right");
    // Back on the first type, after a picture and an empty centre, the very same panel must
    // return: panels are kept by type and hidden, not deleted, while browsing.
    QCOMPARE(m_sheet->currentPanel(), normal.data());
    QVERIFY(normal->isVisible());
    QVERIFY(showsText(normal, QStringLiteral("q655")));
    // Five cards and four moves have made two panels, one for each type that has one.
    QCOMPARE(m_sheet->findChildren<QuestionBase *>(QStringLiteral("matchedPanel")).size(), 2);
}

void TestDetailKrecordSheet::pageKeysReachThePictureFrame()
{
    // A flag left on by a crash is put off when the sheet is built.
    AppPref::instance()->setValue(QStringLiteral("detail_krecord_sheet"), true, false);
    // The flag is cleared in the constructor, and m_sheet was built by init() before the flag was
    // set, so it takes another sheet to see it.
    delete new DetailKrecordSheet;
    QVERIFY(!AppPref::instance()->value(QStringLiteral("detail_krecord_sheet")).toBool());

    m_sheet->enter(book(kDetailBook), cardId(2), 0, true);
    m_sheet->show();
    QVERIFY(!AppPref::instance()->value(QStringLiteral("detail_krecord_sheet")).toBool());
    QWidget *panel = m_sheet->currentPanel();
    // The panel carries its picture frame as a dynamic property; the cast gives null if the object
    // is of another class.
    auto *frame = qobject_cast<ImageFrame *>(panel->property("sender_object").value<QObject *>());
    QVERIFY(frame);
    QCOMPARE(frame->currentIndex(), 0);
    press("hotkey_CtrlPgDown");
    QCOMPARE(frame->currentIndex(), 1);
    press("hotkey_CtrlPgUp");
    QCOMPARE(frame->currentIndex(), 0);

    // On a card without a picture frame the keys do nothing.
    press("hotkey_Left");
    QVERIFY(!m_sheet->currentPanel()->property("sender_object").isValid());
    press("hotkey_CtrlPgDown");
    QCOMPARE(m_sheet->current(), 1);
    // The picture panel is hidden but still alive, so its frame can be read here and must not have
    // turned a page.
    QCOMPARE(frame->currentIndex(), 0);

    // Opened on a given picture.
    m_sheet->onOK();
    m_sheet->enter(book(kDetailBook), cardId(2), 1, false);
    // Closing deleted the former panel, so the frame has to be fetched again from the new one. Its
    // start picture is the third argument of enter(), which counts even with browsing off.
    frame = qobject_cast<ImageFrame *>(
        m_sheet->currentPanel()->property("sender_object").value<QObject *>());
    QVERIFY(frame);
    QCOMPARE(frame->currentIndex(), 1);
}

void TestDetailKrecordSheet::closing()
{
    m_sheet->enter(book(kDetailBook), cardId(0), 0, true);
    m_sheet->show();
    press("hotkey_CtrlEnd");
    QPointer<QWidget> panel = m_sheet->currentPanel();
    QSignalSpy back(m_sheet, &VeSheet::goBack);
    m_sheet->onOK();
    // The panel must be gone as soon as onOK() returns, with no turn of the event loop between.
    QVERIFY(!panel);
    QVERIFY(!m_sheet->currentPanel());
    QVERIFY(!m_sheet->isVisible());
    QCOMPARE(back.count(), 1);
    QVERIFY(m_sheet->findChildren<QShortcut *>(QString(), Qt::FindDirectChildrenOnly).isEmpty());
    // A closed sheet can be used again: enter() makes a new panel even before the sheet is shown.
    m_sheet->enter(book(kDetailBook), cardId(1), 0, true);
    QVERIFY(m_sheet->currentPanel());
    QCOMPARE(m_sheet->current(), 1);
}

VE_TEST_MAIN(TestDetailKrecordSheet)
#include "tst_detailkrecordsheet.moc"

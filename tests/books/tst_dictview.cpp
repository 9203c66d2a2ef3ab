// The dictionary view and sheet: searching as the user types, the record of
// an exact match, rank marks, "remember", the rank area of a row, the history
// popup's place and when it hides, a new user's first showing, "Clear Cache",
// the bottom entries' look, and leaving the sheet.

#include "dictdelegate.h"
#include "dictfixture.h"
#include "dictsheet.h"
#include "dictview.h"
#include "dictviewform.h"
#include "historylistwidget.h"
#include "questionbase.h"
#include "uxmessagebox.h"
#include "uxskinitemmodel.h"
#include "vetestmain.h"
#include "whenshown.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QToolBar>

namespace {

// The darkest grey level of a tool-bar entry as drawn over the bar: its text.
int darkest(QWidget *entry)
{
    // geometry() is in the coordinates of the parent, which is what the parent's grab() expects.
    // The level starts at white and can only fall from there.
    const QImage image = entry->parentWidget()->grab(entry->geometry()).toImage();
    int level = 255;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            level = qMin(level, qGray(image.pixel(x, y)));
    return level;
}

} // namespace

using namespace DictFixture;

// One sheet and one database serve all the tests, and init() calls start() on the sheet before
// each test and each data row. What a test writes to mems stays there, so the words are chosen
// with care: "able" and "zoo" get marked, while "arc" and "apple" must still be unmarked when
// their tests check them. Tests that hide or resize the sheet put it back, because later ones
// click on it and ask whether its parts are visible.
class TestDictView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void typingRestartsTimer();
    void exactMatchShowsRecord();
    void noResults();
    void returnAddsHistoryOnlyAfterMatch();
    void tipIsNotSearched();
    void rankMarkAndRemember();
    void failingMarkLeavesRow();
    void leavingEmitsOnce();
    void hiddenViewIgnoresTheSharedMenu();
    void rankAreaClick_data();
    void rankAreaClick();
    void popupGeometry_data();
    void popupGeometry();
    void popupHides_data();
    void popupHides();
    void newUserClearsNextShowing();
    void clearCache_data();
    void clearCache();
    void bottomEntriesShowTheirState();

private:
    DictSheet *m_sheet = nullptr;
    DictView *view() const { return m_sheet->view(); }
    Ui_dictView *ui() const { return m_sheet->view()->form(); }
    // Runs the search at once instead of waiting for the 250 ms search timer, so callers can check
    // the list on the next line.
    void search(const QString &text)
    {
        ui()->wordEdit->setText(text);
        view()->onSearch();
    }
    QString m_file;
};

void TestDictView::initTestCase()
{
    m_file = build(QStringLiteral("dictview"));
    QVERIFY(!m_file.isEmpty());
    const QString root = QStringLiteral(VELMORA_OUTPUT_DIR "/skin");
    UxSkinItemModel::instance()->setSkinRootDir(root);
    UxSkinItemModel::instance()->setCurrentSkin(
        UxSkinItemModel::instance()->skin(root + QStringLiteral("/default")));
    // The sheet is created after the database and the skin are in place. It has to be exposed
    // before the tests start, as isVisible() is false for children of a hidden window.
    m_sheet = new DictSheet;
    m_sheet->resize(700, 500);
    m_sheet->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_sheet));
}

void TestDictView::init()
{
    // failingMarkLeavesRow() leaves its trigger in the database. If it stayed, later tests could
    // not insert into mems.
    exec(QStringLiteral("drop trigger if exists refuse"));
    m_sheet->start();
}

void TestDictView::typingRestartsTimer()
{
    // The timers are looked up by object name, so these names are part of what the view has to
    // keep.
    auto *timer = view()->findChild<QTimer *>(QStringLiteral("searchTimer"));
    QVERIFY(timer);
    QCOMPARE(timer->interval(), 250);
    QCOMPARE(view()->findChild<QTimer *>(QStringLiteral("selectionTimer"))->interval(), 150);
    ui()->wordEdit->clear();
    ui()->wordEdit->setFocus();
    QTest::keyClicks(ui()->wordEdit, QStringLiteral("apple"));
    // Straight after the five keys the timer is still running and the list is empty. The word is
    // searched once the typing has paused for 250 ms, which QTRY_COMPARE waits for.
    QVERIFY(timer->isActive());
    QCOMPARE(ui()->listWidget->count(), 0);
    QTRY_COMPARE(ui()->listWidget->count(), 1);
    QCOMPARE(ui()->listWidget->item(0)->text(), QStringLiteral("apple"));
}

void TestDictView::exactMatchShowsRecord()
{
    search(QStringLiteral("APPLE"));
    QCOMPARE(ui()->listWidget->count(), 1);
    // The record is shown because the text matches a headword in another case, not because a row
    // was selected. With no current row, "remember" has no word to act on and stays disabled.
    QVERIFY(!ui()->listWidget->currentItem());
    QVERIFY(view()->questionPanel());
    QVERIFY(view()->questionPanel()->isVisible());
    QCOMPARE(view()->questionPanel()->objectName(), QStringLiteral("dictview_question"));
    QVERIFY(!m_sheet->rememberAction()->isEnabled());
    QVERIFY(view()->exactMatch());
}

void TestDictView::noResults()
{
    // The first search brings up the panel and an exact match, so that the second one has
    // something to take away.
    search(QStringLiteral("apple"));
    search(QStringLiteral("zzz"));
    QCOMPARE(ui()->listWidget->count(), 0);
    QVERIFY(!view()->questionPanel()->isVisible());
    QVERIFY(!view()->exactMatch());
}

void TestDictView::returnAddsHistoryOnlyAfterMatch()
{
    view()->onClearHistory();
    // "ab" is the start of several words but no headword itself, so Return has no confirmed word
    // to store.
    search(QStringLiteral("ab"));
    QTest::keyClick(ui()->wordEdit, Qt::Key_Return);
    QCOMPARE(view()->historyWidget()->getCurrentUserItemCount(), 0);
    ui()->listWidget->setCurrentRow(1);
    // The wait outlasts the 150 ms selection timer. By then the selected row has become the
    // confirmed word, and the same key press adds it to the history.
    QTest::qWait(200);
    QTest::keyClick(ui()->wordEdit, Qt::Key_Return);
    QVERIFY(view()->historyWidget()->getCurrentUserItemCount() > 0);
    QVERIFY(m_sheet->clearCacheAction()->isEnabled());
}

void TestDictView::tipIsNotSearched()
{
    view()->showTip(true);
    QCOMPARE(ui()->wordEdit->text(), DictView::tipText());
    // While the tip stands in the edit, a search must treat it as empty input: no rows and no
    // clear button.
    view()->onSearch();
    QCOMPARE(ui()->listWidget->count(), 0);
    QVERIFY(ui()->clearButton->isHidden());
    // This is the state after typing behind the tip. The search strips the tip from the front,
    // leaves "arc" in the edit and finds its one row.
    ui()->wordEdit->setText(DictView::tipText() + QStringLiteral("arc"));
    view()->onSearch();
    QCOMPARE(ui()->wordEdit->text(), QStringLiteral("arc"));
    QCOMPARE(ui()->listWidget->count(), 1);
    QVERIFY(!ui()->clearButton->isHidden());
}

void TestDictView::rankMarkAndRemember()
{
    search(QStringLiteral("able"));
    ui()->listWidget->setCurrentRow(0);
    QVERIFY(m_sheet->rememberAction()->isEnabled());
    m_sheet->rememberAction()->trigger();
    // The action works as a push button: it must not stay checked after it was triggered.
    QVERIFY(!m_sheet->rememberAction()->isChecked());
    QListWidgetItem *item = ui()->listWidget->item(0);
    // In the row's data, UserRole + 1 holds the rank and UserRole + 3 tells whether the word is
    // being studied. UserRole + 2 reads 0 for a word just remembered.
    QCOMPARE(item->data(Qt::UserRole + 2).toInt(), 0);
    QVERIFY(item->data(Qt::UserRole + 3).toBool());
    QVERIFY(!m_sheet->rememberAction()->isEnabled());
    QCOMPARE(scalar(QStringLiteral("select count(*) from mems where krid = ? and uid = ?"),
                    {krecord(dictId(QStringLiteral("able"))), user(1)})
                 .toInt(),
             1);
    // The action is found by its rank, as the texts depend on the settings of the kbase.
    QAction *known = nullptr;
    for (QAction *a : view()->studyLevelMenu()->actions())
        if (a->data().toInt() == 5)
            known = a;
    QVERIFY(known);
    view()->onMenuTriggered(known);
    QCOMPARE(item->data(Qt::UserRole + 1).toInt(), 5);
    // Still one row: choosing a rank for a word that is already studied changes its mems row and
    // does not add a second one.
    QCOMPARE(scalar(QStringLiteral("select count(*) from mems where krid = ? and uid = ?"),
                    {krecord(dictId(QStringLiteral("able"))), user(1)})
                 .toInt(),
             1);
    QVERIFY(view()->property("rankChanged").toBool());
}

void TestDictView::failingMarkLeavesRow()
{
    search(QStringLiteral("arc"));
    ui()->listWidget->setCurrentRow(0);
    // "arc" has no mems row yet, so learn() has to insert one, and the trigger makes that insert
    // fail inside the database.
    exec(QStringLiteral("create trigger refuse before insert on mems begin "
                         "select raise(abort, 'refused'); end"));
    view()->learn();
    QListWidgetItem *item = ui()->listWidget->item(0);
    // The row may be marked only after the write went through. rankChanged was true at the end of
    // the test before, so this also relies on start() having cleared it.
    QVERIFY(!item->data(Qt::UserRole + 3).toBool());
    QVERIFY(!view()->property("rankChanged").toBool());
    QVERIFY(m_sheet->rememberAction()->isEnabled());
}

void TestDictView::leavingEmitsOnce()
{
    QSignalSpy finished(m_sheet, &DictSheet::dictFinished);
    // Nothing was marked since start(), so leaving must not announce a change.
    m_sheet->onOK();
    QCOMPARE(finished.count(), 0);
    m_sheet->start();
    m_sheet->show();
    search(QStringLiteral("zoo"));
    ui()->listWidget->setCurrentRow(0);
    view()->learn();
    // The first call reports the word learned above, and the second has nothing new to report,
    // which makes one signal in total.
    m_sheet->onOK();
    m_sheet->onOK();
    QCOMPARE(finished.count(), 1);
    // The tests after this one need the sheet on screen again.
    m_sheet->show();
}

void TestDictView::hiddenViewIgnoresTheSharedMenu()
{
    // The card list of a book of the dictionary's kbase pops the same menu:
    // a choice there must not mark the word current in the hidden dictionary.
    search(QStringLiteral("apple"));
    // The selected row gives the menu a word to mark. Without it the test would pass even if the
    // hidden view did react.
    ui()->listWidget->setCurrentRow(0);
    const QString word = krecord(dictId(QStringLiteral("apple")));
    QMenu *menu = DictDelegate::rankMenu(kbase(1));
    QVERIFY(menu);
    QAction *known = nullptr;
    for (QAction *action : menu->actions())
        if (action->data().toInt() == 5)
            known = action;
    QVERIFY(known);
    m_sheet->hide();
    // Triggering the action reaches whatever is connected to the shared menu, as a choice made
    // from the card list would.
    known->trigger();
    // Shown again before the checks, so that a failing comparison does not leave the sheet hidden
    // for the tests that follow.
    m_sheet->show();
    // Counts the rows of all users for this word, so no earlier test may mark "apple".
    QCOMPARE(scalar(QStringLiteral("select count(*) from mems where krid = ?"), {word}).toInt(), 0);
    QCOMPARE(view()->property("rankChanged").toBool(), false);
}

// fromRight is the distance in pixels from the last pixel of the row. Distances 0 to 25 lie inside
// the rank area, which makes it 26 pixels wide. The value -1 is no distance but asks for a point
// 10 pixels from the left edge.
void TestDictView::rankAreaClick_data()
{
    QTest::addColumn<int>("fromRight");
    QTest::addColumn<bool>("menu");
    QTest::newRow("right edge") << 0 << true;
    QTest::newRow("left edge of the rank area") << 25 << true;
    QTest::newRow("just outside it") << 26 << false;
    QTest::newRow("on the word") << -1 << false;
}

void TestDictView::rankAreaClick()
{
    QFETCH(int, fromRight);
    QFETCH(bool, menu);
    const QString krid = krecord(dictId(QStringLiteral("abcd")));
    // The old row goes first because the insert uses the same _id for each data row. Level 12
    // gives the word a rank above 0, so the menu has a current rank to highlight.
    exec(QStringLiteral("delete from mems where krid = ?"), {krid});
    exec(QStringLiteral("insert into mems (id, _id, uid, krid, kbid, level, krid0, df, nrt, sync) "
                        "values ((select ifnull(max(id), 0) + 1 from mems), ?, ?, ?, ?, 12, ?, "
                        "0, 1000, 0)"),
         {oid('d', 900), user(1), krid, kbase(1), krid});
    search(QStringLiteral("ab"));
    QListWidget *list = ui()->listWidget;
    // value(0) gives a null pointer when the word is not listed, and the check below then stops
    // the test.
    QListWidgetItem *item = list->findItems(QStringLiteral("abcd"), Qt::MatchExactly).value(0);
    QVERIFY(item);
    const int rank = item->data(Qt::UserRole + 1).toInt();
    QVERIFY(rank > 0);
    const QRect rect = list->visualItemRect(item);
    const QPoint at(fromRight < 0 ? rect.left() + 10 : rect.right() - fromRight, rect.center().y());
    // A synthetic click carries its position in the event and does not move the cursor. Setting
    // the cursor as well keeps both in agreement for code that reads QCursor::pos().
    QCursor::setPos(list->viewport()->mapToGlobal(at));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QMenu *rankMenu = view()->studyLevelMenu();
    // Inside the area the click opens the menu. Outside it the click just selects the row.
    QCOMPARE(rankMenu->isVisible(), menu);
    QCOMPARE(list->currentItem(), item);
    if (menu) {
        // The menu is shared by the rows, so on opening it must have been updated for this one:
        // the action of the row's own rank has the _c picture and the others the plain one.
        for (QAction *a : rankMenu->actions()) {
            const QString file =
                a->objectName() + (a->data().toInt() == rank ? "_c.png" : ".png");
            const QImage expected(UxSkinItemModel::instance()->priorSkinPath(file));
            QCOMPARE(a->icon().pixmap(expected.size()).toImage().convertToFormat(
                         QImage::Format_ARGB32),
                     expected.convertToFormat(QImage::Format_ARGB32));
        }
        // An open popup menu would take the mouse input meant for the next steps.
        rankMenu->hide();
    }
    // Either way the row's record follows the selection.
    QTRY_COMPARE(ui()->wordEdit->text(), QStringLiteral("abcd"));
    QVERIFY(view()->questionPanel()->isVisible());
}

void TestDictView::popupGeometry_data()
{
    QTest::addColumn<int>("viewWidth");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("besideButton");
    // Below a view width of 400 the popup is 30 pixels narrower than the view, so 399 gives 369,
    // and it sits at x = 7. From 400 on its width stays at 400, and its place follows the history
    // button.
    QTest::newRow("narrow") << 399 << QSize(369, 450) << false;
    QTest::newRow("400") << 400 << QSize(400, 450) << true;
    QTest::newRow("wide") << 600 << QSize(400, 450) << true;
}

void TestDictView::popupGeometry()
{
    QFETCH(int, viewWidth);
    QFETCH(QSize, size);
    QFETCH(bool, besideButton);
    const QSize before = m_sheet->size();
    // Resizes the sheet by as much as the view has to change, which keeps the margins around the
    // view out of the sum. The limit lies between 399 and 400, so the next line makes sure the
    // width came out exactly. A height of 900 leaves room for the 450 of the popup.
    m_sheet->resize(m_sheet->width() - view()->width() + viewWidth, 900);
    QCOMPARE(view()->width(), viewWidth);
    view()->onHistoryWidget();
    HistoryListWidget *popup = view()->historyWidget();
    QVERIFY(popup->isVisible());
    QCOMPARE(popup->size(), size);
    QCOMPARE(popup->x(), besideButton ? ui()->hisRecToolButton->x() - 370 : 7);
    // The same call that opened the popup closes it again.
    view()->onHistoryWidget();
    QVERIFY(!popup->isVisible());
    m_sheet->resize(before);
}

void TestDictView::popupHides_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("hidden");
    QTest::newRow("key press") << "key" << true;
    // A key held down sends repeats. Those must leave the popup open, while a fresh press closes
    // it.
    QTest::newRow("repeated key") << "repeat" << false;
    QTest::newRow("click outside") << "outside" << true;
    QTest::newRow("click within its frame") << "inside" << false;
    QTest::newRow("click on the result list") << "list" << true;
}

void TestDictView::popupHides()
{
    QFETCH(QString, how);
    QFETCH(bool, hidden);
    search(QStringLiteral("ab"));
    HistoryListWidget *popup = view()->historyWidget();
    view()->onHistoryWidget();
    QVERIFY(popup->isVisible());
    if (how == QLatin1String("key")) {
        QTest::keyClick(view(), Qt::Key_A);
    } else if (how == QLatin1String("repeat")) {
        // Built by hand because the last argument marks the event as an auto-repeat, which
        // keyClick() has no way to say.
        QKeyEvent repeated(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"), true);
        QApplication::sendEvent(view(), &repeated);
    } else if (how == QLatin1String("outside")) {
        // Guards the test itself: if the popup covered this point, the click would test the
        // "inside" case.
        QVERIFY(!popup->geometry().contains(QPoint(2, 2)));
        QTest::mouseClick(view(), Qt::LeftButton, {}, QPoint(2, 2));
    } else if (how == QLatin1String("inside")) {
        // Sent to the view and not to the popup, so the view has to compare the position with the
        // popup's frame.
        QTest::mouseClick(view(), Qt::LeftButton, {}, popup->geometry().center());
    } else {
        // This click goes to the viewport of the list, and the popup has to close for it just as
        // for one on the view itself.
        QTest::mouseClick(ui()->listWidget->viewport(), Qt::LeftButton, {}, QPoint(10, 5));
    }
    QCOMPARE(popup->isHidden(), hidden);
    // The "repeat" and "inside" rows leave the popup open. As onHistoryWidget() toggles, the next
    // row would then close it instead of opening it.
    popup->hide();
}

void TestDictView::newUserClearsNextShowing()
{
    AppPref *pref = AppPref::instance();
    search(QStringLiteral("apple"));
    // First a plain hide and show, which must keep the word and its result. It proves that the
    // clearing further down comes from the flag and not from the showing.
    m_sheet->hide();
    m_sheet->show();
    QCOMPARE(ui()->listWidget->count(), 1);
    QCOMPARE(ui()->wordEdit->text(), QStringLiteral("apple"));

    m_sheet->hide();
    pref->setValue(QStringLiteral("login_user_changed"), true);
    m_sheet->show();
    QCOMPARE(ui()->listWidget->count(), 0);
    QCOMPARE(ui()->wordEdit->text(), DictView::tipText());
    QVERIFY(!view()->questionPanel()->isVisible());
    // The flag works once: the showing that acts on it also resets it, so the next one keeps its
    // contents again.
    QCOMPARE(pref->value(QStringLiteral("login_user_changed")).toBool(), false);
}

void TestDictView::clearCache_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("cleared");
    QTest::newRow("yes") << int(QDialogButtonBox::Yes) << true;
    QTest::newRow("no") << int(QDialogButtonBox::No) << false;
}

void TestDictView::clearCache()
{
    QFETCH(int, answer);
    QFETCH(bool, cleared);
    exec(QStringLiteral("delete from dict_histories"));
    // One row belongs to another user and one to another kbase. With the two words added below
    // that makes four rows, of which "yes" may remove two.
    exec(QStringLiteral("insert into dict_histories (id, uid, kbid, search_string, answer) values "
                        "(1000, ?, ?, 'theirs', 'x'), (1001, ?, ?, 'other kbase', 'y')"),
         {user(2), kbase(1), user(1), kbase(2)});
    HistoryListWidget *history = view()->historyWidget();
    history->addHisRec(QStringLiteral("apple"));
    history->addHisRec(QStringLiteral("zoo"));
    // The words were added directly to the widget, so the view is told to bring its "Clear Cache"
    // action up to date.
    view()->onUpdateUiState();
    QVERIFY(m_sheet->clearCacheAction()->isEnabled());

    // Has to be set up before trigger(): the checks right after that call already expect the
    // answer to have taken effect. The answer is captured by value, as the function runs later.
    whenShown(nullptr, [answer](UxMessageBox *box) {
        box->buttonBox()->button(QDialogButtonBox::StandardButton(answer))->click();
    });
    m_sheet->clearCacheAction()->trigger();
    // Like "remember", this action must not stay checked, whichever answer was given.
    QVERIFY(!m_sheet->clearCacheAction()->isChecked());
    QCOMPARE(history->getCurrentUserItemCount() > 0, !cleared);
    // Only the current user's rows of the dictionary's kbase go.
    QCOMPARE(scalar(QStringLiteral("select count(*) from dict_histories")).toInt(),
             cleared ? 2 : 4);
    // The action and the button of the popup follow the same state: disabled once the user has no
    // entries, enabled while some are left.
    QCOMPARE(m_sheet->clearCacheAction()->isEnabled(), !cleared);
    QCOMPARE(history->clearButton()->isEnabled(), !cleared);
}

void TestDictView::bottomEntriesShowTheirState()
{
    QWidget *remember = m_sheet->bottomBar()->widgetForAction(m_sheet->rememberAction());
    // The state is set directly on the action to compare two drawings of the same entry. start()
    // runs again before another test depends on it.
    m_sheet->rememberAction()->setEnabled(true);
    const int enabled = darkest(remember);
    m_sheet->rememberAction()->setEnabled(false);
    const int disabled = darkest(remember);
    // A disabled entry reads clearly paler than an enabled one.
    QVERIFY2(disabled - enabled > 40, qPrintable(QStringLiteral("%1 %2").arg(enabled).arg(disabled)));
}

VE_TEST_MAIN(TestDictView)
#include "tst_dictview.moc"

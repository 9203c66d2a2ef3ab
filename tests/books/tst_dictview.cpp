// The dictionary view and sheet: searching as the user types, the record of
// an exact match, rank marks, "remember", and leaving the sheet.

#include "dictdelegate.h"
#include "dictfixture.h"
#include "dictsheet.h"
#include "dictview.h"
#include "dictviewform.h"
#include "historylistwidget.h"
#include "questionbase.h"
#include "uxskinitemmodel.h"
#include "vetestmain.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QTimer>

using namespace DictFixture;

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

private:
    DictSheet *m_sheet = nullptr;
    DictView *view() const { return m_sheet->view(); }
    Ui_dictView *ui() const { return m_sheet->view()->form(); }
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
    m_sheet = new DictSheet;
    m_sheet->resize(700, 500);
    m_sheet->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_sheet));
}

void TestDictView::init()
{
    exec(QStringLiteral("drop trigger if exists refuse"));
    m_sheet->start();
}

void TestDictView::typingRestartsTimer()
{
    auto *timer = view()->findChild<QTimer *>(QStringLiteral("searchTimer"));
    QVERIFY(timer);
    QCOMPARE(timer->interval(), 250);
    QCOMPARE(view()->findChild<QTimer *>(QStringLiteral("selectionTimer"))->interval(), 150);
    ui()->wordEdit->clear();
    ui()->wordEdit->setFocus();
    QTest::keyClicks(ui()->wordEdit, QStringLiteral("apple"));
    QVERIFY(timer->isActive());
    QCOMPARE(ui()->listWidget->count(), 0);
    QTRY_COMPARE(ui()->listWidget->count(), 1);
    QCOMPARE(ui()->listWidget->item(0)->text(), QStringLiteral("apple"));
}

void TestDictView::exactMatchShowsRecord()
{
    search(QStringLiteral("APPLE"));
    QCOMPARE(ui()->listWidget->count(), 1);
    QVERIFY(!ui()->listWidget->currentItem());
    QVERIFY(view()->questionPanel());
    QVERIFY(view()->questionPanel()->isVisible());
    QCOMPARE(view()->questionPanel()->objectName(), QStringLiteral("dictview_question"));
    QVERIFY(!m_sheet->rememberAction()->isEnabled());
    QVERIFY(view()->exactMatch());
}

void TestDictView::noResults()
{
    search(QStringLiteral("apple"));
    search(QStringLiteral("zzz"));
    QCOMPARE(ui()->listWidget->count(), 0);
    QVERIFY(!view()->questionPanel()->isVisible());
    QVERIFY(!view()->exactMatch());
}

void TestDictView::returnAddsHistoryOnlyAfterMatch()
{
    view()->onClearHistory();
    search(QStringLiteral("ab"));
    QTest::keyClick(ui()->wordEdit, Qt::Key_Return);
    QCOMPARE(view()->historyWidget()->getCurrentUserItemCount(), 0);
    ui()->listWidget->setCurrentRow(1);
    QTest::qWait(200);
    QTest::keyClick(ui()->wordEdit, Qt::Key_Return);
    QVERIFY(view()->historyWidget()->getCurrentUserItemCount() > 0);
    QVERIFY(m_sheet->clearCacheAction()->isEnabled());
}

void TestDictView::tipIsNotSearched()
{
    view()->showTip(true);
    QCOMPARE(ui()->wordEdit->text(), DictView::tipText());
    view()->onSearch();
    QCOMPARE(ui()->listWidget->count(), 0);
    QVERIFY(ui()->clearButton->isHidden());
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
    QListWidgetItem *item = ui()->listWidget->item(0);
    QCOMPARE(item->data(Qt::UserRole + 2).toInt(), 0);
    QVERIFY(item->data(Qt::UserRole + 3).toBool());
    QVERIFY(!m_sheet->rememberAction()->isEnabled());
    QCOMPARE(scalar(QStringLiteral("select count(*) from mems where krid = ? and uid = ?"),
                    {krecord(dictId(QStringLiteral("able"))), user(1)})
                 .toInt(),
             1);
    QAction *known = nullptr;
    for (QAction *a : view()->studyLevelMenu()->actions())
        if (a->data().toInt() == 5)
            known = a;
    QVERIFY(known);
    view()->onMenuTriggered(known);
    QCOMPARE(item->data(Qt::UserRole + 1).toInt(), 5);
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
    exec(QStringLiteral("create trigger refuse before insert on mems begin "
                         "select raise(abort, 'refused'); end"));
    view()->learn();
    QListWidgetItem *item = ui()->listWidget->item(0);
    QVERIFY(!item->data(Qt::UserRole + 3).toBool());
    QVERIFY(!view()->property("rankChanged").toBool());
    QVERIFY(m_sheet->rememberAction()->isEnabled());
}

void TestDictView::leavingEmitsOnce()
{
    QSignalSpy finished(m_sheet, &DictSheet::dictFinished);
    m_sheet->onOK();
    QCOMPARE(finished.count(), 0);
    m_sheet->start();
    m_sheet->show();
    search(QStringLiteral("zoo"));
    ui()->listWidget->setCurrentRow(0);
    view()->learn();
    m_sheet->onOK();
    m_sheet->onOK();
    QCOMPARE(finished.count(), 1);
    m_sheet->show();
}

void TestDictView::hiddenViewIgnoresTheSharedMenu()
{
    // The card list of a book of the dictionary's kbase pops the same menu:
    // a choice there must not mark the word current in the hidden dictionary.
    search(QStringLiteral("apple"));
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
    known->trigger();
    m_sheet->show();
    QCOMPARE(scalar(QStringLiteral("select count(*) from mems where krid = ?"), {word}).toInt(), 0);
    QCOMPARE(view()->property("rankChanged").toBool(), false);
}

VE_TEST_MAIN(TestDictView)
#include "tst_dictview.moc"

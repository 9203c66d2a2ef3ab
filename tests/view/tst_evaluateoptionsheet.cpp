// The evaluation option sheet over the fixture database: which kbases it
// offers and preselects, the count each button sends, and the sheet without
// any kbase to evaluate.

#include "evaluatefixture.h"
#include "vetestmain.h"

#include "evaluateoptionsheet.h"
#include "vecombobox.h"

#include <QAction>
#include <QRadioButton>
#include <QSignalSpy>

using namespace EvaluateFixture;

// Opens the sheet on the kbases of the fixture database and compares the combo box, the current
// kbase and the arguments of the evaluate signal with what the tables hold. The database is
// prepared once and not reset between tests. A test that changes estvocabbooks therefore restores
// it in its last lines, because the others count on kEvalKbase being the one kbase with estimate
// books.
class TestEvaluateOptionSheet : public QObject
{
    Q_OBJECT

    static VeComboBox *combo(EvaluateOptionSheet &s)
    {
        return s.findChild<VeComboBox *>(QStringLiteral("knowledgeComboBox"));
    }
    static QStringList entries(EvaluateOptionSheet &s)
    {
        // Kept in combo order, so comparing with a list checks the order of the kbases as well.
        QStringList texts;
        for (int i = 0; i < combo(s)->count(); ++i)
            texts << combo(s)->itemText(i);
        return texts;
    }
    static QRadioButton *countButton(EvaluateOptionSheet &s, const QString &text)
    {
        // The buttons are told apart by their text, which is the bare number. The result is null
        // if no button shows it.
        for (QRadioButton *b : s.findChildren<QRadioButton *>())
            if (b->text() == text)
                return b;
        return nullptr;
    }
    // A second kbase with estimate books (kbase 2's own book).
    static void giveKbase2EstimateBooks(bool on)
    {
        // Deleting first makes the call repeatable: two calls with true still leave one row, and
        // false leaves none.
        exec("DELETE FROM estvocabbooks WHERE kbid = ?", {kbase(kOtherKbase)});
        if (on)
            exec("INSERT INTO estvocabbooks (id, kbid, book1_id, book2_id, book3_id, book4_id) "
                 "VALUES (2, ?, ?, ?, ?, ?)",
                 {kbase(kOtherKbase), book(70), book(70), book(70), book(70)});
    }

private slots:
    void initTestCase()
    {
        // Set before the fixture opens, so that nothing read from VeClock depends on the day of
        // the run.
        VeClock::setFixedTime(QDateTime::fromSecsSinceEpoch(kNow, Qt::UTC));
        QVERIFY(open());
        setEvalBooks({3, 3, 3, 3});
        addBook(70, kOtherKbase, 5);
    }

    void kbaseList_data();
    void kbaseList();
    void comboChoosesTheKbase();
    void countButtons_data();
    void countButtons();
    void noKbaseLeft();
};

void TestEvaluateOptionSheet::kbaseList_data()
{
    QTest::addColumn<bool>("secondHasBooks");
    QTest::addColumn<int>("startKbase");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<int>("current");
    // Kbase 2 is asked for but has no estimate books, so it is not listed and the choice falls
    // back to the first entry.
    QTest::newRow("without estimate books, dropped")
        << false << kOtherKbase << QStringList{"Kbase 1"} << kEvalKbase;
    QTest::newRow("home page's kbase preselected")
        << true << kOtherKbase << QStringList{"Kbase 1", "Kbase 2"} << kOtherKbase;
    QTest::newRow("first kbase")
        << true << kEvalKbase << QStringList{"Kbase 1", "Kbase 2"} << kEvalKbase;
    QTest::newRow("unknown kbase, first") << true << 9 << QStringList{"Kbase 1", "Kbase 2"}
                                          << kEvalKbase;
    // Kbase 3 has the wrong type for an evaluation.
    QTest::newRow("kbase of another type, first")
        << true << 3 << QStringList{"Kbase 1", "Kbase 2"} << kEvalKbase;
}

void TestEvaluateOptionSheet::kbaseList()
{
    QFETCH(bool, secondHasBooks);
    QFETCH(int, startKbase);
    QFETCH(QStringList, listed);
    QFETCH(int, current);
    giveKbase2EstimateBooks(secondHasBooks);
    // Kbase 3 gets an estimate row in each data row, so missing books cannot be what keeps it off
    // the list.
    exec("INSERT OR REPLACE INTO estvocabbooks (id, kbid, book1_id) VALUES (3, ?, ?)",
         {kbase(3), book(70)});

    EvaluateOptionSheet sheet;
    sheet.start(kbase(startKbase));
    QVERIFY(sheet.isVisible());
    QCOMPARE(entries(sheet), listed);
    QCOMPARE(sheet.currentKbaseId(), kbase(current));
    QCOMPARE(combo(sheet)->currentText(), QStringLiteral("Kbase %1").arg(current));
    QVERIFY(sheet.startAction()->isEnabled());

    QSignalSpy evaluate(&sheet, &EvaluateOptionSheet::evaluate);
    sheet.startAction()->trigger();
    QCOMPARE(evaluate.count(), 1);
    // The first argument is the kbase id. countButtons() checks the second one, the count.
    QCOMPARE(evaluate.at(0).at(0).toString(), kbase(current));
    exec("DELETE FROM estvocabbooks WHERE id = 3");
    giveKbase2EstimateBooks(false);
}

void TestEvaluateOptionSheet::comboChoosesTheKbase()
{
    giveKbase2EstimateBooks(true);
    EvaluateOptionSheet sheet;
    sheet.start(kbase(kEvalKbase));
    // Index 1 is the second entry, which is Kbase 2 in the order that kbaseList() expects.
    combo(sheet)->setCurrentIndex(1);
    QCOMPARE(sheet.currentKbaseId(), kbase(kOtherKbase));
    // Opening again rebuilds the list and takes the kbase it is given.
    sheet.start(kbase(kEvalKbase));
    QCOMPARE(sheet.currentKbaseId(), kbase(kEvalKbase));
    // Still two entries after two starts. A start() that added to the old list would leave four.
    QCOMPARE(combo(sheet)->count(), 2);
    giveKbase2EstimateBooks(false);
}

void TestEvaluateOptionSheet::countButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("count");
    // The empty text stands for no click at all, so this row expects the preselected 50.
    QTest::newRow("none clicked") << QString() << 50;
    for (int n : {50, 100, 200, 300, 400, 500})
        QTest::newRow(qPrintable(QString::number(n))) << QString::number(n) << n;
}

void TestEvaluateOptionSheet::countButtons()
{
    QFETCH(QString, button);
    QFETCH(int, count);
    EvaluateOptionSheet sheet;
    sheet.start(kbase(kEvalKbase));
    // Six buttons for the six numbers in countButtons_data(). A new button needs a row there too.
    QCOMPARE(sheet.findChildren<QRadioButton *>().size(), 6);
    // Rows that click a button pass through the second condition, so the "none clicked" row is the
    // one that checks the preselection.
    QVERIFY(countButton(sheet, QStringLiteral("50"))->isChecked() || !button.isEmpty());
    // 50 is checked from the start, so clicking it directly would prove nothing: the row for 50
    // clicks 300 and then 50. The row for 300 goes by way of 400 instead.
    if (!button.isEmpty()) {
        // Away and back, so each button is really clicked.
        QTest::mouseClick(countButton(sheet, button == QLatin1String("300")
                                                 ? QStringLiteral("400")
                                                 : QStringLiteral("300")),
                          Qt::LeftButton);
        QTest::mouseClick(countButton(sheet, button), Qt::LeftButton);
    }
    QCOMPARE(sheet.getTotalCountNum(), count);

    QSignalSpy back(&sheet, &VeSheet::goBack);
    QList<bool> visibleWhenAsked;
    connect(&sheet, &EvaluateOptionSheet::evaluate, &sheet,
            [&] { visibleWhenAsked << sheet.isVisible(); });
    QSignalSpy evaluate(&sheet, &EvaluateOptionSheet::evaluate);
    sheet.startAction()->trigger();
    QCOMPARE(evaluate.count(), 1);
    QCOMPARE(evaluate.at(0).at(0).toString(), kbase(kEvalKbase));
    QCOMPARE(evaluate.at(0).at(1).toInt(), count);
    // The sheet has closed before the evaluation is asked for.
    QCOMPARE(back.count(), 1);
    // One entry is added per signal, so the one-element list checks both the hidden sheet and the
    // single emission.
    QCOMPARE(visibleWhenAsked, QList<bool>{false});
}

void TestEvaluateOptionSheet::noKbaseLeft()
{
    EvaluateOptionSheet sheet;
    sheet.start(kbase(kEvalKbase));
    QCOMPARE(combo(sheet)->count(), 1);

    exec("DELETE FROM estvocabbooks");
    // The same sheet is started again after it listed one kbase, so entries kept from the first
    // start would show up here.
    sheet.start(kbase(kEvalKbase));
    QVERIFY(sheet.isVisible());
    QVERIFY(!sheet.startAction()->isEnabled());
    QCOMPARE(combo(sheet)->count(), 0);
    // With nothing to select the id is empty rather than the one from the start before.
    QVERIFY(sheet.currentKbaseId().isEmpty());
    setEvalBooks({3, 3, 3, 3});
}

VE_TEST_MAIN(TestEvaluateOptionSheet)
#include "tst_evaluateoptionsheet.moc"

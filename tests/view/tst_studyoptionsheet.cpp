// The study options sheet over the fixture database: the study request of
// each option, when "Start Learn" is offered, the stored choice per user and
// the order of closing and asking.

#include "learnfixture.h"
#include "vetestmain.h"

#include "studyoptionsheet.h"
#include "writelog.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>

using namespace LearnFixture;

namespace {
// Number of the last book made. makeBook raises it first, so the first book is 11.
int g_book = 10;
}

// The database is opened once and kept for all tests. They stay apart because makeBook gives each
// a book of its own and init drops the stored choice.
class TestStudyOptionSheet : public QObject
{
    Q_OBJECT

    // A fresh book (the counts are cached per book) with `unlearned` new
    // and `due` due krecords besides `learned` ones not due.
    QString makeBook(int unlearned, int due, int learned = 0)
    {
        const int n = ++g_book;
        const int total = unlearned + due + learned;
        addBook(n, 1, total);
        // The index decides the kind of item. With makeBook(12, 2, 1) the indexes 0 to 11 get no
        // memory row and count as new, 12 and 13 are due, and 14 is learned but not due. Ids are
        // the book number times 1000 plus the index, so books do not collide below 1000 items.
        for (int i = 0; i < total; ++i) {
            const int id = n * 1000 + i;
            addKrecord({id, n, 1, i + 1, QStringLiteral("q%1").arg(id)});
            if (i >= unlearned)
                addMem(id, 1, 3, i < unlearned + due, kNow - 20000);
        }
        return book(n);
    }
    // n is the option's number on the sheet, from 1 to 4, and not the mode that the learn signal
    // carries.
    QRadioButton *radio(StudyOptionSheet &s, int n)
    {
        return s.findChild<QRadioButton *>(QStringLiteral("option%1_radioButton").arg(n));
    }
    QString text(StudyOptionSheet &s, const char *name)
    {
        return s.findChild<QLabel *>(QLatin1String(name))->text();
    }

private slots:
    void initTestCase()
    {
        // The clock stands still at kNow, the time the memory rows are set against, so what is due
        // does not depend on the day of the run.
        VeClock::setFixedTime(QDateTime::fromSecsSinceEpoch(kNow, Qt::UTC));
        QVERIFY(open());
        // The user's name is the first part of the preference key "ann_study_selected" that the
        // tests read and clear.
        exec("INSERT INTO users (_id, username) VALUES (?, 'ann')", {kUser});
    }
    void init() { AppPref::instance()->removeGroupValue(QStringLiteral("ann_study_selected")); }

    void optionEmits_data();
    void optionEmits();
    void enabling_data();
    void enabling();
    void textsAndNumberField();
    void storedChoicePerUser();
    void learnBook();
    void backButtonCancels();
    void storedModeOutsideTheRange();
};

// Options 1, 2, 3 and 4 send the modes 2, 0, 1 and 3. The count comes from the number field for
// option 2 and is the whole book for option 4, 12 + 2 + 1 = 15; the other two send 0.
void TestStudyOptionSheet::optionEmits_data()
{
    QTest::addColumn<int>("option");
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("count");
    QTest::newRow("1 new and review") << 1 << "" << 2 << 0;
    QTest::newRow("2 new, 7") << 2 << "7" << 0 << 7;
    QTest::newRow("3 review") << 3 << "" << 1 << 0;
    QTest::newRow("4 whole book") << 4 << "" << 3 << 15;
}

void TestStudyOptionSheet::optionEmits()
{
    QFETCH(int, option);
    QFETCH(QString, number);
    const QString id = makeBook(12, 2, 1);
    StudyOptionSheet sheet;
    sheet.start(id);
    QVERIFY(sheet.isVisible());
    radio(sheet, option)->click();
    if (!number.isEmpty())
        sheet.numberField()->setText(number);
    // Both signals write to one list, since two separate spies could not tell which came first.
    QStringList order;
    connect(&sheet, &VeSheet::goBack, this, [&] { order << QStringLiteral("goBack"); });
    QSignalSpy learn(&sheet, &StudyOptionSheet::learn);
    connect(&sheet, &StudyOptionSheet::learn, this, [&] {
        order << QStringLiteral("learn");
        // The sheet has to be hidden by the time learn is sent. A failing QVERIFY leaves only the
        // lambda, but the test is still marked as failed.
        QVERIFY(!sheet.isVisible());
    });
    QVERIFY(sheet.startButton()->isEnabled());
    sheet.startButton()->trigger();
    QCOMPARE(order, QStringList({"goBack", "learn"}));
    QCOMPARE(learn.count(), 1);
    QTEST(learn.at(0).at(0).toInt(), "mode");
    QTEST(learn.at(0).at(1).toInt(), "count");
    // This argument is the same in all rows and matches the two due krecords of the book.
    QCOMPARE(learn.at(0).at(2).toInt(), 2);
    QCOMPARE(learn.at(0).at(3).toString(), id);
    QCOMPARE(learn.at(0).at(4).toString(), QString());
    // The next start preselects the same option.
    sheet.start(id);
    QVERIFY(radio(sheet, option)->isChecked());
}

void TestStudyOptionSheet::enabling_data()
{
    QTest::addColumn<int>("unlearned");
    QTest::addColumn<int>("due");
    QTest::addColumn<int>("learned");
    QTest::addColumn<int>("option");
    QTest::addColumn<QString>("number"); // "-" leaves the field as start filled it
    QTest::addColumn<bool>("enabled");
    QTest::newRow("1, nothing new or due") << 0 << 0 << 3 << 1 << "-" << false;
    QTest::newRow("1, new items") << 2 << 0 << 0 << 1 << "-" << true;
    QTest::newRow("2, field empty") << 5 << 0 << 0 << 2 << "" << false;
    QTest::newRow("2, field 5") << 5 << 0 << 0 << 2 << "5" << true;
    // The number is not held against the new items: 50 with only 2 of them still leaves the button
    // enabled.
    QTest::newRow("2, above the new items") << 2 << 0 << 0 << 2 << "50" << true;
    QTest::newRow("3, nothing due") << 5 << 0 << 0 << 3 << "-" << false;
    QTest::newRow("3, due") << 0 << 2 << 0 << 3 << "-" << true;
    // Option 4 needs just some item in the book, so two learned ones that are not due are enough.
    QTest::newRow("4, items") << 0 << 0 << 2 << 4 << "-" << true;
    QTest::newRow("4, empty book") << 0 << 0 << 0 << 4 << "-" << false;
}

void TestStudyOptionSheet::enabling()
{
    QFETCH(int, unlearned);
    QFETCH(int, due);
    QFETCH(int, learned);
    QFETCH(int, option);
    QFETCH(QString, number);
    StudyOptionSheet sheet;
    sheet.start(makeBook(unlearned, due, learned));
    radio(sheet, option)->click();
    // An empty string is a case of its own, the cleared field, so the untouched field needs the
    // separate mark "-".
    if (number != QLatin1String("-"))
        sheet.numberField()->setText(number);
    QTEST(sheet.startButton()->isEnabled(), "enabled");
}

void TestStudyOptionSheet::textsAndNumberField()
{
    StudyOptionSheet sheet;
    QCOMPARE(sheet.title(), QStringLiteral("Please choose the option of learn"));
    QCOMPARE(sheet.startButton()->text(), QStringLiteral("Start Learn"));
    // The three numbers give every text: 25 new, 3 due, and 25 + 3 + 2 = 30 in all.
    sheet.start(makeBook(25, 3, 2));
    QCOMPARE(text(sheet, "bookName"), QStringLiteral("Book %1").arg(g_book));
    QCOMPARE(text(sheet, "option1_learn"), QStringLiteral("new items and review the 3 items"));
    QCOMPARE(text(sheet, "option2_learn"), QStringLiteral("learn"));
    QCOMPARE(text(sheet, "option2_desc"), QStringLiteral("new items(25)"));
    QCOMPARE(text(sheet, "option3_learn"), QStringLiteral("review the items (3)"));
    QCOMPARE(text(sheet, "option4_learn"), QStringLiteral("learn all items(30)"));
    QCOMPARE(sheet.numberField()->text(), QStringLiteral("10"));
    // The field starts at 10 but never above the new items, so 3 of them give 3. The second start
    // also shows that the field is filled afresh.
    sheet.start(makeBook(3, 0));
    QCOMPARE(sheet.numberField()->text(), QStringLiteral("3"));
    // The field takes 1 to 1000 only.
    sheet.numberField()->clear();
    // Typed keys go through the field's input check, which setText would pass by. The first four
    // give 1000, and the last would make 10001 and is refused.
    QTest::keyClicks(sheet.numberField(), QStringLiteral("10001"));
    QCOMPARE(sheet.numberField()->text(), QStringLiteral("1000"));
}

void TestStudyOptionSheet::storedChoicePerUser()
{
    StudyOptionSheet sheet;
    // With nothing stored the mode is 2, which is option 1, as the radio button checked after
    // start confirms.
    QCOMPARE(sheet.getUserStudySelected(), 2);
    sheet.start(makeBook(4, 0));
    QVERIFY(radio(sheet, 1)->isChecked());
    radio(sheet, 3)->click();
    sheet.numberField()->setText(QStringLiteral("2"));
    radio(sheet, 2)->click();
    sheet.startButton()->trigger();
    // The mode is stored and not the option's number, so option 2 is kept as "0". The earlier
    // click on option 3 leaves no trace, as the choice that counts is the one at the start of
    // learning.
    QCOMPARE(AppPref::instance()->value(QStringLiteral("ann_study_selected")).toString(),
             QStringLiteral("0"));
    QCOMPARE(sheet.getUserStudySelected(), 0);
}

// learnBook sends the request straight from its arguments: the sheet is not shown, its book name
// stays empty and no choice is stored.
void TestStudyOptionSheet::learnBook()
{
    StudyOptionSheet sheet;
    QSignalSpy learn(&sheet, &StudyOptionSheet::learn);
    const QString id = book(77);
    sheet.learnBook(0, 20, id);
    QCOMPARE(learn.count(), 1);
    QCOMPARE(learn.at(0), QVariantList({0, 20, 0, id, QString()}));
    QVERIFY(!sheet.isVisible());
    QVERIFY(!AppPref::instance()->hasKey(QStringLiteral("ann_study_selected")));
    QCOMPARE(sheet.findChild<QLabel *>(QStringLiteral("bookName"))->text(), QString());
}

void TestStudyOptionSheet::backButtonCancels()
{
    StudyOptionSheet sheet;
    sheet.start(makeBook(3, 0));
    QSignalSpy learn(&sheet, &StudyOptionSheet::learn);
    QSignalSpy cancel(&sheet, &StudyOptionSheet::cancelLearn);
    QSignalSpy back(&sheet, &VeSheet::goBack);
    sheet.backButton()->click();
    // Leaving by the back button sends both cancelLearn and goBack, once each, and hides the sheet
    // without a learn request.
    QCOMPARE(cancel.count(), 1);
    QCOMPARE(back.count(), 1);
    QCOMPARE(learn.count(), 0);
    QVERIFY(!sheet.isVisible());
}

void TestStudyOptionSheet::storedModeOutsideTheRange()
{
    // The sheet's own options use the modes 0 to 3, so 7 matches none of them.
    AppPref::instance()->setValue(QStringLiteral("ann_study_selected"), QStringLiteral("7"));
    StudyOptionSheet sheet;
    sheet.start(makeBook(3, 0));
    for (int n = 1; n <= 4; ++n)
        QVERIFY(!radio(sheet, n)->isChecked());
    // Nothing checked counts as new items with the number field.
    QVERIFY(sheet.startButton()->isEnabled());
    QFile trace(traceFilePath(QCoreApplication::applicationFilePath()));
    QVERIFY(trace.open(QIODevice::ReadOnly));
    // The trace entry is matched as literal text, number included, so a change to that text has to
    // be made here too.
    QVERIFY(trace.readAll().contains("view/studyoptionsheet(80) : "));
}

VE_TEST_MAIN(TestStudyOptionSheet)
#include "tst_studyoptionsheet.moc"

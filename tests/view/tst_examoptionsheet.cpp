// The exam option sheet over the fixture database: what "Start exam" sends,
// the recite lock, when it may start, and the one "learn first" box.

#include "examfixture.h"
#include "vetestmain.h"

#include "currentbookwidget.h"
#include "examoptionsheet.h"
#include "uxmessagebox.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>

using namespace ExamFixture;

namespace {

// Looks through all widgets of the application, so the box is found whatever its parent is. A
// closed box can exist for a while before it is deleted; the visibility check keeps it out of the
// count.
QList<UxMessageBox *> learnFirstBoxes()
{
    QList<UxMessageBox *> boxes;
    for (QWidget *w : QApplication::allWidgets()) {
        auto *box = qobject_cast<UxMessageBox *>(w);
        if (box && box->isVisible() && box->objectName() == QLatin1String("finishStudy"))
            boxes << box;
    }
    return boxes;
}

} // namespace

class TestExamOptionSheet : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(open());
        build();
        // Makes this the recite book that reciteBookLocksTheChoices switches to.
        exec("UPDATE books SET qtype = 4 WHERE _id = ?", {book(kPassageBook)});
    }
    void init()
    {
        // Runs before each test and each data row, and sets the book again because some tests
        // leave another one, or none, as the current book.
        AppPref::instance()->setCurrentBookId(book(kWordBook));
        sheet = new ExamOptionSheet;
        sheet->resize(600, 400);
        sheet->start(kbase(kWordKbase));
    }
    void cleanup()
    {
        // Boxes left open by a test are closed before the sheet goes, so that the next test starts
        // its count at zero.
        for (UxMessageBox *box : learnFirstBoxes())
            box->close();
        delete sheet;
    }

    void form();
    void startValues_data();
    void startValues();
    void reciteBookLocksTheChoices();
    void startNeedsABookAndACount();
    void oneLearnFirstBoxAtATime();
    void successClosesTheSheet();

private:
    QList<QVariant> pressStart();
    QRadioButton *countButton(const QString &text) const;
    QRadioButton *radio(const char *name) const
    {
        return sheet->findChild<QRadioButton *>(QLatin1String(name));
    }

    ExamOptionSheet *sheet = nullptr;
};

// Returns what the sheet sent, in signal order: book, kbase, range, count, type. The list stays
// empty if the action is disabled, since trigger() then does nothing.
QList<QVariant> TestExamOptionSheet::pressStart()
{
    QList<QVariant> sent;
    const auto connection = connect(sheet, &ExamOptionSheet::startExam,
                                    [&sent](const QString &bookId, const QString &kbaseId,
                                            int range, int count, VE_QUESTION_TYPE type) {
                                        sent = {bookId, kbaseId, range, count, int(type)};
                                    });
    sheet->startAction()->trigger();
    // The lambda writes to a local variable, so the connection must end before this function
    // returns; otherwise a later start would write to a dead list.
    disconnect(connection);
    return sent;
}

QRadioButton *TestExamOptionSheet::countButton(const QString &text) const
{
    for (QRadioButton *b : sheet->countButtons())
        if (b->text() == text)
            return b;
    return nullptr;
}

void TestExamOptionSheet::form()
{
    QCOMPARE(sheet->title(), QStringLiteral("Please select the examination detail"));
    QCOMPARE(sheet->startAction()->text(), QStringLiteral("Start exam"));
    QStringList texts;
    for (QRadioButton *b : sheet->countButtons())
        texts << b->text();
    QCOMPARE(texts, (QStringList{"25", "50", "100", "150", "200", "Custom"}));
    QCOMPARE(sheet->customNumberEdit()->objectName(), QStringLiteral("examCustomNumber"));
    // The edit starts with 20 although 25 is the count in force; its number matters only once
    // Custom is chosen.
    QCOMPARE(sheet->customNumberEdit()->text(), QStringLiteral("20"));
    QVERIFY(sheet->findChild<QFrame *>(QStringLiteral("examCustomFrame")));
    QVERIFY(!sheet->currentBook()->findChild<QWidget *>(QStringLiteral("learnButton"))->isVisible());
    QCOMPARE(sheet->currentBook()->book()._id, book(kWordBook));
    QVERIFY(!sheet->property("showInfo").toBool());
}

void TestExamOptionSheet::startValues_data()
{
    // Each step is a word and an argument, run in order on a fresh sheet.
    QTest::addColumn<QStringList>("steps"); // "click TEXT", "range ID", "edit TEXT"
    QTest::addColumn<int>("range");
    QTest::addColumn<int>("count");

    QTest::newRow("fresh") << QStringList{} << 0 << 25;
    QTest::newRow("Custom takes the edit") << QStringList{"click Custom"} << 0 << 20;
    // The count follows the text at each change, so the last edit wins: 3 first, then 35.
    QTest::newRow("every edit while Custom")
        << QStringList{"click Custom", "edit 3", "edit 35"} << 0 << 35;
    // The edit is ignored while a fixed count is checked, so 50 is sent and not 35.
    QTest::newRow("edits under 50 change nothing")
        << QStringList{"click 50", "edit 35"} << 0 << 50;
    QTest::newRow("learned, 100") << QStringList{"range 1", "click 100"} << 1 << 100;
    QTest::newRow("all") << QStringList{"range -1"} << -1 << 25;
}

void TestExamOptionSheet::startValues()
{
    QFETCH(QStringList, steps);
    QFETCH(int, range);
    QFETCH(int, count);

    for (const QString &step : steps) {
        // Takes everything after the first space, so "range -1" gives "-1".
        const QString arg = step.section(QLatin1Char(' '), 1);
        if (step.startsWith(QLatin1String("click")))
            countButton(arg)->click();
        else if (step.startsWith(QLatin1String("edit")))
            sheet->customNumberEdit()->setText(arg);
        else
            radio(arg == QLatin1String("1")    ? "examLearnedRBtn"
                  : arg == QLatin1String("-1") ? "examAllRBtn"
                                               : "examFinishedRBtn")
                ->click();
    }
    const QList<QVariant> sent = pressStart();
    // Checked before the elements are read, so a start that sent nothing fails here and not on an
    // index into an empty list.
    QCOMPARE(sent.size(), 5);
    QCOMPARE(sent.at(0).toString(), book(kWordBook));
    QCOMPARE(sent.at(1).toString(), kbase(kWordKbase));
    QCOMPARE(sent.at(2).toInt(), range);
    QCOMPARE(sent.at(3).toInt(), count);
}

void TestExamOptionSheet::reciteBookLocksTheChoices()
{
    // The book changes while the sheet is open, so the sheet has to follow the current book by
    // itself, including the kbase it sends.
    AppPref::instance()->setCurrentBookId(book(kPassageBook));
    QVERIFY(radio("examAllRBtn")->isChecked());
    QVERIFY(!radio("examFinishedRBtn")->isEnabled());
    QVERIFY(!radio("examLearnedRBtn")->isEnabled());
    for (QRadioButton *b : sheet->countButtons())
        QVERIFY(!b->isEnabled());
    QVERIFY(!sheet->customNumberEdit()->isEnabled());
    QList<QVariant> sent = pressStart();
    QCOMPARE(sent.at(1).toString(), kbase(kPassageKbase));
    QCOMPARE(sent.at(2).toInt(), -1);
    QCOMPARE(sent.at(4).toInt(), int(VE_QUESTION_TYPE_RECITE));

    AppPref::instance()->setCurrentBookId(book(kWordBook));
    QVERIFY(radio("examFinishedRBtn")->isEnabled());
    QVERIFY(countButton("50")->isEnabled());
    // Going back to a word book unlocks the buttons but does not bring back the earlier range:
    // "all" stays checked and -1 is sent, not the 0 of a fresh sheet.
    QVERIFY(radio("examAllRBtn")->isChecked());
    QCOMPARE(pressStart().at(2).toInt(), -1);
}

void TestExamOptionSheet::startNeedsABookAndACount()
{
    QVERIFY(sheet->startAction()->isEnabled());
    countButton("Custom")->click();
    // An empty edit is no count, so while Custom is chosen it blocks the start; a number brings it
    // back.
    sheet->customNumberEdit()->clear();
    QVERIFY(!sheet->startAction()->isEnabled());
    sheet->customNumberEdit()->setText(QStringLiteral("4"));
    QVERIFY(sheet->startAction()->isEnabled());

    AppPref::instance()->setCurrentBookId(QString());
    QVERIFY(!sheet->startAction()->isEnabled());
    // A non-empty id is not enough by itself: the start stays disabled for this one as well.
    AppPref::instance()->setCurrentBookId(book(99));
    QVERIFY(!sheet->startAction()->isEnabled());
}

void TestExamOptionSheet::oneLearnFirstBoxAtATime()
{
    sheet->onGetKrecordsSucceed(false);
    // A second failure while the box is open must not stack another one on top.
    sheet->onGetKrecordsSucceed(false);
    QCOMPARE(learnFirstBoxes().size(), 1);
    UxMessageBox *box = learnFirstBoxes().first();
    QCOMPARE(box->textLabel()->text(), QStringLiteral("You should learn this book first."));
    QVERIFY(sheet->property("showInfo").toBool());
    box->buttonBox()->buttons().first()->click();
    // showInfo is true while the box is up and falls back as soon as it is answered, which lets
    // the next failure show a box again.
    QVERIFY(!sheet->property("showInfo").toBool());
    QVERIFY(sheet->isVisible());
    // The box may disappear a little after the click, so this waits with the event loop running
    // instead of comparing once.
    QTRY_COMPARE(learnFirstBoxes().size(), 0);
    sheet->onGetKrecordsSucceed(false);
    QCOMPARE(learnFirstBoxes().size(), 1);
}

void TestExamOptionSheet::successClosesTheSheet()
{
    QSignalSpy back(sheet, &VeSheet::goBack);
    // Success hides the sheet and sends goBack exactly once; in the failure case above the sheet
    // stays visible so the user can choose again.
    sheet->onGetKrecordsSucceed(true);
    QVERIFY(!sheet->isVisible());
    QCOMPARE(back.count(), 1);
}

VE_TEST_MAIN(TestExamOptionSheet)
#include "tst_examoptionsheet.moc"

// The box at the end of an exam or an evaluation: its texts in both modes and
// one closeBtnClicked for each close, whichever way the box is closed.

#include "evaluatefinishbox.h"
#include "uitestwindow.h"
#include "vetestmain.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

// Builds a fresh EvaluateFinishBox in each test and reads it back through the object names of its
// child widgets. initTestCase() sets up the preferences and a skin once, then init() and cleanup()
// put a shown UiTestWindow around each test. The _data functions feed their rows to the test of
// the same name, and signal spies count what the box emits while it is clicked or closed.
class TestEvaluateFinishBox : public QObject
{
    Q_OBJECT

    static QString text(EvaluateFinishBox &box, const char *name)
    {
        // A label that is not found gives a marker text instead of null, so the comparison fails
        // with a readable message.
        auto *label = box.findChild<QLabel *>(QLatin1String(name));
        return label ? label->text() : QStringLiteral("<missing>");
    }
    static QPushButton *button(EvaluateFinishBox &box, const char *name)
    {
        return box.findChild<QPushButton *>(QLatin1String(name));
    }

private slots:
    void initTestCase()
    {
        UiTest::setUpPref(this);
        UiTest::model()->setSkinRootDir(
            UiTest::buildSkinRoot(QStringLiteral("skins"), {QStringLiteral("default")}));
        // The skin root has to be handed to the model before a skin is picked from it. A failure
        // here makes Qt Test skip the test functions altogether.
        QVERIFY(UiTest::useSkin(0));
    }
    void init()
    {
        // Qt Test runs init() and cleanup() around each data row too, so the six rows of
        // oneCloseSignalPerClose() get six windows.
        m_window = new UiTestWindow;
        m_window->widgetFrame()->resize(600, 500);
        m_window->show(true);
    }
    void cleanup()
    {
        delete m_window;
        m_window = nullptr;
    }

    void initialTexts();
    void startTexts_data();
    void startTexts();
    void outcomeButtonsOnlySignal();
    void oneCloseSignalPerClose_data();
    void oneCloseSignalPerClose();

private:
    UiTestWindow *m_window = nullptr;
};

void TestEvaluateFinishBox::initialTexts()
{
    // start() is not called in this test, so the zeros and the checked box below are the state the
    // constructor leaves.
    EvaluateFinishBox box(QStringLiteral("View Score"), QStringLiteral("End Exam"),
                          QStringLiteral("Restart Exam"));
    QCOMPARE(button(box, "efViewScore")->text(), QStringLiteral("View Score"));
    QCOMPARE(button(box, "efEndEvaluateBtn")->text(), QStringLiteral("End Exam"));
    QCOMPARE(button(box, "efReEvaluteBtn")->text(), QStringLiteral("Restart Exam"));
    QCOMPARE(text(box, "efTimeLabel"), QStringLiteral("Time: 0"));
    QCOMPARE(text(box, "efPassedLabel"), QStringLiteral("Passed: 0"));
    QCOMPARE(text(box, "efUnPassedLabel"), QStringLiteral("Unpassed: 0"));
    QCOMPARE(text(box, "efUnkownLabel"), QStringLiteral("Unkown: 0"));
    QCOMPARE(text(box, "efEvaluateCountLabel"), QStringLiteral("0"));
    auto *save = box.findChild<QCheckBox *>(QStringLiteral("efSaveCheckBox"));
    QCOMPARE(save->text(), QStringLiteral("Do not save this history"));
    QVERIFY(save->isChecked());
    // True means "do not save": the getter returns the state of the check box as it is, not the
    // wish to save.
    QVERIFY(box.getSaveCheckBoxState());
    QVERIFY(box.minimumWidth() >= 400);
}

void TestEvaluateFinishBox::startTexts_data()
{
    // Title and label depend on the mode alone. The saved and not saved rows of a mode expect the
    // same texts, so doNotSave may change nothing but the check box.
    QTest::addColumn<bool>("evaluation");
    QTest::addColumn<bool>("doNotSave");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("unanswered");
    QTest::newRow("exam, saved") << false << false << "The test scores" << "Skip: 2";
    QTest::newRow("exam, not saved") << false << true << "The test scores" << "Skip: 2";
    QTest::newRow("evaluation, saved")
        << true << false << "This evaluation vocabulary" << "Unkown: 2";
    QTest::newRow("evaluation, not saved")
        << true << true << "This evaluation vocabulary" << "Unkown: 2";
}

void TestEvaluateFinishBox::startTexts()
{
    QFETCH(bool, evaluation);
    QFETCH(bool, doNotSave);
    EvaluateFinishBox box(QStringLiteral("View Score"), QStringLiteral("End"),
                          QStringLiteral("Restart"));
    // The mode is set before start(), and the title and the unanswered label are expected to
    // follow it.
    box.setProperty("evaluate_window", evaluation);
    // The counts differ from one another so that swapped arguments show: 7 passed, 3 unpassed, 2
    // unanswered and an estimate of 4950.
    box.start(QStringLiteral("00:01:05"), 7, 3, 2, 4950, doNotSave);
    if (evaluation)
        box.onHideViewScoreBtn();
    // isVisible() is false for a child of a hidden window, so the button checks below need the box
    // on screen.
    box.show();

    QTEST(box.windowTitle(), "title");
    QTEST(text(box, "efUnkownLabel"), "unanswered");
    QCOMPARE(text(box, "efTimeLabel"), QStringLiteral("Time: 00:01:05"));
    QCOMPARE(text(box, "efPassedLabel"), QStringLiteral("Passed: 7"));
    QCOMPARE(text(box, "efUnPassedLabel"), QStringLiteral("Unpassed: 3"));
    QCOMPARE(text(box, "efEvaluateCountLabel"), QStringLiteral("4950"));
    QCOMPARE(box.getSaveCheckBoxState(), doNotSave);
    QCOMPARE(button(box, "efViewScore")->isVisible(), !evaluation);
    QVERIFY(button(box, "efEndEvaluateBtn")->isVisible());
    QVERIFY(button(box, "efReEvaluteBtn")->isVisible());
    box.close();
}

void TestEvaluateFinishBox::outcomeButtonsOnlySignal()
{
    EvaluateFinishBox box(QStringLiteral("View Score"), QStringLiteral("End"),
                          QStringLiteral("Restart"));
    box.start(QStringLiteral("00:00:00"), 0, 0, 0, 0, false);
    box.show();
    QSignalSpy view(&box, &EvaluateFinishBox::viewScoreBtnClicked);
    QSignalSpy end(&box, &EvaluateFinishBox::endEvaluateBtnClicked);
    QSignalSpy restart(&box, &EvaluateFinishBox::reEvaluteBtnClicked);
    QSignalSpy closed(&box, &EvaluateFinishBox::closeBtnClicked);
    // The three clicks can follow one another on the same box because nothing but the spies
    // listens, and so nothing closes it in between.
    QTest::mouseClick(button(box, "efViewScore"), Qt::LeftButton);
    QTest::mouseClick(button(box, "efEndEvaluateBtn"), Qt::LeftButton);
    QTest::mouseClick(button(box, "efReEvaluteBtn"), Qt::LeftButton);
    QCOMPARE(view.count(), 1);
    QCOMPARE(end.count(), 1);
    QCOMPARE(restart.count(), 1);
    // Closing is the receiver's choice.
    QCOMPARE(closed.count(), 0);
    QVERIFY(box.isVisible());
    box.close();
}

void TestEvaluateFinishBox::oneCloseSignalPerClose_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("receiverClosesToo");
    for (const char *way : {"close button", "Escape", "close()"}) {
        QTest::newRow(way) << way << false;
        // newRow() copies the tag, so the temporary byte array may go at the end of the statement.
        QTest::newRow(QByteArray(way) + ", receiver closes again") << way << true;
    }
}

void TestEvaluateFinishBox::oneCloseSignalPerClose()
{
    QFETCH(QString, way);
    QFETCH(bool, receiverClosesToo);
    // On the heap because the receiver below calls deleteLater(), which must not be used on a
    // local object.
    auto *box = new EvaluateFinishBox(QStringLiteral("View Score"), QStringLiteral("End"),
                                      QStringLiteral("Restart"));
    QSignalSpy closed(box, &EvaluateFinishBox::closeBtnClicked);
    // The sheets close the box from their slot and delete it later.
    if (receiverClosesToo)
        connect(box, &EvaluateFinishBox::closeBtnClicked, box, [box] {
            // This close() runs while the signal of the first close is still being delivered. A
            // box that emitted again here would bring the count to 2.
            box->close();
            box->deleteLater();
        });
    box->start(QStringLiteral("00:00:10"), 1, 1, 0, 50, false);
    box->show();
    QVERIFY(box->isVisible());

    if (way == QLatin1String("close button"))
        QTest::mouseClick(box->closeBtn(), Qt::LeftButton);
    else if (way == QLatin1String("Escape"))
        QTest::keyClick(box, Qt::Key_Escape);
    else
        box->close();

    QCOMPARE(closed.count(), 1);
    // Taken while the box still exists. deleteLater() frees it only once the event loop runs,
    // which QTRY_VERIFY below lets happen.
    QPointer<EvaluateFinishBox> guard(box);
    if (!receiverClosesToo) {
        QVERIFY(!box->isVisible());
        // A box that is closed already does not close again.
        box->close();
        QCOMPARE(closed.count(), 1);
        delete box;
    } else {
        QTRY_VERIFY(guard.isNull());
        // The spy is an object of its own and can be read after the box is gone, so this also
        // covers a signal sent during deletion.
        QCOMPARE(closed.count(), 1);
    }
}

// The Q_OBJECT class lives in this .cpp, so the .moc include below must stay for it to link.
VE_TEST_MAIN_APP(TestEvaluateFinishBox, VeApplication)
#include "tst_evaluatefinishbox.moc"

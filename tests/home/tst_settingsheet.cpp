// The settings sheet against the fixture database: what it shows of a user's
// preferences, what each control writes, that opening it writes nothing, the
// one user-info sync after a change, the skin choice both ways and the about
// block.

#include "uitestwindow.h"
#include "homefixture.h"
#include "settingsheet.h"
#include "settingsheetview.h"
#include "uxskinitemmodel.h"
#include "veapplication.h"
#include "vetestmain.h"
#include "veuserprefs.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSqlRecord>

using namespace HomeFixture;

namespace {

// Searches the whole tree below root. A missing widget ends the test program through qFatal, so
// callers use the result without a null check.
template <typename T> T *find(QObject *root, const QString &name)
{
    T *w = root->findChild<T *>(name);
    if (!w)
        qFatal("no %s", qPrintable(name));
    return w;
}

QComboBox *combo(QObject *root, const char *name)
{
    return find<QComboBox>(root, QLatin1String(name));
}

// The user's row as text, every column.
QString row()
{
    QSqlQuery q = exec("SELECT * FROM userprefs WHERE uid = ?", {kUser});
    // No row gives an empty string. A row of empty values still has its separators, so the two
    // cannot be confused.
    if (!q.next())
        return QString();
    QStringList values;
    for (int i = 0; i < q.record().count(); ++i)
        values << q.value(i).toString();
    return values.join(QLatin1Char('|'));
}

// The name goes into the SQL text because a column name cannot be bound as a parameter; the user
// id is bound. An empty or NULL result reads as 0.
int column(const QString &name)
{
    return scalar(QStringLiteral("SELECT %1 FROM userprefs WHERE uid = ?").arg(name), {kUser})
        .toInt();
}

} // namespace

class TestSettingSheet : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        VeApplication::veInstance()->setPref(AppPref::instance());
        AppPref::instance()->setValue(QStringLiteral("disable_css_cache"), true);
        QVERIFY(open(VeTestWorld::instance()->tempDir() + "/settings.vdb"));
        // The order fixes the model rows: "default" is 0 and "blue" is 1, which skinBothWays
        // relies on.
        UiTest::model()->setSkinRootDir(UiTest::buildSkinRoot(
            QStringLiteral("skins"), {QStringLiteral("default"), QStringLiteral("blue")}));
        QVERIFY(UiTest::useSkin(0));
        // Puts a counter in the place of the user-info sync, so a test can tell how often leaving
        // the sheet asked for one.
        SettingSheetView::setUserInfoSyncer([this] { ++m_syncs; });
    }
    // Runs before each test function and each data row, so every case begins without a preferences
    // row.
    void init()
    {
        exec("DELETE FROM userprefs");
        m_syncs = 0;
    }

    void pauseIndexes_data();
    void pauseIndexes();
    void defaultsAndRadioFallback();
    void openingWritesNothing();
    void controlWrites_data();
    void controlWrites();
    void oneSyncAfterAChange();
    void skinBothWays();
    void aboutBlock();

private:
    int m_syncs = 0;
};

// Pauses are stored in milliseconds and shown as an index in seconds. A value the box has no entry
// for falls back to its default: index 1 for yes, index 6 ("Manually") for no.
void TestSettingSheet::pauseIndexes_data()
{
    QTest::addColumn<bool>("hasRow");
    QTest::addColumn<int>("pauseYes");
    QTest::addColumn<int>("pauseNo");
    QTest::addColumn<int>("yesIndex");
    QTest::addColumn<int>("noIndex");
    QTest::newRow("no row") << false << 0 << 0 << 1 << 6;
    // 2000 / 1000 gives index 2, and 3000 / 1000 gives index 3.
    QTest::newRow("2000 / 3000") << true << 2000 << 3000 << 2 << 3;
    // The yes box does not take 5 seconds and falls back to 1, while the no box does, as the row
    // with 3999 shows. -1 is the stored form of "Manually".
    QTest::newRow("5000 / -1") << true << 5000 << -1 << 1 << 6;
    QTest::newRow("-5000 / 6000") << true << -5000 << 6000 << 1 << 6;
    QTest::newRow("0 / 0") << true << 0 << 0 << 0 << 0;
    // The division cuts off rather than rounds: 3999 gives 3, not 4.
    QTest::newRow("3999 / 5000") << true << 3999 << 5000 << 3 << 5;
    // -999 / 1000 is cut off towards zero and gives index 0, unlike -5000, which falls back. In
    // the no box a stored 4 selects index 4.
    QTest::newRow("-999 / 4") << true << -999 << 4 << 0 << 4;
}

void TestSettingSheet::pauseIndexes()
{
    QFETCH(bool, hasRow);
    QFETCH(int, pauseYes);
    QFETCH(int, pauseNo);
    QFETCH(int, yesIndex);
    QFETCH(int, noIndex);
    // In the "no row" case nothing is saved, and the sheet has to manage with its defaults.
    if (hasRow) {
        QVERIFY(VeUserPrefs::instance()->saveData(kUser, QStringLiteral("pause_yes"), pauseYes));
        QVERIFY(VeUserPrefs::instance()->saveData(kUser, QStringLiteral("pause_no"), pauseNo));
    }
    SettingSheet sheet;
    sheet.start();
    QCOMPARE(combo(&sheet, "yes_comboBox")->currentIndex(), yesIndex);
    QCOMPARE(combo(&sheet, "no_comboBox")->currentIndex(), noIndex);
    QCOMPARE(combo(&sheet, "no_comboBox")->itemText(6), QStringLiteral("Manually"));
    QCOMPARE(combo(&sheet, "yes_comboBox")->itemText(1), QStringLiteral("1Second"));
    // Filling the controls from the stored values does not count as a change by the user.
    QVERIFY(!sheet.changed());
}

void TestSettingSheet::defaultsAndRadioFallback()
{
    {
        // This first sheet sees an empty table. It is gone before the rows below are saved.
        SettingSheet sheet;
        sheet.start();
        QCOMPARE(combo(&sheet, "answerShowType_comboBox")->currentText(), QStringLiteral("Auto"));
        for (const char *name : {"rb_autoset", "rb_auto_seq", "rb_auto_review"})
            QVERIFY2(find<QRadioButton>(&sheet, QLatin1String(name))->isChecked(), name);
        // The blank at the end belongs to the label.
        QCOMPARE(find<QRadioButton>(&sheet, "rb_autoset")->text(),
                 QStringLiteral("Automatically set the type "));
    }
    QVERIFY(VeUserPrefs::instance()->saveData(kUser, QStringLiteral("def_qtype"), 2));
    QVERIFY(VeUserPrefs::instance()->saveData(kUser, QStringLiteral("review_order"), 3));
    SettingSheet sheet;
    sheet.start();
    QVERIFY(find<QRadioButton>(&sheet, "rb_form_qa")->isChecked());
    QVERIFY(find<QRadioButton>(&sheet, "rb_random_seq")->isChecked());
    // Values without a button check the first one of their group.
    QVERIFY(VeUserPrefs::instance()->saveData(kUser, QStringLiteral("def_qtype"), 7));
    QVERIFY(VeUserPrefs::instance()->saveData(kUser, QStringLiteral("review_order"), -2));
    // The same sheet is started again, so the buttons checked a moment ago have to give way to the
    // fallback ones.
    sheet.start();
    QVERIFY(find<QRadioButton>(&sheet, "rb_autoset")->isChecked());
    QVERIFY(find<QRadioButton>(&sheet, "rb_auto_seq")->isChecked());
}

void TestSettingSheet::openingWritesNothing()
{
    QVERIFY(VeUserPrefs::instance()->saveData(kUser, QStringLiteral("pause_yes"), 3000));
    QVERIFY(VeUserPrefs::instance()->saveData(kUser, QStringLiteral("show_new_answer"), 2));
    // Marker values: controlWrites shows that a write sets sync to 0 and renews ts, so even a
    // write of the same preference would show up in the row.
    exec("UPDATE userprefs SET ts = 12345, sync = 1 WHERE uid = ?", {kUser});
    const QString before = row();
    SettingSheetView view;
    view.start();
    // The second start meets controls that are already filled and connected, where a stray signal
    // would write to the row.
    view.start();
    QCOMPARE(row(), before);
    QCOMPARE(combo(&view, "answerShowType_comboBox")->currentIndex(), 2);
    QVERIFY(!view.sheet()->changed());

    exec("DELETE FROM userprefs");
    view.start();
    QCOMPARE(row(), QString()); // no row is made either
}

// A choice of 0 or more is a combo box index; -1 means that the control is a radio button to
// click. Choices the sheet starts with, such as rb_autoset, are left out, because choosing them
// again changes nothing.
void TestSettingSheet::controlWrites_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("choice");
    QTest::addColumn<QString>("columnName");
    QTest::addColumn<int>("value");
    QTest::newRow("answer Hide") << "answerShowType_comboBox" << 2 << "show_new_answer" << 2;
    QTest::newRow("answer Show") << "answerShowType_comboBox" << 1 << "show_new_answer" << 1;
    QTest::newRow("multiple choice") << "rb_mul_q" << -1 << "def_qtype" << 1;
    QTest::newRow("questions and answers") << "rb_form_qa" << -1 << "def_qtype" << 2;
    QTest::newRow("hard first") << "rb_hardeasy_seq" << -1 << "review_order" << 1;
    QTest::newRow("random order") << "rb_random_seq" << -1 << "review_order" << 3;
    QTest::newRow("quick review") << "rb_quick_review" << -1 << "review_pattern" << 1;
    QTest::newRow("long-term review") << "rb_longterm_review" << -1 << "review_pattern" << 2;
    QTest::newRow("yes immediately") << "yes_comboBox" << 0 << "pause_yes" << 0;
    // Index 3 is stored as 3 * 1000 milliseconds.
    QTest::newRow("yes 3 s") << "yes_comboBox" << 3 << "pause_yes" << 3000;
    QTest::newRow("no immediately") << "no_comboBox" << 0 << "pause_no" << 0;
    QTest::newRow("no 5 s") << "no_comboBox" << 5 << "pause_no" << 5000;
    // The last entry is stored as -1, not as 6000.
    QTest::newRow("no manually") << "no_comboBox" << 6 << "pause_no" << -1;
}

void TestSettingSheet::controlWrites()
{
    QFETCH(QString, control);
    QFETCH(int, choice);
    QFETCH(QString, columnName);
    QFETCH(int, value);
    // Start away from the value, so that choosing it is a change.
    QVERIFY(VeUserPrefs::instance()->saveData(kUser, QStringLiteral("pause_no"), 2000));
    SettingSheet sheet;
    sheet.show();
    sheet.start();
    // Saving pause_no has made the row that this updates. The markers are set after start(), so
    // what changes them is the choice below.
    exec("UPDATE userprefs SET sync = 1, ts = 1 WHERE uid = ?", {kUser});
    if (choice >= 0)
        find<QComboBox>(&sheet, control)->setCurrentIndex(choice);
    else
        find<QRadioButton>(&sheet, control)->click();
    QCOMPARE(column(columnName), value);
    // The write marks the row as not yet synced and gives it a newer time stamp.
    QCOMPARE(column(QStringLiteral("sync")), 0);
    QVERIFY(column(QStringLiteral("ts")) > 1);
    QVERIFY(sheet.changed());
}

void TestSettingSheet::oneSyncAfterAChange()
{
    SettingSheetView view;
    view.show();
    view.start();
    QSignalSpy back(&view, &VeSheet::goBack);
    // Leaving without a change goes back but asks for no sync.
    view.onOK();
    QCOMPARE(m_syncs, 0);
    QCOMPARE(back.count(), 1);

    view.show();
    view.start();
    // Two changes in one visit lead to a single sync, made on leaving. The back button counts as
    // leaving just as onOK() does.
    find<QRadioButton>(&view, "rb_quick_review")->click();
    find<QRadioButton>(&view, "rb_longterm_review")->click();
    view.backButton()->click();
    QCOMPARE(m_syncs, 1);
    QVERIFY(view.isHidden());

    view.show();
    view.start(); // a new visit forgets the last one's change
    view.onOK();
    // The count still stands at 1 from the visit before.
    QCOMPARE(m_syncs, 1);
}

void TestSettingSheet::skinBothWays()
{
    UiTestWindow window;
    // The window is ready before the sheet starts, since the combo box takes its first index from
    // it.
    window.initialize();
    // With randomizing on, entry 0 would stand for the current choice instead of a skin.
    AppPref::instance()->setValue(QStringLiteral("skin_randomized"), false);
    QVERIFY(UiTest::useSkin(0));
    SettingSheet sheet;
    sheet.start();
    QComboBox *skins = combo(&sheet, "skin_comboBox");
    UxSkinItemModel *model = UxSkinItemModel::instance();
    // Entry 0 is the randomized choice, so a skin's index in the box is its model row plus 1:
    // "blue" is row 1 and index 2.
    QCOMPARE(skins->count(), model->rowCount() + 1);
    QCOMPARE(skins->itemText(0), QCoreApplication::translate("UxMainWindow", "randomized skin"));
    for (int row = 0; row < model->rowCount(); ++row)
        QCOMPARE(skins->itemText(row + 1), model->skin(row)->name(QStringLiteral("zh_CN")));
    QCOMPARE(skins->itemText(2), QStringLiteral("blue"));
    QCOMPARE(skins->currentIndex(), window.skinIndex());

    // The user's choice switches the main window's skin.
    QSignalSpy fromWindow(&window, &UxMainWindow::skinIndexChanged);
    // Index 2 has to arrive as model row 1 in the model and as index 2 in the window.
    skins->setCurrentIndex(2);
    QCOMPARE(UxSkinItemModel::instance()->currentSkin(), UxSkinItemModel::instance()->skin(1));
    QCOMPARE(window.skinIndex(), 2);

    // The window's menu moves the combo box without switching back.
    UxSkin *first = UxSkinItemModel::instance()->skin(0);
    window.changeSkin(first->dir());
    // The signal is emitted by hand, as the window's menu would. The box follows it, but must not
    // treat its new index as a choice by the user.
    emit window.skinIndexChanged(1);
    QCOMPARE(skins->currentIndex(), 1);
    QCOMPARE(UxSkinItemModel::instance()->currentSkin(), first);
    sheet.start(); // a second start connects no second time
    // The window announces index 2 while the first skin is still in use. If the box passed its
    // index on, "blue" would become current and the check below would fail.
    emit window.skinIndexChanged(2);
    QCOMPARE(skins->currentIndex(), 2);
    QCOMPARE(UxSkinItemModel::instance()->currentSkin(), first);
    QVERIFY(!sheet.changed());

    skins->setCurrentIndex(0); // randomized
    QVERIFY(AppPref::instance()->value(QStringLiteral("skin_randomized")).toBool());
}

void TestSettingSheet::aboutBlock()
{
    AppPref *pref = AppPref::instance();
    // Set before the view is built: the labels are filled by its constructor, and start() is not
    // called in this test.
    pref->setAppKey(QStringLiteral("velmora-key"));
    pref->setAppVersion(QStringLiteral("3.2.1"));
    SettingSheetView view;
    QCOMPARE(find<QLabel>(&view, "product_name")->text(), pref->appName());
    QCOMPARE(find<QLabel>(&view, "product_code")->text(), QStringLiteral("velmora-key"));
    QCOMPARE(find<QLabel>(&view, "version")->text(), QStringLiteral("3.2.1"));
    QCOMPARE(view.title(), QStringLiteral("Settings"));
    QVERIFY(!view.fixedBackText());
    QSignalSpy license(&view, &SettingSheetView::viewLicense);
    QSignalSpy update(&view, &SettingSheetView::doProductUpdate);
    // The buttons do no work of their own here; the view passes each click on as a signal.
    find<QPushButton>(&view, "view_license")->click();
    find<QPushButton>(&view, "updateButton")->click();
    QCOMPARE(license.count(), 1);
    QCOMPARE(update.count(), 1);
}

VE_TEST_MAIN_APP(TestSettingSheet, VeApplication)
#include "tst_settingsheet.moc"

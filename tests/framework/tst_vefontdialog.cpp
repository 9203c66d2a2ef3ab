/*
 * Runs the font dialog through accepting, cancelling and Escape, and checks the family, the ok
 * flag and the signal each one gives. Since getFont blocks until the dialog closes, the answer is
 * prepared beforehand by a timer that fires inside the dialog's own event loop. A single window,
 * created once, hosts the dialogs.
 */
#include "uitestwindow.h"
#include "vefontdialog.h"
#include "vetestmain.h"

#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <functional>

namespace {

// Must be called before the blocking call. It polls every 5 ms until a visible dialog exists below
// the frame, then runs the function once.
void whenDialogShown(QWidget *frame, std::function<void(VeFontDialog *)> fn)
{
    auto *timer = new QTimer;
    timer->setInterval(5);
    // Captured by value, because this function has returned long before the timer first fires.
    QObject::connect(timer, &QTimer::timeout, [timer, frame, fn] {
        auto *dialog = frame->findChild<VeFontDialog *>();
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped before the function runs; otherwise events handled inside it could fire the
        // timer again and answer twice.
        timer->stop();
        timer->deleteLater();
        fn(dialog);
    });
    timer->start();
}

} // namespace

class TestVeFontDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void getFont_data();
    void getFont();
    void buttonsTakeNoFocus();

private:
    UiTestWindow *m_window = nullptr;
};

void TestVeFontDialog::initTestCase()
{
    UiTest::setUpPref(this);
    UiTest::model()->setSkinRootDir(
        UiTest::buildSkinRoot(QStringLiteral("skins"), {QStringLiteral("default")}));
    QVERIFY(UiTest::useSkin(0));
    m_window = new UiTestWindow;
    m_window->show(true);
}

void TestVeFontDialog::getFont_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("chosen");
    QTest::newRow("ok") << "ok" << true;
    QTest::newRow("cancel") << "cancel" << false;
    QTest::newRow("escape") << "escape" << false;
}

void TestVeFontDialog::getFont()
{
    QFETCH(QString, how);
    QFETCH(bool, chosen);
    // Taken from the list a font box offers on this machine, so the dialog can select it whatever
    // fonts are installed.
    const QString start = QFontComboBox().itemText(0);
    QString shown;
    int changed = -1;
    whenDialogShown(m_window->dlgFrame(), [&](VeFontDialog *dialog) {
        shown = dialog->fontComboBox()->currentFont().family();
        // Connected before the click, since the signal is sent while the dialog is being accepted.
        auto *spy = new QSignalSpy(dialog, &VeFontDialog::fontChanged);
        auto *box = dialog->findChild<QDialogButtonBox *>();
        if (how == QLatin1String("ok"))
            box->button(QDialogButtonBox::Ok)->click();
        else if (how == QLatin1String("cancel"))
            box->button(QDialogButtonBox::Cancel)->click();
        else
            QTest::keyClick(dialog, Qt::Key_Escape);
        changed = spy->count();
        delete spy;
    });
    // Starts as the opposite of the expected result, so the check passes only if getFont really
    // writes the flag.
    bool ok = !chosen;
    const QString family = VeFontDialog::getFont(&ok, start);
    QCOMPARE(shown, start);
    QCOMPARE(ok, chosen);
    // Rejecting the dialog returns an empty family and not the one passed in, so callers can tell
    // the two apart.
    QCOMPARE(family, chosen ? start : QString());
    QCOMPARE(changed, chosen ? 1 : 0);
    QVERIFY(!m_window->dlgFrame()->isVisible());
}

void TestVeFontDialog::buttonsTakeNoFocus()
{
    VeFontDialog dialog;
    auto *box = dialog.findChild<QDialogButtonBox *>();
    QVERIFY(box);
    QCOMPARE(box->buttons().size(), 2);
    // Clicking or tabbing can then never move the focus onto either button.
    for (QAbstractButton *button : box->buttons())
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
}

VE_TEST_MAIN_APP(TestVeFontDialog, VeApplication)
#include "tst_vefontdialog.moc"

/*
 * Checks the message box from outside: the buttons, texts and icon its static calls give it, what
 * clicked() and clickedButtonValue() report for the ways of ending it, and how its size and texts
 * come about. init() gives every test a fresh, shown window, and while that window exists the
 * static calls put their boxes into its dlgFrame(). The non-modal calls return a pointer which the
 * test drives and mostly deletes itself. questionEx() and messageEx() block until the box ends, so
 * their tests hand whenShown() a callback before making the call.
 */
#include "uitestwindow.h"
#include "whenshown.h"
#include "uxmessagebox.h"
#include "uxtitlebar.h"
#include "uxtitlebarwidget.h"
#include "uxwidgethelper.h"
#include "vetestmain.h"

#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTimer>

#include <QTextDocument>
#include <QToolButton>
#include <QTranslator>
#include <functional>

using Button = QDialogButtonBox::StandardButton;

class TestUxMessageBox : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void nonModalStatics_data();
    void nonModalStatics();
    void clickEmitsTheButton();
    void closeWithoutClick_data();
    void closeWithoutClick();
    void closedNonModalBoxIsDeleted();
    void sheetClosesAndDeletesTheBox();
    void questionEx_data();
    void questionEx();
    void messageExHasNoButtons();
    void lineBreaksGrowTheBox_data();
    void lineBreaksGrowTheBox();
    void emptyTitleShowsAppName();
    void unknownTypeKeepsPlaceholder();
    void translatedButtonTexts();
    void outsideTextIsPlain();

private:
    QString m_skinDir;
    UiTestWindow *m_window = nullptr;
};

// QtTest runs this once, ahead of the first init(). The skin root is built and set before
// useSkin(0), because the "default" skin to choose exists only from then on.
void TestUxMessageBox::initTestCase()
{
    VePref *pref = UiTest::setUpPref(this);
    UiTest::model()->setSkinRootDir(
        UiTest::buildSkinRoot(QStringLiteral("skins"), {QStringLiteral("default")}));
    QVERIFY(UiTest::useSkin(0));
    // Read once the skin is in use. nonModalStatics() appends names such as "/msg_alert.png" to
    // it, so the icon names in its table begin with a slash.
    m_skinDir = pref->skinDir();
}

void TestUxMessageBox::init()
{
    m_window = new UiTestWindow;
    m_window->widgetFrame()->resize(500, 700);
    m_window->show(true);
}

// Runs after a failed test too. QVERIFY and QCOMPARE return at once on failure and skip the
// closing "delete box", and a box left behind that way goes with its parent window here.
void TestUxMessageBox::cleanup()
{
    delete m_window;
    // closedNonModalBoxIsDeleted() deletes the window early and sets the same null, which turns
    // the delete above into a no-op.
    m_window = nullptr;
}

// Returns the standard button values in ascending order, because QDialogButtonBox does not promise
// to list buttons in the order they were asked for. Expected lists must be ascending as well: Yes
// (0x4000) comes before No (0x10000).
static QList<int> buttonsOf(UxMessageBox *box)
{
    QList<int> list;
    for (QAbstractButton *b : box->buttonBox()->buttons())
        list << int(box->buttonBox()->standardButton(b));
    std::sort(list.begin(), list.end());
    return list;
}

void TestUxMessageBox::nonModalStatics_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QList<int>>("buttons");
    // An empty icon name means the icon label must be hidden, as for "message".
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QStringList>("texts");

    QTest::newRow("alert") << "alert" << QList<int>{Button::Ok} << "/msg_alert.png"
                           << QStringList{"OK"};
    QTest::newRow("info") << "info" << QList<int>{Button::Ok} << "/msg_info.png"
                          << QStringList{"OK"};
    QTest::newRow("question") << "question" << QList<int>{Button::Yes, Button::No}
                              << "/msg_question.png" << QStringList{"Yes", "No"};
    QTest::newRow("message") << "message" << QList<int>{} << "" << QStringList{};
}

void TestUxMessageBox::nonModalStatics()
{
    QFETCH(QString, kind);
    QFETCH(QList<int>, buttons);
    QFETCH(QString, icon);
    QFETCH(QStringList, texts);

    const QString text = QStringLiteral("Some text");
    UxMessageBox *box = nullptr;
    // A kind without a branch of its own ends up in message(), so a new row in the table needs a
    // new branch here.
    if (kind == QLatin1String("alert"))
        box = UxMessageBox::alert(text, QStringLiteral("Title"));
    else if (kind == QLatin1String("info"))
        box = UxMessageBox::info(text, QStringLiteral("Title"));
    else if (kind == QLatin1String("question"))
        box = UxMessageBox::question(text, QStringLiteral("Title"), Button::Yes | Button::No,
                                     Button::No);
    else
        box = UxMessageBox::message(text, QStringLiteral("Title"));

    QVERIFY(box->isVisible());
    QCOMPARE(box->parentWidget(), m_window->dlgFrame());
    QCOMPARE(box->objectName(), QStringLiteral("UxMessageBoxClass"));
    // Still false on a fresh box; clickEmitsTheButton() sees it turn true once a button was
    // clicked.
    QCOMPARE(box->property("notified"), QVariant(false));
    QCOMPARE(box->textLabel()->objectName(), QStringLiteral("UxTextLabel"));
    QCOMPARE(box->textLabel()->text(), text);
    QCOMPARE(box->windowTitle(), QStringLiteral("Title"));
    QCOMPARE(box->widgetHelper()->titleBarWidget()->titleBar()->text(), QStringLiteral("Title"));
    QCOMPARE(box->minimumWidth() >= 400, true);
    QCOMPARE(buttonsOf(box), buttons);
    QStringList shown;
    for (QAbstractButton *b : box->buttonBox()->buttons()) {
        shown << b->text();
        QCOMPARE(b->focusPolicy(), Qt::NoFocus);
    }
    // Both lists are sorted, so the comparison covers which texts appear and not their order on
    // screen: "Yes", "No" becomes "No", "Yes" on either side.
    std::sort(shown.begin(), shown.end());
    std::sort(texts.begin(), texts.end());
    QCOMPARE(shown, texts);
    // findChild() searches at any depth, so these children may move within the layout but must
    // keep their names. The name doubles as the failure message and tells which one is missing.
    for (const char *name :
         {"frame", "UxMsgBoxFrame", "label_icon", "UxMsgBoxBottomFrame", "buttonBox"})
        QVERIFY2(box->findChild<QWidget *>(QLatin1String(name)), name);

    if (icon.isEmpty()) {
        QVERIFY(box->iconLabel()->isHidden());
    } else {
        QVERIFY(!box->iconLabel()->isHidden());
        // A null pixmap is accepted only when the skin folder has no such image file.
        QVERIFY(!box->iconLabel()->pixmap(Qt::ReturnByValue).isNull() ||
                !QFile::exists(m_skinDir + icon));
    }
    delete box;
}

// A click must close the box, store the button's value and emit clicked() exactly once. The box is
// still read after closing, and then deleted by hand.
void TestUxMessageBox::clickEmitsTheButton()
{
    UxMessageBox *box = UxMessageBox::question(QStringLiteral("Sure?"), QString(),
                                               Button::Yes | Button::No, Button::Yes);
    QSignalSpy clicked(box, &UxMessageBox::clicked);
    box->buttonBox()->button(Button::No)->click();
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.at(0).at(0).toInt(), int(Button::No));
    QCOMPARE(box->clickedButtonValue(), int(Button::No));
    QVERIFY(!box->isVisible());
    QVERIFY(box->property("notified").toBool());
    // A later close adds nothing.
    box->close();
    QCOMPARE(clicked.count(), 1);
    delete box;
}

void TestUxMessageBox::closedNonModalBoxIsDeleted()
{
    // Without a window to belong to, a box nobody waits for would otherwise
    // stay allocated once closed.
    delete m_window;
    m_window = nullptr;
    QPointer<UxMessageBox> box = UxMessageBox::alert(QStringLiteral("Gone?"));
    QVERIFY(box && !box->parentWidget());
    box->close();
    // A deferred delete waits for control to return to the event loop, which does not happen
    // inside a test function, so it is delivered explicitly. The QPointer then turns null by
    // itself.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(box.isNull());
}

void TestUxMessageBox::closeWithoutClick_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("escape") << "escape";
    QTest::newRow("title bar close button") << "closebtn";
    QTest::newRow("close by the program") << "close";
}

// Escape, the title bar button and close() must look the same to a listener: one clicked() signal,
// although no button was pressed.
void TestUxMessageBox::closeWithoutClick()
{
    QFETCH(QString, how);
    UxMessageBox *box = UxMessageBox::question(QStringLiteral("Sure?"), QString(),
                                               Button::Yes | Button::No, Button::Yes);
    QSignalSpy clicked(box, &UxMessageBox::clicked);
    if (how == QLatin1String("escape"))
        QTest::keyClick(box, Qt::Key_Escape);
    else if (how == QLatin1String("closebtn"))
        box->closeBtn()->click();
    else
        box->close();
    QVERIFY(!box->isVisible());
    QCOMPARE(clicked.count(), 1);
    // The signal and the stored value differ here: clicked() carries 0x200000 while
    // clickedButtonValue() remains 0. Code that waits for the signal must not expect 0.
    QCOMPARE(clicked.at(0).at(0).toInt(), 0x200000);
    QCOMPARE(box->clickedButtonValue(), 0);
    delete box;
}

// Opening the box disables the sheet shown before it. The click reaches VeSheet::onMsgClicked()
// through the connection, after which the box is gone, the sheet is enabled again and the dialog
// frame is hidden.
void TestUxMessageBox::sheetClosesAndDeletesTheBox()
{
    auto *sheet = new VeSheet(m_window->centralWidget());
    sheet->show();
    QPointer<UxMessageBox> box = UxMessageBox::info(QStringLiteral("Done"));
    connect(box.data(), &UxMessageBox::clicked, sheet, &VeSheet::onMsgClicked);
    QVERIFY(!sheet->isEnabled());
    box->buttonBox()->button(Button::Ok)->click();
    // QTRY_VERIFY keeps the event loop running while it waits, which a deferred deletion needs.
    QTRY_VERIFY(box.isNull());
    QVERIFY(sheet->isEnabled());
    QVERIFY(!m_window->dlgFrame()->isVisible());
}

void TestUxMessageBox::questionEx_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("result");
    QTest::newRow("yes") << "yes" << int(Button::Yes);
    QTest::newRow("no") << "no" << int(Button::No);
    QTest::newRow("escape") << "escape" << 0;
    QTest::newRow("close button") << "closebtn" << 0;
}

void TestUxMessageBox::questionEx()
{
    QFETCH(QString, how);
    QFETCH(int, result);
    QSize outer;
    QString name;
    // Registered before the blocking call because the callback is what ends the box. It also
    // copies the name and size out, since the box no longer exists when questionEx() returns.
    whenShown(m_window->dlgFrame(), [&](UxMessageBox *box) {
        name = box->objectName();
        outer = box->frameGeometry().size();
        if (how == QLatin1String("yes"))
            box->buttonBox()->button(Button::Yes)->click();
        else if (how == QLatin1String("no"))
            box->buttonBox()->button(Button::No)->click();
        else if (how == QLatin1String("escape"))
            QTest::keyClick(box, Qt::Key_Escape);
        else
            box->closeBtn()->click();
    });
    QCOMPARE(UxMessageBox::questionEx(QStringLiteral("Go on?"), QStringLiteral("Q"), 180,
                                      Button::Yes | Button::No, Button::Yes),
             result);
    QCOMPARE(name, QStringLiteral("msgDialog"));
    // The requested 180 is the height of the whole box with its frame, hence frameGeometry() in
    // the callback.
    QCOMPARE(outer.height(), 180);
    // No events are processed in between, so the box must already be gone when questionEx()
    // returns.
    QVERIFY(!m_window->dlgFrame()->findChild<UxMessageBox *>());
}

void TestUxMessageBox::messageExHasNoButtons()
{
    // Starts at -1 so that a callback which never ran cannot pass for a box with 0 buttons.
    int buttons = -1;
    bool iconHidden = false;
    whenShown(m_window->dlgFrame(), [&](UxMessageBox *box) {
        buttons = box->buttonBox()->buttons().size();
        iconHidden = box->iconLabel()->isHidden();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    QCOMPARE(UxMessageBox::messageEx(QStringLiteral("Note"), QString(), 200), 0);
    QCOMPARE(buttons, 0);
    QVERIFY(iconHidden);
}

void TestUxMessageBox::lineBreaksGrowTheBox_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("breaks");
    QTest::newRow("none") << "one line" << 0;
    QTest::newRow("one") << "one\ntwo" << 1;
    QTest::newRow("two") << "one\ntwo\nthree" << 2;
}

// Text without a line break leaves the box resizable at its layout size. With breaks the box gets
// a fixed size, larger than the layout asks for.
void TestUxMessageBox::lineBreaksGrowTheBox()
{
    QFETCH(QString, text);
    QFETCH(int, breaks);
    UxMessageBox box(UxMessageBox::Info, text, QString(), Button::Ok, Button::Ok, false);
    // The size the layout gives the same box.
    UxMessageBox plain(UxMessageBox::Info, text, QString(), Button::Ok, Button::Ok, false);
    // Lifts the fixed size the constructor gave a text with line breaks; otherwise adjustSize()
    // would be held to it and "plain" would already contain the growth being measured.
    plain.setMinimumSize(400, 0);
    plain.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    plain.adjustSize();
    if (breaks == 0) {
        QVERIFY(box.minimumSize() != box.maximumSize());
        QCOMPARE(box.size(), plain.size());
    } else {
        QCOMPARE(box.minimumSize(), box.maximumSize());
        // One break adds 40 x 40 and two breaks add 40 x 60. This comes on top of the height of
        // the extra text lines, which plain.size() already includes because it holds the same
        // text.
        QCOMPARE(box.size(), plain.size() + QSize(40, 20 * (breaks + 1)));
    }
}

void TestUxMessageBox::emptyTitleShowsAppName()
{
    VePref *pref = VeApplication::veInstance()->pref();
    // Guards the comparisons below, which two empty strings would also satisfy.
    QVERIFY(!pref->appName().isEmpty());
    UxMessageBox *box = UxMessageBox::info(QStringLiteral("x"));
    QCOMPARE(box->windowTitle(), pref->appName());
    QCOMPARE(box->widgetHelper()->titleBarWidget()->titleBar()->text(), pref->appName());
    delete box;
}

void TestUxMessageBox::unknownTypeKeepsPlaceholder()
{
    // 7 stands for a type the box does not know. The icon label must stay visible, unlike in a
    // message() box, where it is hidden.
    UxMessageBox box(7, QStringLiteral("x"), QString(), Button::Ok, Button::Ok, false);
    QVERIFY(!box.iconLabel()->isHidden());
    // The trace file records it; the box still works.
    QSignalSpy clicked(&box, &UxMessageBox::clicked);
    box.show();
    box.buttonBox()->button(Button::Ok)->click();
    QCOMPARE(clicked.count(), 1);
}

void TestUxMessageBox::translatedButtonTexts()
{
    const QString lrelease = QStandardPaths::findExecutable(QStringLiteral("lrelease"));
    if (lrelease.isEmpty())
        QSKIP("lrelease is not installed");
    VeTestWorld *world = VeTestWorld::instance();
    const QString folder = world->newFolder(QStringLiteral("lang"));
    const QString ts = folder + QStringLiteral("/velmora_zh.ts");
    QFile file(ts);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"(<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context><name>QDialogButtonBox2222</name>
<message><source>OK</source><translation>确定</translation></message>
<message><source>Cancel</source><translation>取消</translation></message>
<message><source>Discard</source><translation>放弃</translation></message>
<message><source>Yes to All</source><translation>全部是</translation></message>
<message><source>Restore Defaults</source><translation>恢复默认</translation></message>
</context>
</TS>
)");
    // Closing flushes the text to disk before lrelease, a separate process, reads it.
    file.close();
    const QString qm = folder + QStringLiteral("/velmora_zh.qm");
    QCOMPARE(
        QProcess::execute(lrelease, {QStringLiteral("-silent"), ts, QStringLiteral("-qm"), qm}), 0);
    QTranslator translator;
    QVERIFY(translator.load(qm));
    // Installing a translator makes Qt announce a language change. The processEvents() below
    // delivers it before the box exists, so the first checks see only the texts set on
    // construction.
    QVERIFY(QCoreApplication::installTranslator(&translator));
    QCOMPARE(QCoreApplication::translate("QDialogButtonBox2222", "OK"), QStringLiteral("确定"));
    // The program installs its translators before any window exists.
    QCoreApplication::processEvents();

    UxMessageBox box(UxMessageBox::Question, QStringLiteral("x"), QString(),
                     Button::Ok | Button::Cancel | Button::Discard | Button::YesToAll |
                         Button::RestoreDefaults | Button::Help,
                     Button::Ok, false);
    QCOMPARE(box.buttonBox()->button(Button::Ok)->text(), QStringLiteral("确定"));
    QCOMPARE(box.buttonBox()->button(Button::Cancel)->text(), QStringLiteral("取消"));
    QCOMPARE(box.buttonBox()->button(Button::Discard)->text(), QStringLiteral("放弃"));
    QCOMPARE(box.buttonBox()->button(Button::YesToAll)->text(), QStringLiteral("全部是"));
    QCOMPARE(box.buttonBox()->button(Button::RestoreDefaults)->text(), QStringLiteral("恢复默认"));
    // Without a translation the program's own English text stands.
    QCOMPARE(box.buttonBox()->button(Button::Help)->text(), QStringLiteral("Help"));
    // A language change later keeps the program's texts.
    QCoreApplication::removeTranslator(&translator);
    // Removing and installing again triggers further language changes. QDialogButtonBox resets its
    // standard button texts on such an event, so the events have to run before the text is
    // compared.
    QCoreApplication::installTranslator(&translator);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(box.buttonBox()->button(Button::Ok)->text(), QStringLiteral("确定"));
    QCoreApplication::removeTranslator(&translator);
}

// plainText() must turn foreign text into markup that displays literally. Reading the label's text
// as HTML has to give back the tags, the ampersand and the line break unchanged.
void TestUxMessageBox::outsideTextIsPlain()
{
    const QString outside = QStringLiteral("<a href=\"http://x\">link</a> & <b>bold</b>\nline");
    UxMessageBox box(UxMessageBox::Info, UxMessageBox::plainText(outside), QString(), Button::Ok,
                     Button::Ok, false);
    QLabel *label = box.textLabel();
    QTextDocument document;
    document.setHtml(label->text());
    QCOMPARE(document.toPlainText(), outside);
    // The line break still widens the box.
    QCOMPARE(box.minimumSize(), box.maximumSize());
}

VE_TEST_MAIN_APP(TestUxMessageBox, VeApplication)
#include "tst_uxmessagebox.moc"

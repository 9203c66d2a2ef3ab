/*
 * Checks what the question panels share: hot keys, hiding of the answer text and the brief-notes
 * label. Hot keys are QShortcut children that come into being when a panel is shown and go when it
 * is hidden, so most tests set settings and properties first, then show the panel and look up
 * shortcuts by object name. Handlers are mostly reached by emitting a shortcut's signal, with one
 * test pressing real keys. The number of ctrl keys comes from a shared setting, which init()
 * clears before each test.
 */
#include "panelfixture.h"
#include "vetestmain.h"

#include "examchoicequestion.h"
#include "normalquestion.h"

#include <QLabel>
#include <QSignalSpy>

using namespace LearnFixture;
using namespace PanelFixture;

namespace {

// These lists are compared in order, so they follow the order in which a panel makes its
// shortcuts: ctrl keys, options, characters, direction keys. The 8 options and 7 characters give
// the 15 shortcuts expected when nothing else is set.
const QStringList kOptionNames = {"hotkey_sn_a", "hotkey_sn_b", "hotkey_sn_c", "hotkey_sn_d",
                                  "hotkey_sn_1", "hotkey_sn_2", "hotkey_sn_3", "hotkey_sn_4"};
const QStringList kCharNames = {"hotkey_char_ ", "hotkey_char_.", "hotkey_char_r", "hotkey_char_m",
                                "hotkey_char_n", "hotkey_char_x", "hotkey_char_z"};

QStringList ctrlNames(int n)
{
    QStringList names;
    for (int i = 0; i < n; ++i)
        names << QStringLiteral("hotkey_ctrl_%1").arg(i);
    return names;
}

QuestionBase *normalPanel(QWidget *parent = nullptr)
{
    // Without a parent the caller has to delete the panel; with one, the parent does.
    return QuestionCreator::instance()->create(loadKrecord(kCourseWord), parent, QVariant(),
                                               VE_QUESTION_DISPLAY_STUDY);
}

void activate(QWidget *panel, const QString &name)
{
    auto *shortcut = panel->findChild<QShortcut *>(name);
    // On a missing shortcut this leaves only the helper. The test is marked as failed but its
    // caller carries on with the next statement.
    QVERIFY2(shortcut, qPrintable(name));
    // Emitting the signal runs the handler directly, without keyboard focus or an active window.
    emit shortcut->activated();
}

// A panel that makes the brief-notes label and puts it nowhere.
class BarePanel : public QuestionBase
{
public:
    BarePanel() : QuestionBase(VE_QUESTION_DISPLAY_STUDY, nullptr) {}
    void render() override { createPublicUI(); }
};

} // namespace

class TestQuestionBase : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(open());
        panelWorld();
    }
    void init() { setSetting("combox_item_num", QVariant()); }

    void hotKeysFollowVisibility_data()
    {
        QTest::addColumn<bool>("examKey");
        QTest::addColumn<bool>("directKey");
        QTest::addColumn<QVariant>("ctrlSetting");
        QTest::addColumn<QStringList>("names");

        const QStringList plain = kOptionNames + kCharNames;
        QTest::newRow("no setting") << false << false << QVariant() << plain;
        QTest::newRow("three ctrl keys") << false << false << QVariant(3) << ctrlNames(3) + plain;
        // With exam keys, r is the only character key that remains, so a setting of 2 gives 2 + 8
        // + 1 = 11 shortcuts.
        QTest::newRow("exam keys") << true << false << QVariant(2)
                                   << ctrlNames(2) + kOptionNames + QStringList{"hotkey_char_r"};
        QTest::newRow("direct keys")
            << false << true << QVariant()
            << plain + QStringList{"hotkey_direct_Left", "hotkey_direct_Right"};
        // At most ten ctrl keys are made, 0 to 9, however large the setting is.
        QTest::newRow("huge setting clamped") << false << false << QVariant(100000)
                                              << ctrlNames(10) + plain;
        // A negative count behaves like no setting at all.
        QTest::newRow("negative setting") << false << false << QVariant(-4) << plain;
    }
    void hotKeysFollowVisibility()
    {
        QFETCH(bool, examKey);
        QFETCH(bool, directKey);
        QFETCH(QVariant, ctrlSetting);
        QFETCH(QStringList, names);
        setSetting("combox_item_num", ctrlSetting);

        QScopedPointer<QuestionBase> panel(normalPanel());
        // Both properties must be set before show(), because they are read when the shortcuts are
        // made.
        panel->setProperty("exam_key", examKey);
        panel->setProperty("direct_key", directKey);
        QVERIFY(shortcutNames(panel.data()).isEmpty());
        panel->show();
        QCOMPARE(shortcutNames(panel.data()), names);
        // With application context a key works whichever window of the program is active, and
        // without auto-repeat a held key fires once.
        for (const QShortcut *s : panel->hotKeys()) {
            QCOMPARE(s->context(), Qt::ApplicationShortcut);
            QVERIFY(!s->autoRepeat());
        }
        panel->hide();
        // The shortcuts must be gone as soon as hide() returns. Application-wide keys left on a
        // hidden panel would clash with those of the next one, and Qt treats a key claimed twice
        // as ambiguous and does not activate either shortcut normally.
        QVERIFY(shortcutNames(panel.data()).isEmpty());
        QVERIFY(panel->hotKeys().isEmpty());
    }

    void keySequences()
    {
        setSetting("combox_item_num", 1);
        QScopedPointer<QuestionBase> panel(normalPanel());
        panel->setProperty("direct_key", true);
        panel->show();
        auto key = [&](const char *name) {
            return panel->findChild<QShortcut *>(QLatin1String(name))->key();
        };
        QCOMPARE(key("hotkey_ctrl_0"), QKeySequence(Qt::CTRL + Qt::Key_0));
        QCOMPARE(key("hotkey_sn_a"), QKeySequence(Qt::Key_A));
        QCOMPARE(key("hotkey_sn_4"), QKeySequence(Qt::Key_4));
        // The last part of a character key's name is the character itself, so the name for the
        // space key ends in a blank.
        QCOMPARE(key("hotkey_char_ "), QKeySequence(Qt::Key_Space));
        QCOMPARE(key("hotkey_char_."), QKeySequence(Qt::Key_Period));
        QCOMPARE(key("hotkey_direct_Left"), QKeySequence(Qt::Key_Left));
    }

    void dispatch_data()
    {
        QTest::addColumn<QString>("grab");
        QTest::addColumn<QString>("shortcut");
        // The underscore is needed because Qt defines signals as a macro.
        QTest::addColumn<QStringList>("signals_");
        QTest::addColumn<QStringList>("speaker");

        const QStringList none;
        // The log holds the signal and its value. Option keys report a position counted from 0, so
        // b gives 1 and 4 gives 3, as stringToIndex() does.
        QTest::newRow("ctrl 2") << QString() << "hotkey_ctrl_2" << QStringList{"ctrl 2"} << none;
        QTest::newRow("option b") << QString() << "hotkey_sn_b" << QStringList{"key 1"} << none;
        QTest::newRow("option 4") << QString() << "hotkey_sn_4" << QStringList{"key 3"} << none;
        // Several keys share a value: period and right give 2; m, x and left give 1; n and z give
        // 0.
        QTest::newRow("period") << QString() << "hotkey_char_." << QStringList{"hot 2"} << none;
        QTest::newRow("m") << QString() << "hotkey_char_m" << QStringList{"hot 1"} << none;
        QTest::newRow("x") << QString() << "hotkey_char_x" << QStringList{"hot 1"} << none;
        QTest::newRow("n") << QString() << "hotkey_char_n" << QStringList{"hot 0"} << none;
        QTest::newRow("z") << QString() << "hotkey_char_z" << QStringList{"hot 0"} << none;
        QTest::newRow("left") << QString() << "hotkey_direct_Left" << QStringList{"hot 1"} << none;
        QTest::newRow("right") << QString() << "hotkey_direct_Right" << QStringList{"hot 2"} << none;
        // Showing the answer of a pronounced krecord on the study screen reads it.
        const QStringList spoken{"speak " + krecordId(kCourseWord) + " 3"};
        QTest::newRow("space toggles") << QString() << "hotkey_char_ " << QStringList{"appear"}
                                       << spoken;
        // A host name without a rule of its own leaves space as the toggle. Only the evaluation
        // and exam sheets change it.
        QTest::newRow("space other host")
            << "picture" << "hotkey_char_ " << QStringList{"appear"} << spoken;
        // In an evaluation space reports "unknown" and leaves the answer hidden; on the exam sheet
        // it does nothing.
        QTest::newRow("space evaluation")
            << "evaluatesheet" << "hotkey_char_ " << QStringList{"unknown"} << none;
        QTest::newRow("space exam") << "examsheet" << "hotkey_char_ " << none << none;
        QTest::newRow("r speaks") << QString() << "hotkey_char_r" << none << spoken;
    }
    void dispatch()
    {
        QFETCH(QString, grab);
        QFETCH(QString, shortcut);
        QFETCH(QStringList, signals_);
        QFETCH(QStringList, speaker);
        // Four ctrl keys are made so that hotkey_ctrl_2 exists for the first row.
        setSetting("combox_item_num", 4);

        QScopedPointer<QuestionBase> panel(normalPanel());
        panel->setProperty("direct_key", true);
        if (!grab.isEmpty())
            panel->setProperty("grab_key_type", grab);
        panel->show();
        // Both recorders start after show(), so they hold only what the shortcut caused.
        RecordingSpeaker recording;
        SignalRecorder recorder(panel.data());
        activate(panel.data(), shortcut);
        QCOMPARE(recorder.log, signals_);
        QCOMPARE(recording.calls, speaker);
        QCOMPARE(panel->answerShown, signals_ == QStringList{"appear"});
    }

    void realKeyPressInActiveWindow()
    {
        QWidget window;
        // The window is the parent and deletes the panel, so no scoped pointer is used here.
        QuestionBase *panel = normalPanel(&window);
        window.resize(300, 200);
        window.show();
        QApplication::setActiveWindow(&window);
        // Qt matches shortcuts only while a window of the application is active, so the keys must
        // not be sent earlier.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        SignalRecorder recorder(panel);
        QTest::keyClick(&window, Qt::Key_N);
        QTest::keyClick(&window, Qt::Key_Period);
        QCOMPARE(recorder.log, (QStringList{"hot 0", "hot 2"}));
    }

    void ctrlSettingChangedWhileShown()
    {
        setSetting("combox_item_num", 4);
        QScopedPointer<QuestionBase> panel(normalPanel());
        panel->show();
        SignalRecorder recorder(panel.data());

        // The four shortcuts stay in place when the setting drops to 2, but their handler checks
        // the setting again: 3 is out of range and ignored, 1 still goes through.
        setSetting("combox_item_num", 2);
        activate(panel.data(), "hotkey_ctrl_3");
        activate(panel.data(), "hotkey_ctrl_1");
        QCOMPARE(recorder.log, QStringList{"ctrl 1"});

        // A larger setting adds no shortcuts to a panel already shown. The new count is read at
        // the next show(), which makes ctrl 0 to 5.
        setSetting("combox_item_num", 6);
        QVERIFY(!shortcutNames(panel.data()).contains("hotkey_ctrl_4"));
        panel->hide();
        panel->show();
        QVERIFY(shortcutNames(panel.data()).contains("hotkey_ctrl_5"));
    }

    void supportOffHoldsForOneShowing()
    {
        QScopedPointer<QuestionBase> panel(normalPanel());
        panel->setSupportHotKey(false);
        panel->show();
        QVERIFY(shortcutNames(panel.data()).isEmpty());
        panel->hide();
        // Hiding the panel turns support back on, so whoever wants a panel without hot keys must
        // say so before each showing.
        QVERIFY(panel->supportsHotKey());
        panel->show();
        QCOMPARE(shortcutNames(panel.data()).size(), 15);
    }

    void supportOffWhileShownLeavesNoDuplicate()
    {
        QScopedPointer<QuestionBase> panel(normalPanel());
        panel->show();
        // Switching support off does not remove the shortcuts already made, and hide() must still
        // clear them. If it skipped that because support is off, the next show() would add a
        // second set and hotkey_sn_a would be there twice.
        panel->setSupportHotKey(false);
        panel->hide();
        panel->show();
        QCOMPARE(shortcutNames(panel.data()).count("hotkey_sn_a"), 1);
        QCOMPARE(shortcutNames(panel.data()).size(), 15);
    }

    void enablingHotKeys()
    {
        QScopedPointer<QuestionBase> panel(normalPanel());
        panel->show();
        // Disabling keeps the shortcuts and only makes them inactive, so they can be enabled again
        // without hiding the panel.
        panel->setHotKeyActionEnabled(false);
        for (const QShortcut *s : panel->hotKeys())
            QVERIFY(!s->isEnabled());
        panel->setHotKeyActionEnabled(true);
        for (const QShortcut *s : panel->hotKeys())
            QVERIFY(s->isEnabled());
    }

    void stringToIndex_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("index");
        // Letter and digit of one option stand side by side, so halving the position gives the
        // option: "c" at 4 gives 2 and "4" at 7 gives 3.
        const char *keys[] = {"a", "1", "b", "2", "c", "3", "d", "4"};
        for (int i = 0; i < 8; ++i)
            QTest::newRow(keys[i]) << QString::fromLatin1(keys[i]) << i / 2;
        QTest::newRow("empty") << QString() << -1;
        QTest::newRow("e") << "e" << -1;
        // Matching is case-sensitive, so only lower-case letters name an option.
        QTest::newRow("upper A") << "A" << -1;
        QTest::newRow("5") << "5" << -1;
    }
    void stringToIndex()
    {
        QFETCH(QString, key);
        QFETCH(int, index);
        QCOMPARE(QuestionBase::stringToIndex(key), index);
    }

    void hideText_data()
    {
        QTest::addColumn<QString>("own");
        QTest::newRow("no style sheet") << QString();
        QTest::newRow("own style sheet") << "color: red";
    }
    void hideText()
    {
        QFETCH(QString, own);
        QLabel label(QStringLiteral("a fairly long text that wraps"));
        label.setWordWrap(true);
        label.setStyleSheet(own);
        label.resize(120, 60);
        const QSize size = label.size();
        QuestionBase::hideText(&label, false);
        QCOMPARE(label.styleSheet(), QStringLiteral("color: transparent"));
        // Hiding twice must not store the transparent style as the label's own; showing it again
        // would then leave the text invisible.
        QuestionBase::hideText(&label, false);
        QCOMPARE(label.text(), QStringLiteral("a fairly long text that wraps"));
        QuestionBase::hideText(&label, true);
        QCOMPARE(label.styleSheet(), own);
        // Hiding and showing must not resize the label, or the layout around it would jump with
        // each toggle.
        QCOMPARE(label.size(), size);
        QuestionBase::hideText(nullptr, false);
    }

    void briefNotesLabel_data()
    {
        // Numbers as in the enums: display 2 is the detail view, 3 study, 4 exam, 5 evaluation;
        // type 0 is normal, 4 recite, 16 exam choice. The label is made on the study screen only,
        // and not for recite.
        QTest::addColumn<int>("display");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("made");
        QTest::newRow("study normal") << 3 << 0 << true;
        QTest::newRow("study exam choice") << 3 << 16 << true;
        QTest::newRow("study recite") << 3 << 4 << false;
        QTest::newRow("detail normal") << 2 << 0 << false;
        QTest::newRow("exam choice in exam") << 4 << 16 << false;
        QTest::newRow("exam choice in evaluation") << 5 << 16 << false;
    }
    void briefNotesLabel()
    {
        QFETCH(int, display);
        QFETCH(int, type);
        QFETCH(bool, made);
        QVariant opts;
        VeKrecord k = loadKrecord(type == 4 ? kRecite : kCourseWord);
        // An exam choice comes from options and not from the krecord: they name the type and
        // supply one other krecord as the wrong answer.
        if (type == 16)
            opts = options({{"type", 16},
                            {"interferent", krecords({loadKrecord(kCourseEmpty)})}});
        QScopedPointer<QuestionBase> panel(QuestionCreator::instance()->create(
            k, nullptr, opts, VE_QUESTION_DISPLAY_TYPE(display)));
        QVERIFY(panel);
        QLabel *notes = panel->briefNotesLabel();
        QCOMPARE(notes != nullptr, made);
        if (!notes)
            return;
        QCOMPARE(notes->objectName(), QStringLiteral("briefNotes"));
        QCOMPARE(notes->toolTip(), QStringLiteral("Click here to hide the answer hotKey: space"));
        QVERIFY(notes->wordWrap());
        QCOMPARE(notes->cursor().shape(), Qt::PointingHandCursor);
        // A press on the notes toggles the answer, and the press goes on.
        SignalRecorder recorder(panel.data());
        // Either button toggles, and already on the press, since no release is sent.
        QTest::mousePress(notes, Qt::RightButton);
        QTest::mousePress(notes, Qt::LeftButton);
        QCOMPARE(recorder.log, (QStringList{"appear", "disappear"}));
    }

    void briefNotesDeletedWithPanel()
    {
        // A label that no layout took.
        auto *bare = new BarePanel;
        bare->render();
        // A QPointer turns null when its object is destroyed, which makes the deletion visible
        // without touching freed memory.
        QPointer<QLabel> notes = bare->briefNotesLabel();
        // With no parent, Qt's ownership will not delete the label, so the panel has to do it
        // itself.
        QVERIFY(notes && !notes->parent());
        delete bare;
        QVERIFY(!notes);

        // A label in the panel's layout.
        auto *normal = new NormalQuestion(VE_QUESTION_DISPLAY_STUDY, nullptr);
        normal->render();
        notes = normal->briefNotesLabel();
        // Being in the layout gives the label a parent, so here it goes with the panel's children.
        QVERIFY(notes && notes->parent());
        delete normal;
        QVERIFY(!notes);
    }
};

VE_TEST_MAIN(TestQuestionBase)
#include "tst_questionbase.moc"

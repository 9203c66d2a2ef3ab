/*
 * Holds what the question panels share: the hot keys, the answer state with its signals, and the
 * helpers that hide text and build common widgets. Shortcuts are created when a panel is shown and
 * deleted when it is hidden, and they all lead to one slot that tells them apart by object name.
 * That slot either calls the virtual showAnswer and speak or emits a signal. Subclasses override
 * the show methods and end showAnswer with the base version, which keeps answerShown correct.
 */
#include "questionbase.h"

#include "apppref.h"
#include "speakerinterface.h"
#include "vekrecord.h"

#include <QEvent>
#include <QKeySequence>
#include <QLabel>
#include <QScrollArea>
#include <QShortcut>
#include <QStyle>

namespace {

// stringToIndex has to know each of these keys, or the option signal would carry -1.
const QStringList &optionKeys()
{
    static const QStringList keys = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                                     QStringLiteral("d"), QStringLiteral("1"), QStringLiteral("2"),
                                     QStringLiteral("3"), QStringLiteral("4")};
    return keys;
}

const QStringList &characterKeys()
{
    static const QStringList keys = {QStringLiteral(" "), QStringLiteral("."), QStringLiteral("r"),
                                     QStringLiteral("m"), QStringLiteral("n"), QStringLiteral("x"),
                                     QStringLiteral("z")};
    return keys;
}

const QStringList &directionKeys()
{
    static const QStringList keys = {QStringLiteral("Left"), QStringLiteral("Right")};
    return keys;
}

// slotHotKeyAction looks for these with contains, so no prefix may occur inside another.
const char kCtrlPrefix[] = "hotkey_ctrl_";
const char kOptionPrefix[] = "hotkey_sn_";
const char kCharPrefix[] = "hotkey_char_";
const char kDirectPrefix[] = "hotkey_direct_";

} // namespace

QuestionBase::QuestionBase(VE_QUESTION_DISPLAY_TYPE display, QWidget *parent)
    : QFrame(parent), displayType(display), bookId(VeKrecord::noId()),
      kbaseId(VeKrecord::noId()), refId(VeKrecord::noId())
{
    // The style sheets tell the detail view's panels apart by it.
    setProperty("isDetail", display == VE_QUESTION_DISPLAY_DETAIL);
}

QuestionBase::~QuestionBase()
{
    // A label that no layout ever took has no parent to delete it.
    if (briefNotes && !briefNotes->parent())
        delete briefNotes;
}

void QuestionBase::speak()
{
    SpeakerInterface::speak(objectId, displayType);
}

// Takes effect at the next showing, not at once. Turning hot keys off lasts for one showing only,
// because hideEvent turns them on again.
void QuestionBase::setSupportHotKey(bool on)
{
    supportHotKey = on;
}

void QuestionBase::showQuestion(bool) {}

// The state is stored before the signal goes out, so a slot that toggles again sees the new value.
// The signal is emitted even if the state did not change.
void QuestionBase::showAnswer(bool show, bool)
{
    answerShown = show;
    if (show)
        emit answerDidAppear();
    else
        emit answerDidDisappear();
}

void QuestionBase::showNotes(bool) {}

void QuestionBase::showSoundMark(bool) {}

void QuestionBase::switchToSub(int) {}

bool QuestionBase::eventFilter(QObject *object, QEvent *event)
{
    // The notes are visible only along with the answer, so in practice this click hides both.
    if (briefNotes && object == briefNotes && event->type() == QEvent::MouseButtonPress)
        showAnswer(!answerShown, false);
    return QFrame::eventFilter(object, event);
}

// The shortcuts work across the whole application, so they may exist only while the panel is on
// screen. Two panels holding the same key would make it ambiguous, and Qt would then not emit
// activated.
void QuestionBase::showEvent(QShowEvent *event)
{
    if (supportHotKey)
        initHotKey();
    QFrame::showEvent(event);
}

void QuestionBase::hideEvent(QHideEvent *event)
{
    if (supportHotKey)
        deleteHotKeys();
    supportHotKey = true;
    QFrame::hideEvent(event);
}

void QuestionBase::deleteHotKeys()
{
    qDeleteAll(shortcuts);
    shortcuts.clear();
}

int QuestionBase::ctrlKeyCount()
{
    // Ctrl+0 ... Ctrl+9 are the only such keys; a larger stored number would
    // make shortcuts that no key can fire.
    const int n = AppPref::instance()->value(QStringLiteral("combox_item_num")).toInt();
    // A stored 4 gives Ctrl+0 to Ctrl+3, 15 is cut to 10 and a negative number becomes 0.
    return qBound(0, n, 10);
}

void QuestionBase::initHotKey()
{
    // Shortcuts left from a showing during which hot keys were turned off
    // would make every key ambiguous.
    deleteHotKeys();

    auto add = [this](const QString &key, const QString &name) {
        auto *shortcut = new QShortcut(QKeySequence(key, QKeySequence::PortableText), this);
        shortcut->setObjectName(name);
        shortcut->setContext(Qt::ApplicationShortcut);
        // Without this, holding Space down would keep flipping the answer.
        shortcut->setAutoRepeat(false);
        connect(shortcut, &QShortcut::activated, this, &QuestionBase::slotHotKeyAction);
        shortcuts.append(shortcut);
    };

    const int ctrlKeys = ctrlKeyCount();
    for (int i = 0; i < ctrlKeys; ++i)
        add(QStringLiteral("Ctrl+%1").arg(i), QLatin1String(kCtrlPrefix) + QString::number(i));
    for (const QString &key : optionKeys())
        add(key, QLatin1String(kOptionPrefix) + key);
    // exam_key and direct_key are read here, so they have to be set before the panel is shown.
    // exam_key cuts the character keys down to r; the option keys stay.
    const QStringList chars =
        property("exam_key").toBool() ? QStringList{QStringLiteral("r")} : characterKeys();
    // The sequence needs the key's name, Space, while the object name keeps the blank that
    // slotHotKeyAction compares with.
    for (const QString &key : chars)
        add(key == QLatin1String(" ") ? QStringLiteral("Space") : key,
            QLatin1String(kCharPrefix) + key);
    if (property("direct_key").toBool()) {
        for (const QString &key : directionKeys())
            add(key, QLatin1String(kDirectPrefix) + key);
    }
}

void QuestionBase::slotHotKeyAction()
{
    const QString name = sender() ? sender()->objectName() : QString();
    setFocus(Qt::OtherFocusReason);
    if (name.isEmpty())
        return;

    auto rest = [&name](const char *prefix) {
        QString r = name;
        r.remove(QLatin1String(prefix));
        return r;
    };

    if (name.contains(QLatin1String(kCtrlPrefix))) {
        bool ok = false;
        const int n = rest(kCtrlPrefix).toInt(&ok);
        // Checked again because the preference may have been lowered since the shortcuts were
        // made.
        if (ok && n >= 0 && n < ctrlKeyCount())
            emit sglHotCtrlKey(n);
    } else if (name.contains(QLatin1String(kOptionPrefix))) {
        emit optionItemSelectedByKey(stringToIndex(rest(kOptionPrefix)));
    } else if (name.contains(QLatin1String(kCharPrefix))) {
        const QString key = rest(kCharPrefix);
        if (key == QLatin1String(" ")) {
            // The sheet holding the panel sets this property to change what Space does:
            // evaluatesheet gets a signal instead of the answer, examsheet makes the key do
            // nothing, and any other value toggles the answer.
            const QString grab = property("grab_key_type").toString();
            if (grab == QLatin1String("evaluatesheet"))
                emit sglKeyUnkown();
            else if (grab != QLatin1String("examsheet"))
                showAnswer(!answerShown, false);
        } else if (key == QLatin1String("r")) {
            speak();
        } else if (key == QLatin1String(".")) {
            emit sglHotKeyEvent(2);
        } else if (key == QLatin1String("m") || key == QLatin1String("x")) {
            emit sglHotKeyEvent(1);
        } else if (key == QLatin1String("n") || key == QLatin1String("z")) {
            emit sglHotKeyEvent(0);
        }
    } else if (name.contains(QLatin1String(kDirectPrefix))) {
        const QString key = rest(kDirectPrefix);
        // Left sends the same number as m and x, and Right the same as the full stop.
        if (key == QLatin1String("Left"))
            emit sglHotKeyEvent(1);
        else if (key == QLatin1String("Right"))
            emit sglHotKeyEvent(2);
    }
}

// Reaches only the shortcuts that exist now; those made at the next showing start out enabled.
void QuestionBase::setHotKeyActionEnabled(bool enabled)
{
    for (QShortcut *shortcut : qAsConst(shortcuts))
        shortcut->setEnabled(enabled);
}

void QuestionBase::updateForPropertyChanged(QWidget *w)
{
    if (!w)
        return;
    // Style-sheet rules may address the children by the widget's state, so
    // they are polished again as well.
    QList<QWidget *> widgets{w};
    widgets += w->findChildren<QWidget *>();
    for (QWidget *each : qAsConst(widgets)) {
        // A changed property does not make Qt evaluate style-sheet selectors again; dropping the
        // style and applying it anew does.
        each->style()->unpolish(each);
        each->style()->polish(each);
        each->ensurePolished();
        each->update();
    }
}

void QuestionBase::hideText(QLabel *label, bool show)
{
    if (!label)
        return;
    if (!show) {
        // The style is saved only once. Hiding twice in a row would otherwise store the
        // transparent style as the original, and the text could never come back. A style set on
        // the label after the first hiding is lost at the next showing for the same reason.
        if (!label->property("css_str").isValid())
            label->setProperty("css_str", label->styleSheet());
        label->setStyleSheet(QStringLiteral("color: transparent"));
        // Selected text is drawn in its own colours and would stay readable, so the selection is
        // cleared.
        label->setSelection(0, 0);
    } else {
        const QVariant saved = label->property("css_str");
        if (saved.isValid())
            label->setStyleSheet(saved.toString());
    }
}

// Letters and digits share the indexes: both c and 3 give 2. Any other key gives -1.
int QuestionBase::stringToIndex(const QString &key)
{
    if (key == QLatin1String("a") || key == QLatin1String("1"))
        return 0;
    if (key == QLatin1String("b") || key == QLatin1String("2"))
        return 1;
    if (key == QLatin1String("c") || key == QLatin1String("3"))
        return 2;
    if (key == QLatin1String("d") || key == QLatin1String("4"))
        return 3;
    return -1;
}

// The subclass constructor must have set questionType by now, since it decides whether brief notes
// are made at all. The label starts without a parent: the subclass's layout adopts it, and
// otherwise the destructor deletes it.
void QuestionBase::createPublicUI()
{
    if (briefNotes || displayType != VE_QUESTION_DISPLAY_STUDY ||
        (questionType != VE_QUESTION_TYPE_NORMAL && questionType != VE_QUESTION_TYPE_EXAMCHOICE))
        return;
    briefNotes = new QLabel;
    briefNotes->setToolTip(tr("Click here to hide the answer") + QLatin1Char(' ') +
                           tr("hotKey: space"));
    briefNotes->setWordWrap(true);
    briefNotes->setObjectName(QStringLiteral("briefNotes"));
    briefNotes->setAlignment(Qt::AlignTop);
    briefNotes->setCursor(Qt::PointingHandCursor);
    briefNotes->installEventFilter(this);
    briefNotes->hide();
}

void QuestionBase::renderPlaceholder()
{
    if (!placeholder) {
        placeholder = new QLabel(QStringLiteral("TODO"), this);
        placeholder->move(0, 0);
    }
    placeholder->setText(tr("TODO"));
    // The label is in no layout, so it has to be resized by hand after its text is set.
    placeholder->adjustSize();
    placeholder->show();
}

// The content must already have its layout, as QScrollArea does not show a widget whose layout is
// added later. setWidget takes ownership of it. Being resizable, the content follows the width of
// the area, so labels wrap and no horizontal bar is needed.
QScrollArea *QuestionBase::makeScrollArea(QWidget *parent, QWidget *content)
{
    auto *area = new QScrollArea(parent);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setStyleSheet(QStringLiteral("background-color: transparent"));
    area->setWidget(content);
    return area;
}

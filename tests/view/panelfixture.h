#pragma once

// What the panel tests share: the fixture database with the panel world, a
// recording pronunciation player and a recorder of a panel's signals.

#include "learnfixture.h"

#include "questionbase.h"
#include "questioncreator.h"
#include "speakerinterface.h"

#include <QShortcut>
#include <QStringList>

namespace PanelFixture {

// Records what the panels ask of the pronunciation player.
class RecordingSpeaker : public SpeakerInterface
{
public:
    RecordingSpeaker() { SpeakerInterface::setInstance(this); }
    // Leaves no player installed rather than the previous one, so two recorders must not overlap
    // in life.
    ~RecordingSpeaker() override { SpeakerInterface::setInstance(nullptr); }

    void speakForMe(const QString &id, int display) override
    {
        calls << QStringLiteral("speak %1 %2").arg(id).arg(display);
    }
    void cancelSpeakForMe(const QString &id, int display) override
    {
        // The quotes keep an empty id visible: with display 2 the entry reads cancel '' 2.
        calls << QStringLiteral("cancel '%1' %2").arg(id).arg(display);
    }
    void clearWaiting() override { calls << QStringLiteral("clear"); }

    QStringList calls;
};

// Records a panel's signals as short texts, in order.
class SignalRecorder : public QObject
{
public:
    explicit SignalRecorder(QuestionBase *panel)
    {
        // The recorder is the context object, so each connection ends when either it or the panel
        // is destroyed.
        connect(panel, &QuestionBase::manualInputFinish, this,
                [this](bool right) { log << (right ? "finish true" : "finish false"); });
        connect(panel, &QuestionBase::answerDidAppear, this, [this] { log << "appear"; });
        connect(panel, &QuestionBase::answerDidDisappear, this, [this] { log << "disappear"; });
        connect(panel, &QuestionBase::sglKeyUnkown, this, [this] { log << "unknown"; });
        connect(panel, &QuestionBase::sglHotKeyEvent, this,
                [this](int code) { log << QStringLiteral("hot %1").arg(code); });
        connect(panel, &QuestionBase::sglHotCtrlKey, this,
                [this](int n) { log << QStringLiteral("ctrl %1").arg(n); });
        connect(panel, &QuestionBase::optionItemSelected, this,
                [this](int i) { log << QStringLiteral("selected %1").arg(i); });
        connect(panel, &QuestionBase::optionItemSelectedByKey, this,
                [this](int i) { log << QStringLiteral("key %1").arg(i); });
    }
    QStringList log;
};

inline QStringList shortcutNames(const QWidget *panel)
{
    QStringList names;
    // Shortcuts of nested child widgets are left out; an unnamed one adds an empty string.
    for (const QShortcut *s : panel->findChildren<QShortcut *>(QString(), Qt::FindDirectChildrenOnly))
        names << s->objectName();
    return names;
}

inline QVariant krecords(const QVector<VeKrecord> &list)
{
    return QVariant::fromValue(list);
}

// The fixture krecords of these ids, as an options-map value.
inline QVariant krecords(const QVector<int> &ids)
{
    QVector<VeKrecord> list;
    for (int id : ids)
        list << LearnFixture::loadKrecord(id);
    return krecords(list);
}

inline QVariant options(const QVariantMap &map)
{
    return QVariant(map);
}

inline void setSetting(const char *key, const QVariant &value)
{
    // An invalid QVariant removes the key, while an empty string is valid and gets stored.
    if (value.isValid())
        AppPref::instance()->setValue(QLatin1String(key), value, false);
    else
        AppPref::instance()->removeGroupValue(QLatin1String(key));
}

} // namespace PanelFixture

#pragma once

#include "questiontype.h"

#include <QFrame>
#include <QList>
#include <QString>

class QLabel;
class QScrollArea;
class QShortcut;

// The base of every question panel: the widget that shows one krecord in one
// place of the program. It holds a trimmed copy of the krecord's texts and
// ids (filled by QuestionCreator), the target-view flags, whether the answer
// is shown and whether the krecord can be pronounced. It owns the panel's hot
// keys, made each time the panel is shown and deleted each time it is hidden,
// and turns them into signals for the hosting sheet.
class QuestionBase : public QFrame
{
    Q_OBJECT
public:
    ~QuestionBase() override;

    // Filled by the factory; read by the panels and their hosts.
    int questionType = VE_QUESTION_TYPE_NORMAL;
    const int displayType;
    QString bookId;
    QString kbaseId;
    int krecordId = -1;
    QString objectId;
    QString refId;
    QString question;
    QString answer;
    QString soundMark;
    QString notes;
    QString pictures;
    int order = 0;
    bool answerShown = false;
    bool targetAnswer = false;
    bool targetSoundMark = false;
    bool targetQuestion = false;
    bool canSpeak = false;
    int rightAnswer = -1;
    int userAnswer = -1;

    virtual void speak();
    virtual void setSupportHotKey(bool on);
    virtual void render() = 0;
    virtual void showQuestion(bool show);
    virtual void showAnswer(bool show, bool full = false);
    virtual void showNotes(bool show);
    virtual void showSoundMark(bool show);
    virtual void switchToSub(int index);

    bool eventFilter(QObject *object, QEvent *event) override;

    bool supportsHotKey() const { return supportHotKey; }
    const QList<QShortcut *> &hotKeys() const { return shortcuts; }
    QLabel *briefNotesLabel() const { return briefNotes; }

    void setHotKeyActionEnabled(bool enabled);
    static void updateForPropertyChanged(QWidget *w);
    static void hideText(QLabel *label, bool show);
    static int stringToIndex(const QString &key);
    // The highest number of Ctrl+number hot keys (Ctrl+0 ... Ctrl+9).
    static int ctrlKeyCount();

    // The notes cut into what the panels show (house format of the notes).
    QString extendNotes() const;
    QString samples(bool markSite) const;
    QString mmethod() const;
    QString mmethodAndFirstSample() const;

signals:
    void manualInputFinish(bool right);
    void answerDidAppear();
    void answerDidDisappear();
    void sglKeyUnkown();
    void sglHotKeyEvent(int code);
    void sglHotCtrlKey(int n);
    void optionItemSelected(int index);
    void optionItemSelectedByKey(int index);

public slots:
    void slotHotKeyAction();

protected:
    QuestionBase(VE_QUESTION_DISPLAY_TYPE display, QWidget *parent);

    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

    void createPublicUI();
    void initHotKey();
    // The one "TODO" label of the panels that have no presentation yet.
    void renderPlaceholder();
    // The panels' scroll area: no frame, no horizontal bar, transparent,
    // resizing its content.
    static QScrollArea *makeScrollArea(QWidget *parent, QWidget *content);

    QList<QShortcut *> shortcuts;
    bool supportHotKey = true;
    QLabel *briefNotes = nullptr;

private:
    void deleteHotKeys();
    bool referencesDictionary() const;
    QString referencedNotes() const;
    // The own notes and the referenced krecord's, both without their headings.
    QString strippedNotes() const;

    QLabel *placeholder = nullptr;
};

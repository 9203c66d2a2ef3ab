#pragma once

#include "questionbase.h"

#include <QPointer>
#include <QVector>

class ImageFrame;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// The multiple-choice panel: the question of one krecord (the real question)
// and, as options, the answers of that krecord and of a few others (the
// interferents) in random order, each cut to its meanings. It reports each
// choice and whether it was right, and when the answer is shown the skin
// draws the right and the chosen option from the properties set here.
class ExamChoiceQuestion : public QuestionBase
{
    Q_OBJECT
public:
    ExamChoiceQuestion(VE_QUESTION_DISPLAY_TYPE display, QWidget *parent = nullptr);
    ~ExamChoiceQuestion() override;

    bool eventFilter(QObject *object, QEvent *event) override;
    void render() override;
    void showAnswer(bool show, bool full = false) override;

    // Both take ownership and delete the panels they replace.
    void setRealQuestion(QuestionBase *q);
    void setInterferentQuestion(const QVector<QuestionBase *> &list);
    void setMaxTrytimes(int n);
    void showRightAnswerLabel(bool visible);
    QLabel *textLabel(int index) const;

    QuestionBase *real() const { return realQuestion; }
    const QVector<QuestionBase *> &interferents() const { return interferentPanels; }
    int rightOptionPosition() const { return rightPosition; }
    int lastSelected() const { return lastSelection; }
    int optionCount() const { return optionPanels.size(); }
    QWidget *questionWidget() const { return questionArea; }

    void setDecorateForSel(int index, bool revealRight);
    void setDecorateForUserSel(bool decorate);

signals:
    void imageFrameDoubleClicked(const QString &bookid, int krecordid, int firstShow, bool tonext);

public slots:
    void slotOptionItemSelected(int sel);
    void speak() override;
    void onImageFrameDoubleClicked(int curIndex);
    void autoReadChanged(bool on);

private:
    void buildWidgets();
    void addOptionRows(int count);
    QWidget *makeQuestionArea(int type);
    void fillQuestionArea();
    bool tryLimitReached() const;
    static void setStateProperty(QWidget *w, const char *name, const QVariant &value,
                                 bool onlyWhenChanged = false);

    QVector<QuestionBase *> interferentPanels;
    bool swapped = false;
    int rightPosition = -1;
    int lastSelection = -1;
    QVector<QuestionBase *> optionPanels;
    QVector<QFrame *> optionFrames;
    QVector<QLabel *> markLabels;
    QWidget *questionArea = nullptr;
    QuestionBase *realQuestion = nullptr;
    QLabel *rightAnswerLabel = nullptr;
    QLabel *rightAnswerTip = nullptr;
    QLabel *detailAnswerLabel = nullptr;
    QLabel *answerDecoration = nullptr;
    QScrollArea *scrollArea = nullptr;
    int maxTryTimes = -1;
    int tryCount = 0;
    bool uiBuilt = false;
    QVBoxLayout *optionsLayout = nullptr;

    // The widgets of the normal question area, while it is the current one.
    QPointer<QLabel> areaQuestionLabel;
    QPointer<QLabel> areaSoundMarkLabel;
    QPointer<QToolButton> areaSpeaker;
    QPointer<QToolButton> areaAutoRead;
    // The viewer of the picture question area, while it is the current one.
    QPointer<ImageFrame> areaPictures;
};

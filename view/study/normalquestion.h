#pragma once

#include "questionbase.h"

class QScrollArea;
class QToolButton;

// The panel of the ordinary question-and-answer krecord. On the study screen:
// the question, a row with the speaker button, the sound mark and the
// auto-read switch, the answer (hidden by making its text transparent, so
// nothing moves) and the brief notes; the card is shown reversed when the
// question is the thing to recall. In the detail view: question, sound mark
// and answer as selectable text, then the mnemonic and the example sentences.
class NormalQuestion : public QuestionBase
{
    Q_OBJECT
public:
    NormalQuestion(VE_QUESTION_DISPLAY_TYPE display, QWidget *parent = nullptr);
    ~NormalQuestion() override;

    void setSupportHotKey(bool on) override;
    void render() override;
    void showQuestion(bool show) override;
    void showAnswer(bool show, bool full = false) override;
    void showNotes(bool show) override;
    void showSoundMark(bool show) override;
    bool eventFilter(QObject *object, QEvent *event) override;

    void setNotes();

public slots:
    void speak() override;
    void autoReadChanged(bool on);

private:
    void buildWidgets();
    QLayout *buildSoundRow();

    QLabel *answerLabel = nullptr;
    QLabel *questionLabel = nullptr;
    QLabel *soundMarkLabel = nullptr;
    QLabel *samplesLabel = nullptr;
    QToolButton *speakerButton = nullptr;
    QScrollArea *scrollArea = nullptr;
    QToolButton *autoReadSwitch = nullptr;
    QLabel *mnemonicLabel = nullptr;
};

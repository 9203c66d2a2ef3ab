#pragma once

#include "questionbase.h"

#include <QVector>

class QGridLayout;
class QScrollArea;
class QTextEdit;
class QToolButton;
class RecitePrompter;

// The panel of recite krecords: passages of a text, in book order, learned by
// heart; the passage is the krecord's answer. The study screen shows the
// book line, the preceding passage as a prompt line, the passage (hidden until
// the answer is shown) and the prompter that reveals it piece by piece; the
// exam shows the book line, a right-or-wrong mark, the number and the
// prompter; the detail view the number, the passage and the notes.
class ReciteQuestion : public QuestionBase
{
    Q_OBJECT
public:
    ReciteQuestion(VE_QUESTION_DISPLAY_TYPE display, QWidget *parent = nullptr);
    ~ReciteQuestion() override;

    // Takes the prompt panels (owned from now on) and deletes the previous ones.
    void setPrompts(const QVector<QuestionBase *> &prompts);
    const QVector<QuestionBase *> &promptPanels() const { return prompts; }

    void render() override;
    void showAnswer(bool show, bool full = false) override;
    bool eventFilter(QObject *object, QEvent *event) override;

    void setNotes();
    void setDecorateForEaxm(bool show);
    void setDecorateForCur(bool show);

    RecitePrompter *recitePrompter() const { return prompter; }

public slots:
    void onShowRecitePromt();

private:
    void buildWidgets();
    QLayout *buildNameRow();
    void showBookLine();
    void narrowReciteLabel();

    QLabel *bookNameLabel = nullptr;
    QLabel *authorLabel = nullptr;
    QLabel *reciteLabel = nullptr;
    QLabel *indexLabel = nullptr;
    QVector<QuestionBase *> prompts;
    QGridLayout *promptGrid = nullptr;
    QTextEdit *notesView = nullptr;
    QScrollArea *scrollArea = nullptr;
    QLabel *rightOrWrongLabel = nullptr;
    QToolButton *showPromptButton = nullptr;
    RecitePrompter *prompter = nullptr;
    bool uiBuilt = false;
};

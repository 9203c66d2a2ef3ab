#pragma once

#include "questiontype.h"
#include "vesheet.h"

#include <QList>

class CurrentBookWidget;
class QButtonGroup;
class QLineEdit;
class QRadioButton;
class Ui_examoptionsheet;

// The page on which an exam of the current book is set up: the book, the
// range (finished, learned or all krecords) and the number of questions.
// "Start exam" asks for the exam; when nothing could be drawn the sheet asks
// the user to learn the book first.
class ExamOptionSheet : public VeSheet
{
    Q_OBJECT
public:
    explicit ExamOptionSheet(QWidget *parent = nullptr);
    ~ExamOptionSheet() override;

    void start(const QString &kbaseId);
    void onOK() override;

    // Read by tests.
    Ui_examoptionsheet *form() const { return ui; }
    QAction *startAction() const { return startExamAction; }
    QLineEdit *customNumberEdit() const { return customEdit; }
    // "25", "50", "100", "150", "200" and "Custom", in that order.
    QList<QRadioButton *> countButtons() const { return counts; }
    CurrentBookWidget *currentBook() const;

signals:
    void startExam(const QString &bookId, const QString &kbaseId, int range, int count,
                   VE_QUESTION_TYPE type);
    void showBookSheet(int listType, bool studyMode);

public slots:
    void onCurrentBookChanged();
    void onGetKrecordsSucceed(bool ok);

protected slots:
    void onStartExam();
    void onSetExamRange(int id);
    void onSetQuestionNum(int id);
    void onCustomNumberChanged(const QString &text);
    void onMsgClicked(int button) override;

private:
    void updateStartAction();

    Ui_examoptionsheet *ui;
    QAction *startExamAction = nullptr;
    QList<QRadioButton *> counts;
    QLineEdit *customEdit = nullptr;
    QButtonGroup *rangeGroup = nullptr;
    QButtonGroup *countGroup = nullptr;
    QString kbaseId;
    int questionCount = 25;
    QString bookId;
    int examRange = 0;
    int bookQuestionType = VE_QUESTION_TYPE_NORMAL;
};

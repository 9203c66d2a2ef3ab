#pragma once

#include "vesheet.h"

#include <QString>

#include <vector>

class QAction;
class QButtonGroup;
class QFrame;
class QRadioButton;
class Ui_EvaluateOptionSheet;

// The page on which the user picks the kbase whose vocabulary is estimated
// (only kbases with estimate books are offered) and the number of questions,
// then starts the evaluation.
class EvaluateOptionSheet : public VeSheet
{
    Q_OBJECT
public:
    explicit EvaluateOptionSheet(QWidget *parent = nullptr);
    ~EvaluateOptionSheet() override;

    void start(const QString &kbaseId);
    void setCurEvaluateKbase(const QString &kbaseId);
    void initComboBox();
    // The kbases that can be evaluated: pronounced kbases with books and a row
    // of estimate books.
    std::vector<QString> getEvaluateKbaseIds() const;
    int getTotalCountNum() const { return count; }
    QString currentKbaseId() const { return curKbaseId; }
    QAction *startAction() const { return startEvaluateAction; }

    void onOK() override;

signals:
    void evaluate(const QString &kbaseId, int count);

protected slots:
    void onStartEvaluate();
    void onSetTotalCount(int id);
    void onSetCurrentKbaseId(int index);

private:
    void init();

    Ui_EvaluateOptionSheet *ui;
    QFrame *wrap = nullptr;
    QAction *startEvaluateAction = nullptr;
    QButtonGroup *countGroup = nullptr;
    QList<QRadioButton *> countButtons;
    QString curKbaseId;
    int count = 50;
    std::vector<QString> kbaseIds;
};

#pragma once

#include "uxdialog.h"

class QLabel;
class QPushButton;

// The small dialog at the end of a study page (continue or finish) or of a
// study run with nothing to study (close). It only reports the choice.
class VeLearnFinishDialog : public UxDialog
{
    Q_OBJECT
public:
    VeLearnFinishDialog();

    void setHasMore(bool more);
    // Shows the dialog sized to its skinned contents.
    void showDialog();

    QLabel *textLabel() const { return m_text; }
    QPushButton *continueButton() const { return m_continue; }
    QPushButton *finishButton() const { return m_finish; }

signals:
    void finish(int more);

public slots:
    void onFinish();
    void onContinue();

protected:
    bool event(QEvent *e) override;

private:
    QLabel *m_text = nullptr;
    QPushButton *m_continue = nullptr;
    QPushButton *m_finish = nullptr;
};

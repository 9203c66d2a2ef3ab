#pragma once

#include "vesheet.h"

class QAction;
class QLabel;
class QLineEdit;
class QRadioButton;

// The sheet shown before a book is studied: the book's name and four ways to
// study it with their counts. It remembers the user's last choice and, on
// "Start Learn", closes itself and asks for the study run.
class StudyOptionSheet : public VeSheet
{
    Q_OBJECT
public:
    explicit StudyOptionSheet(QWidget *parent = nullptr);
    ~StudyOptionSheet() override;

    void start(const QString &bookId);
    void learnBook(int mode, int count, const QString &bookId);

    void onOK() override;

    int number() const;
    // The study mode of the checked option (0 when none is checked).
    int checkedMode() const;
    QAction *startButton() const { return startAction; }
    QLineEdit *numberField() const { return numberEdit; }

    void setUserStudySelected(const int &mode);
    int getUserStudySelected() const;

signals:
    void learn(int mode, int count, int reviewCount, const QString &bookId, const QString &kbaseId);
    void cancelLearn();

protected slots:
    void onStartLearn();
    void onRadioButtonClicked(bool checked);
    void onOptionNumberChanged(const QString &text);

private:
    void createUi();
    void setStartButtonState();
    static QString selectedKey();

    QAction *startAction = nullptr;
    QLabel *bookNameLabel = nullptr;
    QRadioButton *option1Button = nullptr;
    QLabel *option1Label = nullptr;
    QRadioButton *option2Button = nullptr;
    QLabel *option2Label = nullptr;
    QLineEdit *numberEdit = nullptr;
    QLabel *option2Desc = nullptr;
    QRadioButton *option3Button = nullptr;
    QLabel *option3Label = nullptr;
    QRadioButton *option4Button = nullptr;
    QLabel *option4Label = nullptr;
    QString bookId;
    int unlearnedCount = 0;
    int reviewCount = 0;
    int itemCount = 0;
};

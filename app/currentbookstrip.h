#pragma once

#include <QFrame>

class QLabel;
class QPushButton;
class VeComboBox;

// A small stand-in for the home page's current-book panel: the current
// book's name, a choice among the user's downloaded books and the Learn
// button. The home page replaces it.
class CurrentBookStrip : public QFrame
{
    Q_OBJECT
public:
    explicit CurrentBookStrip(QWidget *parent = nullptr);

    VeComboBox *bookCombo() const { return m_books; }
    QPushButton *learnButton() const { return m_learn; }

signals:
    void learnClicked();

public slots:
    void refill();

private slots:
    void onBookChosen(int index);

private:
    void updateName();

    QLabel *m_name = nullptr;
    VeComboBox *m_books = nullptr;
    QPushButton *m_learn = nullptr;
};

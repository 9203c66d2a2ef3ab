#pragma once

#include "vesheet.h"

class QLabel;
class QScrollArea;

// The text of a book: its name, its author and the whole text, in a
// scrolling sheet. Books of the kbase that keeps no text show the answers of
// their cards, one a line.
class BookTextSheet : public VeSheet
{
    Q_OBJECT

public:
    explicit BookTextSheet(QWidget *parent = nullptr);

    void enter(const QString &bookId);

    QLabel *nameLabel() const { return m_name; }
    QLabel *authorLabel() const { return m_author; }
    QLabel *textLabel() const { return m_text; }
    QScrollArea *scrollArea() const { return m_scroll; }

    // The text a book shows: its own text without "<pre>" tags, or for the
    // kbase with the local id 14 the answers of its cards.
    static QString bookText(const QString &bookId, int kbaseType);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void InitUI();
    void setContentFromBook(const QString &bookId);
    void adjustTexeLayout(int width);

    QLabel *m_name = nullptr;
    QLabel *m_author = nullptr;
    QLabel *m_text = nullptr;
    QFrame *m_content = nullptr;
    QScrollArea *m_scroll = nullptr;
};

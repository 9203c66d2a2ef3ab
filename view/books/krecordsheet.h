#pragma once

#include "vesheet.h"

#include <QColor>

class KrecordSheetDelegate;
class QAction;
class QModelIndex;
class QPushButton;
class QTableView;
class VeKrecordModel;

// The cards of one book in a table: order number, question with its speaker,
// phonetic line and answer, and the learning rank as a picture whose menu
// sets the rank by hand. From here a card opens in the detail sheet, the
// book's text opens, and the book is studied.
class KrecordSheet : public VeSheet
{
    Q_OBJECT
    Q_PROPERTY(QColor borderLineColor READ borderLineColor WRITE setBorderLineColor)
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor)

public:
    explicit KrecordSheet(QWidget *parent = nullptr);

    QTableView *table() const { return m_table; }
    VeKrecordModel *model() const { return m_model; }
    KrecordSheetDelegate *delegate() const { return m_delegate; }
    QAction *openKrecordAction() const { return m_openKrecord; }
    QAction *readBookAction() const { return m_readBook; }
    QPushButton *learnButton() const { return m_learn; }
    QString bookId() const { return m_bookId; }

    QColor borderLineColor() const { return Qt::black; }
    void setBorderLineColor(const QColor &color);
    QColor textColor() const { return Qt::black; }
    void setTextColor(const QColor &color);

    void onOK() override;

public slots:
    void start(const QString &bookId);

signals:
    void enterKrecordItem(const QString &bookId, int krecordId, int subIndex, bool browse);
    void readBook(const QString &bookId);
    void learn();
    void markFinished();

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void onItemClicked(const QModelIndex &index);
    void onItemDoubleClicked(const QModelIndex &index);
    void onOpenKrecord();
    void onReadBook();
    void onLearn();
    void onMenuTriggered(QAction *action);
    void onSpeak(const QModelIndex &index);

private:
    void applyRowHeight();

    QTableView *m_table = nullptr;
    VeKrecordModel *m_model = nullptr;
    KrecordSheetDelegate *m_delegate = nullptr;
    QString m_bookId;
    QAction *m_openKrecord = nullptr;
    QAction *m_readBook = nullptr;
    QPushButton *m_learn = nullptr;
};

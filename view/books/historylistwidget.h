/*
 * Declares a popup frame that stores looked-up words in a database table and mirrors them in a
 * list widget; storing and showing are separate steps.
 */
#pragma once

#include "vehisrecitem.h"

#include <QFrame>
#include <QVariantList>

#include <vector>

class QListWidget;
class QListWidgetItem;
class QToolButton;

// The popup under the dictionary's word field: the current user's last 20
// confirmed words of the dictionary's kbase, newest first.
class HistoryListWidget : public QFrame
{
    Q_OBJECT

public:
    explicit HistoryListWidget(QWidget *parent = nullptr);

    // Changes the table but not the list; call updateListItem() afterwards to show the new entry.
    void addHisRec(const QString &text);
    void updateListItem();
    int getCurrentUserItemCount();
    int getLastItemId();
    void getHisRecWord(std::vector<VeHisRecItem> &items, const QString &uid);
    void onHisClear();
    void deleteAfterAdd();
    bool clearItem(const QString &sql, const QVariantList &values);
    bool deleteItem(const QString &sql, const QVariantList &values);
    bool updateItem(const QString &sql, const QVariantList &values);

    QListWidget *list() const { return m_list; }
    QToolButton *clearButton() const { return m_clearButton; }

signals:
    // The item belongs to the list and lives until the next updateListItem(), so receivers should
    // copy what they need.
    void sglChangeItem(QListWidgetItem *item);
    void sglUpdateItem();

public slots:
    void slotClickedItem(QListWidgetItem *item);
    void slotClearListItem();

protected:
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool write(const QString &sql, const QVariantList &values, const QString &failure, int line);

    // Set once in the constructor and used as the kbase filter in the history queries.
    QString m_kbaseId;
    QToolButton *m_clearButton = nullptr;
    QListWidget *m_list = nullptr;
};

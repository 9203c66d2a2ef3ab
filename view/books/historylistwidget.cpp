/*
 * Keeps a word history per user in the table dict_histories and shows it in a list. The id doubles
 * as the age: a larger id is newer, so reading sorts by id downwards. addHisRec() looks a word up,
 * stores or renews its row and trims the surplus, but leaves the list alone; updateListItem()
 * reloads the list from the table. A click on an entry either deletes its row and reloads, or
 * hides the popup and passes the entry on by signal. Changes to the table run through write(),
 * which logs failures.
 */
#include "historylistwidget.h"

#include "apppref.h"
#include "historydelegate.h"
#include "vedatabase.h"
#include "vedict.h"
#include "writelog.h"

#include <QCursor>
#include <QDateTime>
#include <QDebug>
#include <QHBoxLayout>
#include <QListWidget>
#include <QSpacerItem>
#include <QSqlError>
#include <QSqlQuery>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Used both for reading and for trimming, so the rows kept after an add match what the list can
// show.
const int kHistorySize = 20;
// Width in pixels of the strip at a row's right end where a click deletes.
const int kDeleteArea = 50;
} // namespace

HistoryListWidget::HistoryListWidget(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("historyListWidget"));
    m_clearButton = new QToolButton(this);
    m_clearButton->setObjectName(QStringLiteral("btnClearHistory"));
    m_clearButton->setText(tr("Clear history"));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("listHistory"));
    m_list->setAttribute(Qt::WA_MacShowFocusRect, false);
    // Hover and mouse tracking make the view repaint the row under the mouse with the mouse-over
    // state, which HistoryDelegate needs to show its picture.
    m_list->viewport()->setAttribute(Qt::WA_Hover, true);
    m_list->setMouseTracking(true);
    QFont font = m_list->font();
    // Bold on Qt 5's weight scale. The word takes this font from the list, while the delegate
    // switches to normal weight for the answer.
    font.setWeight(75);
    m_list->setFont(font);
    m_list->setItemDelegate(new HistoryDelegate(m_list));
    connect(m_clearButton, &QToolButton::clicked, this, &HistoryListWidget::slotClearListItem);
    connect(m_list, &QListWidget::itemClicked, this, &HistoryListWidget::slotClickedItem);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    bottom->addWidget(m_clearButton);
    layout->addLayout(bottom);

    m_kbaseId = VeDict::instance()->getKbaseId();
    // Runs after m_kbaseId is set, since the query filters by it. The signal it emits here reaches
    // no outside receiver, as nobody can have connected yet.
    updateListItem();
}

// Binds the values by position, so their order must match the question marks in the statement. The
// line is passed in by the caller so that the log points there and not into this method.
bool HistoryListWidget::write(const QString &sql, const QVariantList &values,
                              const QString &failure, int line)
{
    QSqlQuery query(VeDatabase::database());
    query.prepare(sql);
    for (const QVariant &v : values)
        query.addBindValue(v);
    if (query.exec())
        return true;
    WriteLog(QStringLiteral("%s(%d) : %s %08x"), "view/historylistwidget", line,
             QDateTime::currentDateTime()
                 .toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"))
                 .toUtf8()
                 .constData(),
             0);
    WriteLog(failure.isEmpty() ? sql : failure.arg(sql));
    return false;
}

bool HistoryListWidget::clearItem(const QString &sql, const QVariantList &values)
{
    return write(sql, values, QStringLiteral("clearItem Sql: %1"), __LINE__);
}

bool HistoryListWidget::deleteItem(const QString &sql, const QVariantList &values)
{
    return write(sql, values, QStringLiteral("deleteItem Sql: %1"), __LINE__);
}

bool HistoryListWidget::updateItem(const QString &sql, const QVariantList &values)
{
    return write(sql, values, QStringLiteral("updateItem Sql: %1"), __LINE__);
}

// Appends to items without clearing it, newest first. A failed query leaves it as it was.
void HistoryListWidget::getHisRecWord(std::vector<VeHisRecItem> &items, const QString &uid)
{
    QSqlQuery query(VeDatabase::database());
    query.prepare(QStringLiteral("SELECT id, uid, kbid, search_string, answer FROM dict_histories "
                                 "WHERE kbid = ? AND uid = ? ORDER BY id DESC LIMIT ?"));
    query.addBindValue(m_kbaseId);
    query.addBindValue(uid);
    query.addBindValue(kHistorySize);
    if (!query.exec())
        return;
    while (query.next()) {
        VeHisRecItem item;
        item.id = query.value(0).toInt();
        item.uid = query.value(1).toString();
        item.kbid = query.value(2).toInt();
        item.search_string = query.value(3).toString();
        item.answer = query.value(4).toString();
        items.push_back(item);
    }
}

void HistoryListWidget::updateListItem()
{
    // Clearing deletes the old items, so pointers to them held elsewhere become invalid.
    m_list->clear();
    std::vector<VeHisRecItem> items;
    getHisRecWord(items, AppPref::instance()->userId());
    for (const VeHisRecItem &entry : items) {
        auto *item = new QListWidgetItem(entry.search_string, m_list);
        item->setData(Qt::TextAlignmentRole, int(Qt::AlignLeft | Qt::AlignVCenter));
        // The roles are a contract: slotClickedItem() deletes by the id in UserRole, and
        // HistoryDelegate paints the answer from UserRole + 1.
        item->setData(Qt::UserRole, entry.id);
        item->setData(Qt::UserRole + 1, entry.answer);
    }
    emit sglUpdateItem();
}

// Tells whether the user has an entry for this kbase, not how many: the result is the id of one
// row, raised to at least 1, or 0 if there is none or the query fails.
int HistoryListWidget::getCurrentUserItemCount()
{
    QSqlQuery query(VeDatabase::database());
    query.prepare(
        QStringLiteral("SELECT id FROM dict_histories WHERE kbid = ? AND uid = ? LIMIT 1"));
    query.addBindValue(m_kbaseId);
    query.addBindValue(AppPref::instance()->userId());
    if (query.exec() && query.next())
        return qMax(1, query.value(0).toInt());
    return 0;
}

// Looks across the rows of all users and kbases, because the id is shared by the whole table. An
// empty table gives 0, so the first entry gets id 1.
int HistoryListWidget::getLastItemId()
{
    QSqlQuery query(VeDatabase::database());
    if (query.exec(QStringLiteral("SELECT max(id) FROM dict_histories")) && query.next())
        return query.value(0).toInt();
    return 0;
}

void HistoryListWidget::addHisRec(const QString &text)
{
    if (text.isEmpty())
        return;
    const VeKrecord record = VeDict::instance()->getKrecord(text);
    // A word the dictionary does not hold has no answer and no kbase.
    if (!record.isValid())
        return;
    const QString uid = AppPref::instance()->userId();
    QSqlDatabase db = VeDatabase::database();
    // Without a transaction the statements still run, one by one, and the commit below is skipped.
    const bool inTransaction = db.transaction();
    int existing = 0;
    {
        // The inner scope destroys the query before the writes and the commit, so no open SELECT
        // is left on the connection.
        QSqlQuery query(db);
        query.prepare(QStringLiteral("SELECT id FROM dict_histories WHERE kbid = ? AND uid = ? "
                                     "AND search_string = ? LIMIT 1"));
        query.addBindValue(m_kbaseId);
        query.addBindValue(uid);
        query.addBindValue(text);
        if (query.exec() && query.next())
            existing = query.value(0).toInt();
    }
    // Both a new and a renewed entry take the largest id plus one, so no id
    // is handed out twice.
    const int last = getLastItemId();
    // With ids up to 7, a word stored at 5 moves to 8 and becomes the newest; one already at 7
    // stays, as renumbering would change nothing.
    if (existing != 0) {
        if (existing != last)
            updateItem(QStringLiteral("UPDATE dict_histories SET id = ? WHERE id = ?"),
                       {last + 1, existing});
    } else {
        write(QStringLiteral("INSERT INTO dict_histories (id, uid, kbid, search_string, answer) "
                             "VALUES (?, ?, ?, ?, ?)"),
              {last + 1, uid, record.kbid, text, record.answer}, QStringLiteral("add false"),
              __LINE__);
    }
    deleteAfterAdd();
    if (inTransaction)
        db.commit();
}

// Fetches the newest 20 ids and deletes what lies below the last of them. With 21 entries the
// twentieth newest is the limit and the one older row goes; with fewer than 20 there is nothing to
// trim.
void HistoryListWidget::deleteAfterAdd()
{
    const QString uid = AppPref::instance()->userId();
    QSqlQuery query(VeDatabase::database());
    query.prepare(QStringLiteral(
        "SELECT id FROM dict_histories WHERE uid = ? AND kbid = ? ORDER BY id DESC LIMIT ?"));
    query.addBindValue(uid);
    query.addBindValue(m_kbaseId);
    query.addBindValue(kHistorySize);
    if (!query.exec())
        return;
    QList<int> ids;
    while (query.next())
        ids << query.value(0).toInt();
    if (ids.size() != kHistorySize)
        return;
    const int oldest = ids.last();
    qDebug() << "cur = " << oldest;
    clearItem(QStringLiteral("DELETE FROM dict_histories WHERE uid = ? AND kbid = ? AND id < ?"),
              {uid, m_kbaseId, oldest});
}

void HistoryListWidget::slotClearListItem()
{
    clearItem(QStringLiteral("DELETE FROM dict_histories WHERE uid = ? AND kbid = ?"),
              {AppPref::instance()->userId(), m_kbaseId});
    updateListItem();
}

void HistoryListWidget::onHisClear()
{
    slotClearListItem();
}

void HistoryListWidget::slotClickedItem(QListWidgetItem *item)
{
    if (!item)
        return;
    const QRect rect = m_list->visualItemRect(item);
    const QPoint pos = m_list->viewport()->mapFromGlobal(QCursor::pos());
    // The strip includes both ends: with a right edge of 299 it covers x from 249 to 299. It is
    // wider than the picture, which starts at 279, so the answer's tail also counts as a delete
    // click.
    const QRect deleteArea(rect.right() - kDeleteArea, rect.top(), kDeleteArea + 1, rect.height());
    if (deleteArea.contains(pos)) {
        deleteItem(QStringLiteral("DELETE FROM dict_histories WHERE id = ?"),
                   {item->data(Qt::UserRole).toInt()});
        updateListItem();
        // The reload has deleted the clicked item, so it must not be touched or emitted after this
        // point.
        return;
    }
    hide();
    emit sglChangeItem(item);
}

void HistoryListWidget::focusOutEvent(QFocusEvent *event)
{
    // A focus loss with the cursor still over the popup, such as a click on its own button, must
    // not close it; otherwise the click would be lost.
    const QPoint pos = m_list->mapFromGlobal(QCursor::pos());
    if (!QRect(0, 0, width(), height()).contains(pos))
        hide();
    QFrame::focusOutEvent(event);
}

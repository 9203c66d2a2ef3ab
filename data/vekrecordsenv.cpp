/*
 * Passes each request of the krecord queries on to the singleton or static helper that holds the
 * answer: preferences, users, kbases, books, memory rows or the SQL utilities. The functions are
 * independent of each other and keep no state, so a changed user, kbase or book is seen at the
 * next call. onUserChanged works the other way round: it hooks a callback to the preferences' user
 * signal.
 */
#include "vekrecordsenv.h"

#include "apppref.h"
#include "vebooks.h"
#include "vedatabase.h"
#include "veestvocabbooks.h"
#include "vekbases.h"
#include "vemem.h"
#include "velog.h"
#include "vesqlutil.h"
#include "veusers.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtDebug>

namespace VeKrecordsEnv {

QSqlDatabase db()
{
    return VeDatabase::database();
}

QString userId()
{
    return AppPref::instance()->userId();
}

void verboseLog(const QString &text)
{
    veVerboseLog(text);
}

int kbaseKind(const QString &kbid)
{
    return VeKbases::instance()->kbaseTypeById(kbid);
}

int kbasePronounced(const QString &kbid)
{
    return VeKbases::instance()->kbaseById(kbid).pronounced;
}

QString kbaseLangCode(const QString &kbid)
{
    return VeKbases::instance()->kbaseById(kbid).lang_code;
}

QString kbaseDictBook(const QString &kbid)
{
    return VeKbases::instance()->kbaseById(kbid).dict_bkid;
}

QString kbaseIdByLangCode(const QString &langCode, int pronounced)
{
    return VeKbases::instance()->kbaseIdByLangCode(langCode, pronounced);
}

QPair<int, int> levelRange(const QString &kbid, int scope)
{
    // The cast does not check `scope`; the caller must pass a value of VE_RANK_SCOPE.
    return VeKbases::instance()->levelRange(kbid, VE_RANK_SCOPE(scope));
}

int bookSize(const QString &bkid)
{
    const VeBook book = VeBooks::instance()->bookById(bkid);
    // Either field may be the smaller: item_count 0 with count 120 gives 120.
    return qMax(book.item_count, book.count);
}

int bookItemCount(const QString &bkid)
{
    // This calls the itemCount() method, so the result may differ from the item_count field used
    // in bookSize.
    return VeBooks::instance()->bookById(bkid).itemCount();
}

int studyOrder(const QString &uid)
{
    return VeUsers::instance()->studyOrder(uid);
}

QString reviewLevelConditions()
{
    return VeMem::instance()->reviewLevelConditions();
}

qint64 serverNow()
{
    return VeSqlUtil::adjustedNowUtc().toSecsSinceEpoch();
}

std::vector<QString> estvocabBookIds(const QString &kbid)
{
    return VeEstvocabBooks::instance()->estvocabBookIdsByKbaseId(kbid);
}

int updateRow(const QString &table, const QMap<QString, QVariant> &record, const QString &condition,
              const QVariantList &values)
{
    return VeSqlUtil::updateRow(table, record, condition, values);
}

QString fieldValue(const QVariant &value, const QString &column, const QString &table)
{
    return VeSqlUtil::fieldValue(value, column, table);
}

QVariant setting(const QString &key, const QVariant &defaultValue)
{
    return AppPref::instance()->value(key, defaultValue);
}

// The connection ends with `context`, so pass the object whose state the slot touches.
void onUserChanged(QObject *context, std::function<void()> slot)
{
    // Direct: the receiver may have been made on a thread without an event
    // loop; the slot guards its own state.
    QObject::connect(AppPref::instance(), &AppPref::currentUserChanged, context, std::move(slot),
                     Qt::DirectConnection);
}

} // namespace VeKrecordsEnv

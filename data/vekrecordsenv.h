#pragma once

#include <QMap>
#include <QObject>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <vector>

// What the krecord queries need from the rest of the data model, in one place:
// the connection, the signed-in user, kbase and book properties, the user's
// review order, the due condition and the generic row writer.
namespace VeKrecordsEnv {

QSqlDatabase db();
QString userId();
void verboseLog(const QString &text);

int kbaseKind(const QString &kbid);
int kbasePronounced(const QString &kbid);
QString kbaseLangCode(const QString &kbid);
QString kbaseDictBook(const QString &kbid);
QString kbaseIdByLangCode(const QString &langCode, int pronounced);
QPair<int, int> levelRange(const QString &kbid, int scope);

// The larger of the book's item_count and count.
int bookSize(const QString &bkid);
// The book's study item count (its count, else its non-decoration krecords).
int bookItemCount(const QString &bkid);

int studyOrder(const QString &uid);
// Due condition over `mems` aliased Mem: level 0 to 14 and nrt not later than
// the server-adjusted now.
QString reviewLevelConditions();
// The server-adjusted now (UTC seconds) that the due condition compares with.
qint64 serverNow();
std::vector<QString> estvocabBookIds(const QString &kbid);

int updateRow(const QString &table, const QMap<QString, QVariant> &record, const QString &condition,
              const QVariantList &values);
QString fieldValue(const QVariant &value, const QString &column, const QString &table);

QVariant setting(const QString &key, const QVariant &defaultValue = QVariant());

// Calls `slot` (on the signalling thread) whenever another user signs in.
void onUserChanged(QObject *context, std::function<void()> slot);

} // namespace VeKrecordsEnv

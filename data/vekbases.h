#pragma once

#include "vekbase.h"

#include <QByteArray>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QSharedPointer>
#include <QString>
#include <QVariant>

#include <vector>

// The table class of "kbases". It caches the kbases that have at least one
// book that is not deleted and answers the rank, level and scheme questions
// of the rest of the program from that cache.
//
// The sync thread clears and reloads the cache while the GUI, save and
// counter threads read it, so the cache is an immutable snapshot replaced as
// a whole under the mutex; readers take the snapshot under the mutex and get
// copies of records, never references into a list that another thread may
// replace.
class VeKbases : public QObject
{
    Q_OBJECT
public:
    static VeKbases *instance();

    // Reloads the list at once; 0, or -1 when the query fails.
    int reset();

    // Copies of the cached list and of one record (the default record for an
    // id that is not cached). Both load the list first when it is empty.
    std::vector<VeKbase> kbaseList();
    VeKbase kbaseById(const QString &kbid);
    QString kbaseIdByLangCode(const QString &langCode, int pronounced);
    bool supportKbase(const QString &kbid);
    // Appends the kbases that can be evaluated (read from the table, not the
    // cache); 0, or -1 when the query fails.
    int getEvaluateKbaseIds(std::vector<QString> &ids);

    QPair<int, int> levelRange(const QString &kbid, int rank);
    QPair<int, int> levelFromRank(const QString &kbid, int rank) { return levelRange(kbid, rank); }
    QPair<int, int> levelRange(const QString &kbid, VE_RANK_SCOPE scope);
    int rankFromLevel(const QString &kbid, int level);
    QMap<int, QString> rankNames(const QString &kbid);

    int reviewScheme(const QString &kbid, int level);
    // The same for a review pattern the caller read already (a study page
    // reads the user's once for all its results).
    int reviewScheme(const QString &kbid, int level, int reviewPattern);
    // The review pattern of the current user's preferences.
    static int currentReviewPattern();
    int downgradeScheme(const QString &kbid, int level);
    int targetViewScheme(const QString &kbid, int level);
    bool isChoiceQuestion(const QString &kbid, int level);
    // 0 type 1 pronounced 1; 1 type 1 pronounced 2; 2 type 3; -1 otherwise.
    int kbaseTypeById(const QString &kbid);

    // Writes one server kbase record (its scheme members folded into the
    // settings JSON); 0, or the negative result of the row writer.
    int update(const QMap<QString, QVariant> &record);
    // Empties the cache and writes every record of the list; 0 when every
    // record was written, else minus the number of failed records.
    int updateRows(const QVariant &list);

    int loadKbaseList();
    void clearKbaseList();
    static void fillKbaseSettings(const QByteArray &json, VeKbase &kbase);

    // The settings members of a server record, in the order they are stored.
    static const QStringList &settingItems();

private:
    using KbaseList = std::vector<VeKbase>;
    using Snapshot = QSharedPointer<const KbaseList>;

    VeKbases();
    ~VeKbases() override;

    Snapshot snapshot();
    int loadLocked();
    static const VeKbase *find(const Snapshot &list, const QString &kbid);
    static int kindOf(const VeKbase &kbase);

    QMutex m_mutex;
    Snapshot m_list;
};

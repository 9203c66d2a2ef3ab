/*
 * Moves kbase rows between the database and a cached list, and answers lookups from that list.
 * Loading turns each row into a VeKbase and parses its settings JSON; a lookup takes a snapshot,
 * finds the record in it and falls back to built-in bands, names or masks where the kbase defines
 * none. Server records go the other way: updateRows() empties the cache, and update() folds the
 * scheme members into the JSON that the next load parses. The constructor registers this writer
 * with VeDatabase, so instance() must have run before base data is routed here.
 */
#include "vekbases.h"

#include "apppref.h"
#include "vebooks.h"
#include "vedatabase.h"
#include "vejson.h"
#include "vesqlutil.h"
#include "veuserprefs.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace {

// DISTINCT keeps a kbase with several books from appearing several times. The del condition sits
// inside the subselect, so a caller can append a WHERE of its own.
const char *const kKbaseJoin =
    " FROM kbases INNER JOIN (SELECT DISTINCT kbid FROM books WHERE del = 0)"
    " AS live ON live.kbid = kbases._id";

// Default bands for a kbase that defines no rank that fits.
QPair<int, int> defaultBand(int rank)
{
    // These bands and defaultRankOfLevel() are inverses and must change together. Rank 2 has no
    // band and gives {0, 0}, like an unknown rank.
    switch (rank) {
    case 1:
        return {1, 7};
    case 3:
        return {8, 9};
    case 4:
        return {10, 14};
    case 5:
        return {15, 15};
    default:
        return {0, 0};
    }
}

int defaultRankOfLevel(int level)
{
    if (level >= 1 && level <= 7)
        return 1;
    if (level == 8 || level == 9)
        return 3;
    if (level >= 10 && level <= 14)
        return 4;
    if (level == 15)
        return 5;
    return 0;
}

// The detour through QVariant also converts a number stored as a string: "3" gives 3, where
// QJsonValue::toInt() would give 0.
int jsonInt(const QJsonValue &value)
{
    return value.toVariant().toInt();
}

// The mask bit a view key of a level object adds, or 0.
int viewBit(const QString &key, int value)
{
    // The first four keys set their bit when the value is 0, choice_question when it is not 0. A
    // level with question 1, answer 0 and notes 0 thus gets 2 + 8 = 10.
    if (key == QLatin1String("question"))
        return value == 0 ? 1 : 0;
    if (key == QLatin1String("answer"))
        return value == 0 ? 2 : 0;
    if (key == QLatin1String("notes1"))
        return value == 0 ? 4 : 0;
    if (key == QLatin1String("notes"))
        return value == 0 ? 8 : 0;
    if (key == QLatin1String("choice_question"))
        return value != 0 ? 16 : 0;
    return 0;
}

// The mask of a level: its own entry, else the kbase default, else -1.
int maskOf(const VeKbase &kbase, int level)
{
    // Level -1 reads the default entry at index 0 directly. A level below -1 or past the end of
    // the list skips the first test and ends up at the same default.
    const QList<int> &masks = kbase.target_view_schemes;
    if (level >= -1 && level + 1 < masks.size() && masks.at(level + 1) != -1)
        return masks.at(level + 1);
    if (!masks.isEmpty() && masks.at(0) != -1)
        return masks.at(0);
    return -1;
}

} // namespace

VeKbases *VeKbases::instance()
{
    static VeKbases kbases;
    return &kbases;
}

VeKbases::VeKbases()
{
    // The base-data update hands the server's kbase rows to this class, so
    // that their schemes end up in the settings JSON.
    VeDatabase::instance()->setRowsWriter(
        QStringLiteral("kbases"),
        [this](const QString &, const QVariantList &rows) { return updateRows(rows) == 0; });
    // Another thread may reload the list while the update is still open; it
    // then caches the old rows, so the list is dropped again once they are in.
    VeDatabase::instance()->addBaseDataListener([this] { clearKbaseList(); });
}

VeKbases::~VeKbases() = default;

const QStringList &VeKbases::settingItems()
{
    static const QStringList items{QStringLiteral("answer_prefixes"),
                                   QStringLiteral("review_schemes"),
                                   QStringLiteral("downgrade_schemes"),
                                   QStringLiteral("target_view_schemes"), QStringLiteral("ranks")};
    return items;
}

// Never returns null, so callers dereference the result unchecked; after a failed load they get a
// shared empty list. An empty list counts as not loaded, so while no kbase has a live book each
// call queries the table again.
VeKbases::Snapshot VeKbases::snapshot()
{
    QMutexLocker lock(&m_mutex);
    if (m_list.isNull() || m_list->empty())
        loadLocked();
    if (m_list.isNull()) {
        static const Snapshot empty(new KbaseList);
        return empty;
    }
    return m_list;
}

// The pointer leads into the snapshot, so the caller must hold that snapshot for as long as it
// uses the record.
const VeKbase *VeKbases::find(const Snapshot &list, const QString &kbid)
{
    for (const VeKbase &kbase : *list) {
        if (kbase._id == kbid)
            return &kbase;
    }
    return nullptr;
}

int VeKbases::kindOf(const VeKbase &kbase)
{
    if (kbase.type == 1 && kbase.pronounced == 1)
        return 0;
    if (kbase.type == 1 && kbase.pronounced == 2)
        return 1;
    if (kbase.type == 3)
        return 2;
    return -1;
}

int VeKbases::reset()
{
    QMutexLocker lock(&m_mutex);
    return loadLocked();
}

int VeKbases::loadKbaseList()
{
    QMutexLocker lock(&m_mutex);
    return loadLocked();
}

// Needs m_mutex held by the caller. The mutex is not recursive, so nothing called from here may
// come back into a method that locks it.
int VeKbases::loadLocked()
{
    // Dropped before the query, so a failure leaves no list and the next snapshot() tries again.
    m_list.reset();
    VeBooks::clearDictIds();

    const QString sql =
        QStringLiteral("SELECT kbases._id, kbases.name, kbases.type, kbases.has_guide,"
                       " kbases.pronounced, kbases.read_aided, kbases.dict_bkid,"
                       " kbases.new_weight, kbases.review_weight, kbases.finish_weight,"
                       " kbases.lang_code, kbases.settings") +
        QLatin1String(kKbaseJoin);
    QSqlQuery query(VeDatabase::database());
    if (!query.exec(sql)) {
        qWarning() << "VeKbases::loadKbaseList" << query.lastError().text() << "," << sql;
        return -1;
    }
    auto list = QSharedPointer<KbaseList>::create();
    while (query.next()) {
        VeKbase kbase;
        kbase._id = query.value(0).toString();
        kbase.name = query.value(1).toString();
        kbase.type = query.value(2).toInt();
        kbase.has_guide = query.value(3).toBool() ? 1 : 0;
        kbase.pronounced = query.value(4).toInt();
        kbase.read_aided = query.value(5).toBool() ? 1 : 0;
        kbase.dict_bkid = query.value(6).toString();
        // A weight that is null, zero or negative leaves the default of VeKbase in place (10, 5
        // and 20).
        if (query.value(7).toInt() > 0)
            kbase.new_weight = query.value(7).toInt();
        if (query.value(8).toInt() > 0)
            kbase.review_weight = query.value(8).toInt();
        if (query.value(9).toInt() > 0)
            kbase.finish_weight = query.value(9).toInt();
        kbase.lang_code = query.value(10).toString();
        fillKbaseSettings(query.value(11).toString().toUtf8(), kbase);
        list->push_back(kbase);
    }
    // Published only when complete; from here on the records are shared between threads and must
    // not be changed.
    m_list = list;
    return 0;
}

void VeKbases::clearKbaseList()
{
    QMutexLocker lock(&m_mutex);
    // Readers that took the old snapshot keep it alive until they are done.
    m_list.reset();
    VeBooks::clearDictIds();
}

void VeKbases::fillKbaseSettings(const QByteArray &json, VeKbase &kbase)
{
    // The parsed values are appended to the lists of the record, so it should come in fresh; a
    // second call on the same record would double its prefixes, schemes and ranks. Text that is no
    // JSON object leaves the defaults.
    const QJsonDocument doc = VeJson::parse(json);
    if (!doc.isObject())
        return;
    const QJsonObject settings = doc.object();
    for (auto it = settings.begin(); it != settings.end(); ++it) {
        const QString key = it.key();
        if (key == QLatin1String("answer_prefixes")) {
            for (const QJsonValue &prefix : it.value().toArray())
                kbase.answer_prefixes.append(prefix.toVariant().toString());
        } else if (key == QLatin1String("review_schemes") ||
                   key == QLatin1String("downgrade_schemes")) {
            QList<QList<int>> &schemes = key == QLatin1String("review_schemes")
                                             ? kbase.review_schemes
                                             : kbase.downgrade_schemes;
            for (const QJsonValue &scheme : it.value().toArray()) {
                QList<int> steps;
                for (const QJsonValue &step : scheme.toArray())
                    steps.append(jsonInt(step));
                schemes.append(steps);
            }
        } else if (key == QLatin1String("target_view_schemes")) {
            const QJsonObject levels = it.value().toObject();
            for (auto lv = levels.begin(); lv != levels.end(); ++lv) {
                bool ok = false;
                // The key "-1" addresses the kbase default at index 0. A key that is no number is
                // taken as level 0, which is index 1.
                int level = lv.key().toInt(&ok);
                if (!ok)
                    level = 0;
                if (level < -1 || level > 15)
                    continue;
                // Gaps are filled with -1, so that a level without an entry differs from one whose
                // mask is 0. If level 3 comes first, the list grows to five entries and the mask
                // goes to index 4.
                while (kbase.target_view_schemes.size() < level + 2)
                    kbase.target_view_schemes.append(-1);
                const QJsonObject views = lv.value().toObject();
                for (auto view = views.begin(); view != views.end(); ++view) {
                    int mask = kbase.target_view_schemes.at(level + 1);
                    // The first view key turns "none" into an empty mask. A level with an empty
                    // object therefore stays at -1 and uses the default, while one whose keys add
                    // no bit keeps its own mask 0.
                    if (mask == -1)
                        mask = 0;
                    mask |= viewBit(view.key(), jsonInt(view.value()));
                    kbase.target_view_schemes[level + 1] = mask;
                }
            }
        } else if (key == QLatin1String("ranks")) {
            for (const QJsonValue &value : it.value().toArray()) {
                const QJsonObject object = value.toObject();
                VeRank rank;
                rank.rank = jsonInt(object.value(QLatin1String("rank")));
                rank.name = object.value(QLatin1String("name")).toVariant().toString();
                for (const QJsonValue &level : object.value(QLatin1String("levels")).toArray()) {
                    // Levels outside 1 to 15 are dropped but the rank itself stays; if none is
                    // left, levelRange() uses the default band for it.
                    const int l = jsonInt(level);
                    if (l >= 1 && l <= 15)
                        rank.levels.append(l);
                }
                kbase.ranks.append(rank);
            }
        }
    }
}

std::vector<VeKbase> VeKbases::kbaseList()
{
    const Snapshot list = snapshot();
    return *list;
}

VeKbase VeKbases::kbaseById(const QString &kbid)
{
    const Snapshot list = snapshot();
    const VeKbase *kbase = find(list, kbid);
    return kbase ? *kbase : VeKbase();
}

QString VeKbases::kbaseIdByLangCode(const QString &langCode, int pronounced)
{
    const Snapshot list = snapshot();
    // The first match wins, and the load query sets no order, so several kbases with the same
    // language and pronounced value have no defined precedence.
    for (const VeKbase &kbase : *list) {
        if (kbase.lang_code == langCode && kbase.pronounced == pronounced)
            return kbase._id;
    }
    return QString();
}

bool VeKbases::supportKbase(const QString &kbid)
{
    // The temporary snapshot lives until the end of the full expression, which is enough for the
    // null test.
    return find(snapshot(), kbid) != nullptr;
}

// The WHERE below is the same condition as kind 0 in kindOf(); keep the two in step. Ids are
// appended, so what the vector already holds stays.
int VeKbases::getEvaluateKbaseIds(std::vector<QString> &ids)
{
    const QString sql = QStringLiteral("SELECT kbases._id") + QLatin1String(kKbaseJoin) +
                        QStringLiteral(" WHERE kbases.type = 1 AND kbases.pronounced = 1");
    QSqlQuery query(VeDatabase::database());
    if (!query.exec(sql)) {
        qWarning() << "VeKbases::getEvaluateKbaseIds" << query.lastError().text() << "," << sql;
        return -1;
    }
    while (query.next())
        ids.push_back(query.value(0).toString());
    return 0;
}

QPair<int, int> VeKbases::levelRange(const QString &kbid, int rank)
{
    // Rank 0 and the negative ranks stand for the level of the same number and need no lookup.
    if (rank <= 0)
        return {rank, rank};
    const Snapshot list = snapshot();
    const VeKbase *kbase = find(list, kbid);
    if (!kbase)
        return {0, 0};
    for (const VeRank &own : kbase->ranks) {
        if (own.rank != rank)
            continue;
        if (!own.levels.isEmpty()) {
            // Only the lowest and highest level count, in whatever order they are listed: levels
            // 5, 2, 3 give {2, 5}, which also takes in the unlisted level 4.
            const auto range = std::minmax_element(own.levels.begin(), own.levels.end());
            return {*range.first, *range.second};
        }
        // Only the first entry with this rank is considered; without levels it leads to the
        // default band.
        break;
    }
    return defaultBand(rank);
}

QPair<int, int> VeKbases::levelRange(const QString &kbid, VE_RANK_SCOPE scope)
{
    switch (scope) {
    case VE_RANK_SCOPE_FINISHED:
        // The start follows the kbase's own rank 4 and is 10 by default. For an id that is not
        // cached it is 0.
        return {levelRange(kbid, 4).first, 15};
    case VE_RANK_SCOPE_ALL:
        return {1, 15};
    case VE_RANK_SCOPE_LEARNED:
        return {levelRange(kbid, 1).first, 15};
    }
    return {-1, 15};
}

int VeKbases::rankFromLevel(const QString &kbid, int level)
{
    if (level == 0)
        return 0;
    if (level < 0)
        return -1;
    const Snapshot list = snapshot();
    const VeKbase *kbase = find(list, kbid);
    if (!kbase)
        return 0;
    // If several ranks list the level, the first one wins. A level that none of them lists gets
    // its default rank, even in a kbase that defines ranks of its own.
    for (const VeRank &own : kbase->ranks) {
        if (own.levels.contains(level))
            return own.rank;
    }
    return defaultRankOfLevel(level);
}

QMap<int, QString> VeKbases::rankNames(const QString &kbid)
{
    QMap<int, QString> names;
    const Snapshot list = snapshot();
    if (const VeKbase *kbase = find(list, kbid)) {
        for (const VeRank &own : kbase->ranks)
            names.insert(own.rank, own.name);
    }
    // The built-in names replace a missing list as a whole; a kbase that names only some ranks
    // does not get the others added.
    if (names.isEmpty()) {
        names.insert(1, tr("Learning"));
        names.insert(3, tr("Almost"));
        names.insert(4, tr("Finished"));
        names.insert(5, tr("Known"));
    }
    // Inserted last, so these three names override whatever the kbase defines for 0, -1 and -2.
    names.insert(0, tr("NoLearned"));
    names.insert(-1, tr("Ignore"));
    names.insert(-2, tr("Emphasis"));
    return names;
}

int VeKbases::currentReviewPattern()
{
    return VeUserPrefs::instance()->userPrefById(AppPref::instance()->userId()).review_pattern;
}

int VeKbases::reviewScheme(const QString &kbid, int level)
{
    // Checked here as well as in the overload, so that a level without a scheme costs no read of
    // the preferences.
    if (level < 1 || level > 14)
        return 0;
    return reviewScheme(kbid, level, currentReviewPattern());
}

int VeKbases::reviewScheme(const QString &kbid, int level, int pattern)
{
    const Snapshot list = snapshot();
    const VeKbase *kbase = find(list, kbid);
    if (!kbase || level < 1 || level > 14)
        return 0;
    // Patterns 0 and 1 both use the first scheme.
    const int index = pattern != 0 ? pattern - 1 : 0;
    if (index < 0 || index >= kbase->review_schemes.size())
        return 0;
    const QList<int> &scheme = kbase->review_schemes.at(index);
    // A review scheme is indexed by the level itself, so its entry 0 is not used. With steps 0, 5,
    // 30 level 2 gives 30, and level 3 is past the end and gives 0.
    return level < scheme.size() ? scheme.at(level) : 0;
}

int VeKbases::downgradeScheme(const QString &kbid, int level)
{
    const Snapshot list = snapshot();
    const VeKbase *kbase = find(list, kbid);
    if (!kbase || level < 1 || level > 15)
        return 0;
    // Here the pattern is the index as it stands, without the shift that reviewScheme() applies.
    const int index =
        VeUserPrefs::instance()->userPrefById(AppPref::instance()->userId()).review_pattern;
    if (index < 0 || index >= kbase->downgrade_schemes.size())
        return 0;
    const QList<int> &scheme = kbase->downgrade_schemes.at(index);
    if (scheme.size() < level)
        return 0;
    // Entry 0 belongs to level 1, unlike in the review schemes. A stored -1 is reported as 0, the
    // same as no step.
    const int step = scheme.at(level - 1);
    return step == -1 ? 0 : step;
}

int VeKbases::targetViewScheme(const QString &kbid, int level)
{
    const Snapshot list = snapshot();
    const VeKbase *kbase = find(list, kbid);
    const int mask = kbase ? maskOf(*kbase, level) : -1;
    // The fallback 10 is the bits 2 and 8, the mask viewBit() builds for a level with answer 0 and
    // notes 0.
    return mask == -1 ? 10 : mask;
}

bool VeKbases::isChoiceQuestion(const QString &kbid, int level)
{
    const Snapshot list = snapshot();
    const VeKbase *kbase = find(list, kbid);
    if (!kbase || kindOf(*kbase) != 0)
        return false;
    // A def_qtype other than 0 overrides the kbase: 2 gives false, any other value true. With 0
    // the bit 16 of the level's mask decides, and a kbase without a mask gives false.
    const int qtype =
        VeUserPrefs::instance()->userPrefById(AppPref::instance()->userId()).def_qtype;
    if (qtype != 0)
        return qtype != 2;
    const int mask = maskOf(*kbase, level);
    return mask != -1 && (mask & 16) != 0;
}

int VeKbases::kbaseTypeById(const QString &kbid)
{
    const Snapshot list = snapshot();
    const VeKbase *kbase = find(list, kbid);
    return kbase ? kindOf(*kbase) : -1;
}

// Leaves the cache alone; updateRows() clears it before its loop, and a direct caller has to do so
// itself for the new values to be seen.
int VeKbases::update(const QMap<QString, QVariant> &record)
{
    QMap<QString, QVariant> row = record;
    QVariantMap settings;
    for (const QString &item : settingItems()) {
        if (row.contains(item))
            settings.insert(item, row.take(item));
    }
    // Written even when the record has none of the members, then as an empty object, and it
    // replaces a settings value the record brought along.
    row.insert(
        QStringLiteral("settings"),
        QString::fromUtf8(
            QJsonDocument(QJsonObject::fromVariantMap(settings)).toJson(QJsonDocument::Compact)));
    const int result =
        VeSqlUtil::updateRow(QStringLiteral("kbases"), row, QString(), QVariantList());
    return result < 0 ? result : 0;
}

int VeKbases::updateRows(const QVariant &list)
{
    clearKbaseList();
    int failed = 0;
    // A failed record does not stop the ones after it: with one failure among three the other two
    // are written and the result is -1.
    for (const QVariant &record : list.toList()) {
        if (update(record.toMap()) != 0)
            ++failed;
    }
    return -failed;
}

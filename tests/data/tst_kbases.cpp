/*
 * Checks VeKbases, which caches the kbases that have live books and answers questions about their
 * levels, ranks, schemes and question kinds from JSON settings. Before each test the same six
 * kbases are built in a fresh database and the cached list is reset, since the instance outlives a
 * single test. A test that changes the tables directly has to call reset() before the change can
 * be seen, while updateRows() and updateBaseData() take care of that themselves. Two tests also
 * run a reader on a second thread while the list is being reloaded.
 */
#include "tablefixture.h"
#include "vetestmain.h"

#include "vebooks.h"
#include "vekbases.h"
#include "veuserprefs.h"
#include "vesqlutil.h"
#include "vedatabase.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <atomic>

using namespace TableFixture;

namespace {

const QString kUser = QStringLiteral("60000000000000000000aaaa");
// The kbase ids differ only in their tail, so sorting them gives the order of declaration, which
// the sorted comparisons below rely on.
const QString kPlain = QStringLiteral("5a0000000000000000000001"); // kind 0, no settings
const QString kOwn = QStringLiteral("5a0000000000000000000002");   // kind 0, full settings
const QString kKind1 = QStringLiteral("5a0000000000000000000003"); // kind 1, full settings
const QString kKind2 = QStringLiteral("5a0000000000000000000004"); // type 3
const QString kDead = QStringLiteral("5a0000000000000000000005");  // only deleted books
const QString kEmpty = QStringLiteral("5a0000000000000000000006"); // no books
const QString kMissing = QStringLiteral("5a00000000000000000000ff");

// Builds settings whose numbers tell where they came from: review entry i of scheme k is k * 100 +
// i, and a downgrade step is k * 10 + level. Levels out of range, a key that is no number and an
// unknown member are mixed in to exercise the parser.
QByteArray settingsJson()
{
    QString review;
    QString downgrade;
    for (int k = 1; k <= 3; ++k) {
        QStringList r;
        // Review lists have 16 entries and are indexed by the level itself. Downgrade lists have
        // 15 and begin at level 1, so level 3 sits at index 2.
        for (int i = 0; i <= 15; ++i)
            r << QString::number(k * 100 + i);
        QStringList d;
        for (int level = 1; level <= 15; ++level)
            d << ((k == 1 && level == 3) ? QStringLiteral("-1") : QString::number(k * 10 + level));
        review += (k > 1 ? "," : "") + QStringLiteral("[%1]").arg(r.join(','));
        downgrade += (k > 1 ? "," : "") + QStringLiteral("[%1]").arg(d.join(','));
    }
    return QStringLiteral(R"({
        "answer_prefixes": ["to ", "a "],
        "review_schemes": [%1],
        "downgrade_schemes": [%2],
        "target_view_schemes": {"-1": {"question": 0, "notes": 0}, "2": {"choice_question": 1},
                                "4": {"answer": 1}, "5": {}, "16": {"question": 0},
                                "x": {"notes1": 0}},
        "ranks": [{"rank": 1, "name": "Young", "levels": [3, 1, 2, 0, 16]},
                  {"rank": 6, "name": "Outside", "levels": [0, 16]},
                  {"rank": 0, "name": "Zero", "levels": []}],
        "unrelated": 5
    })")
        .arg(review, downgrade)
        .toUtf8();
}

} // namespace

class TestKbases : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before every data row too, not just once per test function, so each row
    // starts from a fresh database.
    void init();

    void parsesSettings();
    void invalidSettingsLeaveEmptyParts();
    void listsOnlyKbasesWithLiveBooks();
    void levelRange_data();
    void levelRange();
    void rankFromLevel_data();
    void rankFromLevel();
    void scopeRanges();
    void rankNames();
    void schemesFollowPattern_data();
    void schemesFollowPattern();
    void targetViewScheme_data();
    void targetViewScheme();
    void choiceQuestion_data();
    void choiceQuestion();
    void kinds();
    void evaluableKbases();
    void updateStoresSettingsJson();
    void updateRowsEmptiesListAndBaseDataUsesIt();
    void readersSurviveReloadsOnAnotherThread();
    void baseDataNotHiddenByAReloadWhileOpen();
};

void TestKbases::init()
{
    QVERIFY(openFresh(kUser));
    const QString settings = QString::fromUtf8(settingsJson());
    // The two numbers are type and pronounced: 1 with 1 makes kind 0, 1 with 2 makes kind 1, and
    // type 3 makes kind 2.
    QVERIFY(addKbase(kPlain, 1, 1, QStringLiteral("{}")));
    QVERIFY(addKbase(kOwn, 1, 1, settings));
    QVERIFY(addKbase(kKind1, 1, 2, settings));
    QVERIFY(addKbase(kKind2, 3, 1, settings));
    QVERIFY(addKbase(kDead, 1, 1, settings));
    QVERIFY(addKbase(kEmpty, 1, 1, settings));
    int n = 0;
    // Only these four get a live book; kDead and kEmpty stay without one and so must not be
    // listed.
    for (const QString &kb : {kPlain, kOwn, kKind1, kKind2})
        QVERIFY(addBook({QStringLiteral("b%1").arg(++n), kb}));
    QVERIFY(addBook({QStringLiteral("dead1"), kDead, 0, 1}));
    QVERIFY(addBook({QStringLiteral("dead2"), kDead, 0, 1}));
    // Each test starts from this file's kbases.
    QCOMPARE(VeKbases::instance()->reset(), 0);
}

void TestKbases::parsesSettings()
{
    VeKbase kb;
    VeKbases::fillKbaseSettings(settingsJson(), kb);
    QCOMPARE(kb.answer_prefixes, QList<QString>({"to ", "a "}));
    QCOMPARE(kb.review_schemes.size(), 3);
    QCOMPARE(kb.review_schemes.at(1).at(4), 204);
    QCOMPARE(kb.downgrade_schemes.size(), 3);
    // The parser keeps the -1 as stored; it is downgradeScheme() that reports such a step as 0.
    QCOMPARE(kb.downgrade_schemes.at(0).at(2), -1);
    // -1: question|notes; "x" reads as level 0; level 2 choice; level 4 has a
    // key that adds no bit; level 5 is empty; "16" is out of range.
    QCOMPARE(kb.target_view_schemes, QList<int>({9, 4, -1, 16, -1, 0, -1}));
    QCOMPARE(kb.ranks.size(), 3);
    QCOMPARE(kb.ranks.at(0).rank, 1);
    QCOMPARE(kb.ranks.at(0).name, QStringLiteral("Young"));
    // Levels outside 1 to 15 are dropped and the given order is kept, so [3, 1, 2, 0, 16] becomes
    // [3, 1, 2].
    QCOMPARE(kb.ranks.at(0).levels, QList<int>({3, 1, 2}));
    // A rank whose levels are all out of range stays in the list, just without levels.
    QVERIFY(kb.ranks.at(1).levels.isEmpty());
}

// Broken JSON must leave the parts empty and the weights at their defaults, both when parsed
// directly and when it comes from the table.
void TestKbases::invalidSettingsLeaveEmptyParts()
{
    VeKbase kb;
    VeKbases::fillKbaseSettings("{not json", kb);
    QVERIFY(kb.ranks.isEmpty());
    QVERIFY(kb.review_schemes.isEmpty());
    QVERIFY(kb.target_view_schemes.isEmpty());
    QCOMPARE(kb.new_weight, 10);

    QVERIFY(exec(QStringLiteral("UPDATE kbases SET settings = 'broken' WHERE _id = ?"), {kOwn}));
    VeKbases::instance()->reset();
    // 10 is the mask for a kbase without view schemes, not the 9 that the intact settings of kOwn
    // would give from their -1 entry.
    QCOMPARE(VeKbases::instance()->targetViewScheme(kOwn, 2), 10);
    QCOMPARE(VeKbases::instance()->reviewScheme(kOwn, 2), 0);
}

void TestKbases::listsOnlyKbasesWithLiveBooks()
{
    VeKbases *kbases = VeKbases::instance();
    QStringList ids;
    for (const VeKbase &kb : kbases->kbaseList())
        ids << kb._id;
    ids.sort();
    QCOMPARE(ids, QStringList({kPlain, kOwn, kKind1, kKind2}));
    QVERIFY(kbases->supportKbase(kOwn));
    QVERIFY(!kbases->supportKbase(kDead));
    QVERIFY(!kbases->supportKbase(kEmpty));

    // An id that is not listed yields a default record, and its empty _id is what tells it apart
    // from a real one.
    const VeKbase dead = kbases->kbaseById(kDead);
    QVERIFY(dead._id.isEmpty());
    QCOMPARE(dead.new_weight, 10);
    QCOMPARE(dead.review_weight, 5);
    QCOMPARE(dead.finish_weight, 20);

    // Weights of 0 or less keep the defaults; positive ones are taken.
    QVERIFY(
        exec(QStringLiteral("UPDATE kbases SET new_weight = 7, review_weight = -3 WHERE _id = ?"),
             {kOwn}));
    kbases->reset();
    QCOMPARE(kbases->kbaseById(kOwn).new_weight, 7);
    QCOMPARE(kbases->kbaseById(kOwn).review_weight, 5);

    // Deleting the last live book drops the kbase at the next load.
    QVERIFY(exec(QStringLiteral("UPDATE books SET del = 1 WHERE kbid = ?"), {kPlain}));
    kbases->reset();
    QVERIFY(!kbases->supportKbase(kPlain));
}

// The default ranks cover levels 1 to 7, 8 to 9, 10 to 14 and 15, with no rank 2. A range of 0 to
// 0 means that the rank has no levels.
void TestKbases::levelRange_data()
{
    QTest::addColumn<QString>("kbid");
    QTest::addColumn<int>("rank");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");

    QTest::newRow("default rank 1") << kPlain << 1 << 1 << 7;
    QTest::newRow("default rank 2") << kPlain << 2 << 0 << 0;
    QTest::newRow("default rank 3") << kPlain << 3 << 8 << 9;
    QTest::newRow("default rank 4") << kPlain << 4 << 10 << 14;
    QTest::newRow("default rank 5") << kPlain << 5 << 15 << 15;
    QTest::newRow("default rank 6") << kPlain << 6 << 0 << 0;
    // The range runs from the lowest to the highest level whatever their order, so [3, 1, 2] gives
    // 1 to 3.
    QTest::newRow("own rank 1 unordered") << kOwn << 1 << 1 << 3;
    // The settings of kOwn have no rank 3, so the default band answers.
    QTest::newRow("own kbase, default rank 3") << kOwn << 3 << 8 << 9;
    QTest::newRow("own rank without levels") << kOwn << 6 << 0 << 0;
    QTest::newRow("rank 0") << kOwn << 0 << 0 << 0;
    // A negative rank comes back as both ends, even for an unknown kbase, where rank 1 gives 0 to
    // 0.
    QTest::newRow("negative rank") << kMissing << -2 << -2 << -2;
    QTest::newRow("unknown kbase") << kMissing << 1 << 0 << 0;
    // The row of kDead has full settings, but the kbase is not listed and is treated like an
    // unknown id.
    QTest::newRow("kbase without live books") << kDead << 1 << 0 << 0;
}

void TestKbases::levelRange()
{
    QFETCH(QString, kbid);
    QFETCH(int, rank);
    QFETCH(int, first);
    QFETCH(int, last);
    QCOMPARE(VeKbases::instance()->levelFromRank(kbid, rank), qMakePair(first, last));
}

void TestKbases::rankFromLevel_data()
{
    QTest::addColumn<QString>("kbid");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("rank");

    QTest::newRow("level 0") << kPlain << 0 << 0;
    QTest::newRow("negative level") << kPlain << -3 << -1;
    QTest::newRow("default 7") << kPlain << 7 << 1;
    QTest::newRow("default 8") << kPlain << 8 << 3;
    QTest::newRow("default 9") << kPlain << 9 << 3;
    QTest::newRow("default 14") << kPlain << 14 << 4;
    QTest::newRow("default 15") << kPlain << 15 << 5;
    QTest::newRow("above 15") << kPlain << 16 << 0;
    QTest::newRow("own band") << kOwn << 2 << 1;
    // Level 5 lies outside the levels 1 to 3 of the kbase's own rank 1, so the default band 1 to 7
    // answers, which is rank 1 again. levelFromRank() still gives 1 to 3 for that rank, so the two
    // calls are not exact inverses.
    QTest::newRow("own kbase falls back") << kOwn << 5 << 1;
    QTest::newRow("own kbase falls back high") << kOwn << 12 << 4;
    QTest::newRow("unknown kbase") << kMissing << 8 << 0;
    // Negative levels are answered with -1 before the kbase matters; level 8 of the same unknown
    // kbase gives 0.
    QTest::newRow("unknown kbase negative") << kMissing << -1 << -1;
}

void TestKbases::rankFromLevel()
{
    QFETCH(QString, kbid);
    QFETCH(int, level);
    QFETCH(int, rank);
    QCOMPARE(VeKbases::instance()->rankFromLevel(kbid, level), rank);
}

void TestKbases::scopeRanges()
{
    VeKbases *kbases = VeKbases::instance();
    // The finished scope joins the default ranks 4 and 5, that is 10 to 14 and 15.
    QCOMPARE(kbases->levelRange(kPlain, VE_RANK_SCOPE_FINISHED), qMakePair(10, 15));
    QCOMPARE(kbases->levelRange(kPlain, VE_RANK_SCOPE_ALL), qMakePair(1, 15));
    // The own ranks of kOwn reach only level 3, yet the scope still runs to 15.
    QCOMPARE(kbases->levelRange(kOwn, VE_RANK_SCOPE_LEARNED), qMakePair(1, 15));
    QCOMPARE(kbases->levelRange(kPlain, VE_RANK_SCOPE(7)), qMakePair(-1, 15));
}

void TestKbases::rankNames()
{
    VeKbases *kbases = VeKbases::instance();
    // An unknown kbase gets the default names. QMap returns its keys sorted, so the key lists can
    // be compared directly.
    const QMap<int, QString> defaults = kbases->rankNames(kMissing);
    QCOMPARE(defaults.keys(), QList<int>({-2, -1, 0, 1, 3, 4, 5}));
    QCOMPARE(defaults.value(1), QStringLiteral("Learning"));
    QCOMPARE(defaults.value(5), QStringLiteral("Known"));
    QCOMPARE(defaults.value(-2), QStringLiteral("Emphasis"));

    // A kbase's own ranks replace the defaults, but never the fixed three.
    const QMap<int, QString> own = kbases->rankNames(kOwn);
    // Ranks 3 to 5 lose their names here, although levelFromRank() still falls back to the default
    // band of rank 3 for this kbase. Rank 6 is named even though it has no levels.
    QCOMPARE(own.keys(), QList<int>({-2, -1, 0, 1, 6}));
    QCOMPARE(own.value(1), QStringLiteral("Young"));
    // The settings call rank 0 "Zero", and that name must lose to the fixed one.
    QCOMPARE(own.value(0), QStringLiteral("NoLearned"));
}

void TestKbases::schemesFollowPattern_data()
{
    QTest::addColumn<int>("pattern");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("review");
    QTest::addColumn<int>("downgrade");

    // Review patterns 0 and 1 share the first review scheme; downgrade
    // schemes are indexed by the pattern itself.
    QTest::newRow("p0 l1") << 0 << 1 << 101 << 11;
    // Pattern 1 reads the first review scheme, 1 * 100 + 1 = 101, but the second downgrade scheme,
    // 2 * 10 + 1 = 21.
    QTest::newRow("p1 l1") << 1 << 1 << 101 << 21;
    QTest::newRow("p2 l1") << 2 << 1 << 201 << 31;
    QTest::newRow("p3 l1 (no fourth downgrade)") << 3 << 1 << 301 << 0;
    QTest::newRow("p0 l14") << 0 << 14 << 114 << 24;
    // The review list holds 115 at this index, but reviewScheme() stops at level 14. Downgrades go
    // up to level 15: 10 + 15 = 25.
    QTest::newRow("p0 l15") << 0 << 15 << 0 << 25;
    QTest::newRow("p0 l0") << 0 << 0 << 0 << 0;
    QTest::newRow("p0 l16") << 0 << 16 << 0 << 0;
    QTest::newRow("p0 step -1") << 0 << 3 << 103 << 0;
    QTest::newRow("negative pattern") << -1 << 1 << 0 << 0;
}

void TestKbases::schemesFollowPattern()
{
    QFETCH(int, pattern);
    QFETCH(int, level);
    QFETCH(int, review);
    QFETCH(int, downgrade);
    // Neither scheme call takes a pattern, so it has to be set in the user's preferences before
    // they are asked.
    VeUserPrefs::instance()->setStudyPatternNum(pattern, kUser);
    QCOMPARE(VeKbases::instance()->reviewScheme(kOwn, level), review);
    QCOMPARE(VeKbases::instance()->downgradeScheme(kOwn, level), downgrade);
    QCOMPARE(VeKbases::instance()->reviewScheme(kPlain, level), 0);
    QCOMPARE(VeKbases::instance()->downgradeScheme(kMissing, level), 0);
}

// A level is looked up at index level + 1 of the parsed list 9, 4, -1, 16, -1, 0, -1. A stored -1
// or a level outside the list takes the first entry, 9, and a kbase without view schemes gives 10.
void TestKbases::targetViewScheme_data()
{
    QTest::addColumn<QString>("kbid");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("mask");

    QTest::newRow("default entry") << kOwn << -1 << 9;
    QTest::newRow("key read as level 0") << kOwn << 0 << 4;
    QTest::newRow("unset level takes default") << kOwn << 1 << 9;
    QTest::newRow("own choice") << kOwn << 2 << 16;
    // 0 is a real mask, unlike the -1 of an unset level, so it does not fall back to 9.
    QTest::newRow("own zero mask") << kOwn << 4 << 0;
    QTest::newRow("empty level object") << kOwn << 5 << 9;
    QTest::newRow("beyond the list") << kOwn << 12 << 9;
    QTest::newRow("below -1") << kOwn << -2 << 9;
    QTest::newRow("no settings") << kPlain << 2 << 10;
    QTest::newRow("unknown kbase") << kMissing << 2 << 10;
}

void TestKbases::targetViewScheme()
{
    QFETCH(QString, kbid);
    QFETCH(int, level);
    QFETCH(int, mask);
    QCOMPARE(VeKbases::instance()->targetViewScheme(kbid, level), mask);
}

// For kind 0 the display type decides first: 1 makes a choice question whatever the mask, 2
// prevents it, and 0 follows bit 16 of targetViewScheme(). The other kinds and unknown kbases give
// false.
void TestKbases::choiceQuestion_data()
{
    QTest::addColumn<QString>("kbid");
    QTest::addColumn<int>("qtype");
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("choice");

    QTest::newRow("kind 0, auto, choice bit") << kOwn << 0 << 2 << true;
    QTest::newRow("kind 0, auto, zero mask") << kOwn << 0 << 4 << false;
    // Level 1 is unset and takes the mask 9, which lacks bit 16.
    QTest::newRow("kind 0, auto, default mask") << kOwn << 0 << 1 << false;
    QTest::newRow("kind 0, auto, no settings") << kPlain << 0 << 2 << false;
    QTest::newRow("kind 0, choice") << kOwn << 1 << 4 << true;
    QTest::newRow("kind 0, choice, no settings") << kPlain << 1 << 2 << true;
    QTest::newRow("kind 0, q and a") << kOwn << 2 << 2 << false;
    // This kbase has the same settings as kOwn, with bit 16 at level 2, so the false comes from
    // its kind.
    QTest::newRow("kind 1, auto") << kKind1 << 0 << 2 << false;
    QTest::newRow("kind 1, choice") << kKind1 << 1 << 2 << false;
    QTest::newRow("kind 2, choice") << kKind2 << 1 << 2 << false;
    QTest::newRow("unknown, choice") << kMissing << 1 << 2 << false;
}

void TestKbases::choiceQuestion()
{
    QFETCH(QString, kbid);
    QFETCH(int, qtype);
    QFETCH(int, level);
    QFETCH(bool, choice);
    VeUserPrefs::instance()->setDisplayQTypeNum(qtype, kUser);
    QCOMPARE(VeKbases::instance()->isChoiceQuestion(kbid, level), choice);
}

void TestKbases::kinds()
{
    VeKbases *kbases = VeKbases::instance();
    QCOMPARE(kbases->kbaseTypeById(kOwn), 0);
    QCOMPARE(kbases->kbaseTypeById(kKind1), 1);
    QCOMPARE(kbases->kbaseTypeById(kKind2), 2);
    // -1 marks an id that is not listed and keeps it apart from kind 0.
    QCOMPARE(kbases->kbaseTypeById(kDead), -1);
    QVERIFY(exec(QStringLiteral("UPDATE kbases SET lang_code = 'en' WHERE _id IN (?, ?)"),
                 {kOwn, kKind1}));
    kbases->reset();
    // Both kbases now share the language, and the second argument picks the one whose pronounced
    // is 2.
    QCOMPARE(kbases->kbaseIdByLangCode(QStringLiteral("en"), 2), kKind1);
    QCOMPARE(kbases->kbaseIdByLangCode(QStringLiteral("fr"), 1), QString());
}

void TestKbases::evaluableKbases()
{
    std::vector<QString> ids{QStringLiteral("kept")};
    QCOMPARE(VeKbases::instance()->getEvaluateKbaseIds(ids), 0);
    // Ids are appended behind what the vector already holds, so the first element stays in place
    // and is left out of the sort.
    std::sort(ids.begin() + 1, ids.end());
    // Type 1 and pronounced 1 with a live book: not kDead, not kEmpty.
    QCOMPARE(ids, std::vector<QString>({QStringLiteral("kept"), kPlain, kOwn}));
}

void TestKbases::updateStoresSettingsJson()
{
    const QString id = QStringLiteral("5a0000000000000000000010");
    QVariantMap record;
    // The id is wrapped in a map here and is a plain string in the bare record below; both forms
    // must lead to the same row.
    record.insert(QStringLiteral("_id"), QVariantMap{{QStringLiteral("$id"), id}});
    record.insert(QStringLiteral("name"), QStringLiteral("New kbase"));
    record.insert(QStringLiteral("type"), 1);
    record.insert(QStringLiteral("pronounced"), 1);
    record.insert(QStringLiteral("has_guide"), true);
    record.insert(
        QStringLiteral("ranks"),
        QVariantList{QVariantMap{{"rank", 1}, {"name", "Fresh"}, {"levels", QVariantList{1, 2}}}});
    record.insert(QStringLiteral("target_view_schemes"),
                  QVariantMap{{"3", QVariantMap{{"choice_question", 1}}}});
    record.insert(QStringLiteral("unrelated"), 1);
    QCOMPARE(VeKbases::instance()->update(record), 0);

    const QJsonObject stored =
        QJsonDocument::fromJson(
            scalar(QStringLiteral("SELECT settings FROM kbases WHERE _id = ?"), {id})
                .toString()
                .toUtf8())
            .object();
    // QJsonObject returns its keys sorted, and the unrelated member must not be among them.
    QCOMPARE(stored.keys(), QStringList({"ranks", "target_view_schemes"}));
    QCOMPARE(scalar(QStringLiteral("SELECT has_guide FROM kbases WHERE _id = ?"), {id}).toInt(), 1);

    // Writes alone leave the cache; once the kbase has a book and the list is
    // reloaded, its settings are in effect.
    QVERIFY(!VeKbases::instance()->supportKbase(id));
    QVERIFY(addBook({QStringLiteral("fresh"), id}));
    VeKbases::instance()->reset();
    QCOMPARE(VeKbases::instance()->levelFromRank(id, 1), qMakePair(1, 2));
    // Type 0 leaves the decision to the mask, so a true below shows that the stored entry for
    // level 3 was loaded.
    VeUserPrefs::instance()->setDisplayQTypeNum(0, kUser);
    QVERIFY(VeKbases::instance()->isChoiceQuestion(id, 3));

    // A record without scheme members stores the JSON of an empty object.
    QVariantMap bare{{QStringLiteral("_id"), id}, {QStringLiteral("name"), QStringLiteral("Bare")}};
    QCOMPARE(VeKbases::instance()->update(bare), 0);
    QCOMPARE(scalar(QStringLiteral("SELECT settings FROM kbases WHERE _id = ?"), {id}).toString(),
             QStringLiteral("{}"));
    // The second update must replace the row of this id, not add another.
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM kbases WHERE _id = ?"), {id}).toInt(), 1);
    VeKbases::instance()->reset();
    // With its ranks gone from the settings, rank 1 widens from 1 to 2 back to the default 1 to 7.
    QCOMPARE(VeKbases::instance()->levelFromRank(id, 1), qMakePair(1, 7));
}

// Unlike update(), updateRows() empties the cached list itself, so this test needs no reset().
void TestKbases::updateRowsEmptiesListAndBaseDataUsesIt()
{
    VeKbases *kbases = VeKbases::instance();
    const VeKbase before = kbases->kbaseById(kOwn);
    QVariantMap record{{QStringLiteral("_id"), kOwn},
                       {QStringLiteral("name"), QStringLiteral("Renamed")},
                       {QStringLiteral("ranks"), QVariantList()}};
    QCOMPARE(kbases->updateRows(QVariantList{record}), 0);
    // A record taken before the reload is the reader's own copy.
    QCOMPARE(before.name, QStringLiteral("kbase ") + kOwn);
    QCOMPARE(before.ranks.size(), 3);
    // The next reader loads the list again from the table.
    QCOMPARE(kbases->kbaseById(kOwn).name, QStringLiteral("Renamed"));
    // The empty ranks list in the record replaces the three ranks stored before.
    QVERIFY(kbases->kbaseById(kOwn).ranks.isEmpty());

    // The base-data update hands kbases to this class, so the schemes are
    // folded into the settings.
    QVariantMap base{{QStringLiteral("kbases"),
                      QVariantList{QVariantMap{
                          {QStringLiteral("_id"), kPlain},
                          {QStringLiteral("ranks"),
                           QVariantList{QVariantMap{
                               {"rank", 2}, {"name", "Two"}, {"levels", QVariantList{4}}}}}}}}};
    QVERIFY(VeDatabase::instance()->updateBaseData(base));
    // There is no default rank 2, so the range 4 to 4 can come only from the settings just
    // written.
    QCOMPARE(kbases->levelFromRank(kPlain, 2), qMakePair(4, 4));
}

void TestKbases::readersSurviveReloadsOnAnotherThread()
{
    // The sync thread empties and reloads the list while other threads read
    // records, ranks and schemes; what a reader got stays whole.
    std::atomic<bool> stop{false};
    // Failures are counted and compared once the thread has ended, because a QVERIFY inside the
    // lambda would return from the lambda only.
    std::atomic<int> bad{0};
    std::atomic<int> reads{0};
    QThread *reader = QThread::create([&] {
        VeKbases *kbases = VeKbases::instance();
        while (!stop) {
            const VeKbase kb = kbases->kbaseById(kOwn);
            // A listed kOwn must be complete: three ranks, and seven view entries for the levels
            // -1 to 5.
            if (!kb._id.isEmpty() && (kb.ranks.size() != 3 || kb.target_view_schemes.size() != 7))
                ++bad;
            const std::vector<VeKbase> list = kbases->kbaseList();
            for (const VeKbase &k : list) {
                if (k._id.isEmpty())
                    ++bad;
            }
            if (kbases->levelFromRank(kOwn, 1) != qMakePair(1, 3) && kbases->supportKbase(kOwn))
                ++bad;
            ++reads;
        }
    });
    reader->start();
    VeKbases *kbases = VeKbases::instance();
    // The writes go to kKind2, so the settings of kOwn that the reader checks stay the same
    // throughout.
    const QVariantMap record{{QStringLiteral("_id"), kKind2},
                             {QStringLiteral("name"), QStringLiteral("again")}};
    // Runs at least 40 reloads and goes on until the reader has done 20 rounds, so a thread that
    // starts late still overlaps with them.
    for (int i = 0; i < 40 || reads < 20; ++i) {
        kbases->updateRows(QVariantList{record});
        kbases->reset();
    }
    // The reader leaves its loop only on this flag, so it has to be set before wait().
    stop = true;
    QVERIFY(reader->wait(30000));
    // A QThread may be destroyed only after it has finished, hence the wait first.
    delete reader;
    QCOMPARE(bad.load(), 0);
}

VE_TEST_MAIN(TestKbases)
#include "tst_kbases.moc"

void TestKbases::baseDataNotHiddenByAReloadWhileOpen()
{
    // A reader on another thread reloads the list after the kbase rows are
    // written but before they are committed; it can only see the old rows.
    VeKbases *kbases = VeKbases::instance();
    VeDatabase *db = VeDatabase::instance();
    // This writer stores no rows. It lets a reader load the list in the middle of the update and
    // waits for it, so the reload is over before the update goes on.
    db->setRowsWriter(QString(), [kbases](const QString &, const QVariantList &) {
        QThread *reader = QThread::create([kbases] { kbases->kbaseList(); });
        reader->start();
        reader->wait();
        delete reader;
        // Reporting success lets the update carry on to its commit.
        return true;
    });
    QVariantMap base{
        {QStringLiteral("kbases"),
         QVariantList{QVariantMap{{QStringLiteral("_id"), kOwn},
                                  {QStringLiteral("name"), QStringLiteral("Fresh")}}}},
        {QStringLiteral("users"), QVariantList{}}};
    const bool ok = db->updateBaseData(base);
    // A writer that does store rows goes back in before the checks, because a failing QVERIFY
    // returns at once and the shared VeDatabase instance would keep the one above.
    db->setRowsWriter(QString(), [](const QString &table, const QVariantList &rows) {
        return VeSqlUtil::updateRows(table, rows) == 0;
    });
    QVERIFY(ok);
    // The reader has cached the old name by now, so the new one shows only if the list is emptied
    // once more after the commit.
    QCOMPARE(kbases->kbaseById(kOwn).name, QStringLiteral("Fresh"));
}

/*
 * Checks that each user's preferences live in one userprefs row, which is created on the first
 * write. Every test starts from a fresh database and a fixed clock, calls a setter or saveData on
 * the shared VeUserPrefs instance, then compares what userPrefById, dataForSync and plain SQL give
 * back. A written row has sync 0, which marks it as waiting to be sent, and carries the clock's
 * time in ts.
 */
#include "tablefixture.h"
#include "vetestmain.h"

#include "veclock.h"
#include "veuserprefs.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace TableFixture;

namespace {

const QString kUser = QStringLiteral("60000000000000000000aaaa");
const QString kOther = QStringLiteral("60000000000000000000bbbb");
const QDateTime kNow = QDateTime(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC);

// Flattens a preference into a list so that one comparison covers eight fields. The expected lists
// follow this order: in the defaults 0, 0, 0, 19, 0, 0, 1000, -1 the 19 is easyread, 1000 is
// pause_yes and -1 is pause_no.
QList<int> asList(const VeUserPref &p)
{
    return {p.skin_id,         p.review_order, p.review_pattern, p.easyread,
            p.show_new_answer, p.def_qtype,    p.pause_yes,      p.pause_no};
}

} // namespace

class TestUserPrefs : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void defaultsWithoutRow();
    void setterCreatesRowWithDefaults_data();
    void setterCreatesRowWithDefaults();
    void settersShareOneRow();
    void dataForSyncSendsPendingRowOnly();
    void unknownColumnIsRefused();
};

void TestUserPrefs::init()
{
    QVERIFY(openFresh(kUser));
    VeClock::setFixedTime(kNow);
}

void TestUserPrefs::cleanup()
{
    // Qt Test calls this after a failed test too, which code at the end of a test could not
    // ensure, since a failed check returns early.
    VeClock::setFixedTime(QDateTime());
}

void TestUserPrefs::defaultsWithoutRow()
{
    QCOMPARE(asList(VeUserPrefs::instance()->userPrefById(kUser)),
             QList<int>({0, 0, 0, 19, 0, 0, 1000, -1}));
    // Reading the defaults must not create a row, or there would be something to send.
    QVERIFY(VeUserPrefs::instance()->dataForSync(kUser).isEmpty());
}

void TestUserPrefs::setterCreatesRowWithDefaults_data()
{
    QTest::addColumn<int>("setter");
    QTest::addColumn<int>("value");
    QTest::addColumn<QList<int>>("expected");

    // Each row differs from the defaults in the one slot its setter owns; here true sends 3000 to
    // pause_yes, the seventh value.
    QTest::newRow("pause after right") << 0 << 3000 << QList<int>({0, 0, 0, 19, 0, 0, 3000, -1});
    QTest::newRow("pause after wrong") << 1 << 5000 << QList<int>({0, 0, 0, 19, 0, 0, 1000, 5000});
    QTest::newRow("question form") << 2 << 2 << QList<int>({0, 0, 0, 19, 0, 2, 1000, -1});
    QTest::newRow("review pattern") << 3 << 1 << QList<int>({0, 0, 1, 19, 0, 0, 1000, -1});
    QTest::newRow("review order") << 4 << 3 << QList<int>({0, 3, 0, 19, 0, 0, 1000, -1});
    QTest::newRow("new-item answer") << 5 << 2 << QList<int>({0, 0, 0, 19, 2, 0, 1000, -1});
}

void TestUserPrefs::setterCreatesRowWithDefaults()
{
    QFETCH(int, setter);
    QFETCH(int, value);
    QFETCH(QList<int>, expected);
    VeUserPrefs *prefs = VeUserPrefs::instance();
    switch (setter) {
    case 0:
        prefs->setPauseScheme(true, value, kUser);
        break;
    case 1:
        prefs->setPauseScheme(false, value, kUser);
        break;
    case 2:
        prefs->setDisplayQTypeNum(value, kUser);
        break;
    case 3:
        prefs->setStudyPatternNum(value, kUser);
        break;
    case 4:
        prefs->setStudyItemOrderNum(value, kUser);
        break;
    case 5:
        prefs->setFirstStudyAnswer(value, kUser);
        break;
    }
    QCOMPARE(asList(prefs->userPrefById(kUser)), expected);
    // The other user still gets the defaults, so the write was bound to kUser.
    QCOMPARE(asList(prefs->userPrefById(kOther)), QList<int>({0, 0, 0, 19, 0, 0, 1000, -1}));
    // A missing value would turn into 0 as well; the ts comparison below is what shows that a row
    // was written.
    QCOMPARE(scalar(QStringLiteral("SELECT sync FROM userprefs WHERE uid = ?"), {kUser}).toInt(),
             0);
    QCOMPARE(scalar(QStringLiteral("SELECT ts FROM userprefs WHERE uid = ?"), {kUser}).toLongLong(),
             kNow.toSecsSinceEpoch());
}

void TestUserPrefs::settersShareOneRow()
{
    VeUserPrefs *prefs = VeUserPrefs::instance();
    prefs->setPauseScheme(false, -1, kUser);
    // Marks the row as sent, so that the 0 found later must come from the second setter.
    QVERIFY(exec(QStringLiteral("UPDATE userprefs SET sync = 1")));
    VeClock::advance(60);
    prefs->setStudyPatternNum(2, kUser);
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM userprefs")).toInt(), 1);
    // The later write changes review_pattern, keeps pause_no, sets sync back to 0 and renews ts.
    // In SQLite a NULL in any part would make the whole string NULL.
    QCOMPARE(
        column(QStringLiteral("SELECT review_pattern || ',' || pause_no || ',' || sync || ',' || ts"
                              " FROM userprefs WHERE uid = ?"),
               {kUser}),
        QStringList({QStringLiteral("2,-1,0,%1").arg(kNow.toSecsSinceEpoch() + 60)}));
}

void TestUserPrefs::dataForSyncSendsPendingRowOnly()
{
    VeUserPrefs *prefs = VeUserPrefs::instance();
    prefs->setPauseScheme(true, 2000, kUser);
    // A second pending row, which must stay out of kUser's data.
    prefs->setPauseScheme(true, 1000, kOther);
    const QJsonArray rows = QJsonDocument::fromJson(prefs->dataForSync(kUser)).array();
    QCOMPARE(rows.size(), 1);
    const QJsonObject row = rows.at(0).toObject();
    // QJsonObject returns its keys sorted, hence the alphabetical list. Neither uid nor sync is
    // sent.
    QCOMPARE(row.keys(),
             QStringList({"def_qtype", "easyread", "pause_no", "pause_yes", "review_order",
                          "review_pattern", "show_new_answer", "skin_id", "ts"}));
    QCOMPARE(row.value("pause_yes").toInt(), 2000);
    QCOMPARE(row.value("easyread").toInt(), 19);

    QVERIFY(exec(QStringLiteral("UPDATE userprefs SET sync = 1 WHERE uid = ?"), {kUser}));
    // With nothing pending the result is empty, not an empty JSON array.
    QVERIFY(prefs->dataForSync(kUser).isEmpty());
}

void TestUserPrefs::unknownColumnIsRefused()
{
    VeUserPrefs *prefs = VeUserPrefs::instance();
    // Without a row, an unknown name makes a row of defaults only.
    QVERIFY(prefs->saveData(kUser, QStringLiteral("easyread"), 5));
    // The 5 is dropped although saveData reported success: easyread is still 19.
    QCOMPARE(asList(prefs->userPrefById(kUser)), QList<int>({0, 0, 0, 19, 0, 0, 1000, -1}));
    // With a row, a name that is no preference never reaches the statement.
    QVERIFY(!prefs->saveData(kUser, QStringLiteral("pause_yes = 0, uid"), 5));
    // Pasted into a SET clause, that name would have overwritten uid with 5.
    QCOMPARE(scalar(QStringLiteral("SELECT uid FROM userprefs")).toString(), kUser);
}

VE_TEST_MAIN(TestUserPrefs)
#include "tst_userprefs.moc"

/*
 * Checks how VeUsers::update takes a nested server record apart into users, userexts, userinfos,
 * userprefs and schedules, and how the stored rows are read back. Each test begins with a fresh
 * database opened for kUser, the one user whose record update accepts. The update tests build a
 * record with serverUser, pass it in and compare the tables through SQL and the other data
 * classes. Since update changes the map it is given, every call gets a newly built one. The tests
 * of lookups and download rights insert their users rows directly instead.
 */
#include "tablefixture.h"
#include "vetestmain.h"

#include "veschedules.h"
#include "veuserinfos.h"
#include "veuserprefs.h"
#include "veusers.h"

using namespace TableFixture;

namespace {

const QString kUser = QStringLiteral("60000000000000000000aaaa");
const QString kOther = QStringLiteral("60000000000000000000bbbb");

// Wraps an id in a map under the key $id. Other records here give the id as a plain string, so
// update has to accept both forms.
QVariantMap objectId(const QString &id)
{
    return QVariantMap{{QStringLiteral("$id"), id}};
}

// Builds a full record for the given id. Plain values belong to the users row, while exts, infos,
// prefs and schedules belong to tables of their own. Two entries are there to be ignored:
// not_a_column, which must not make the update fail, and the uid inside the schedule, which names
// kOther.
QVariantMap serverUser(const QString &id)
{
    return QVariantMap{
        {QStringLiteral("_id"), objectId(id)},
        {QStringLiteral("username"), QStringLiteral("Mia")},
        {QStringLiteral("email"), QStringLiteral("mia@example.org")},
        {QStringLiteral("grpid"), 2},
        {QStringLiteral("vip"), 3},
        {QStringLiteral("not_a_column"), 1},
        {QStringLiteral("exts"), QVariantMap{{QStringLiteral("auto_renew"), true}}},
        {QStringLiteral("infos"),
         QVariantMap{{QStringLiteral("gender"), 2}, {QStringLiteral("isintegrity"), true}}},
        {QStringLiteral("prefs"),
         QVariantMap{{QStringLiteral("review_order"), 3}, {QStringLiteral("pause_yes"), 2000}}},
        {QStringLiteral("schedules"),
         QVariantList{QVariantMap{{QStringLiteral("kbid"), objectId(QStringLiteral("kb1"))},
                                  {QStringLiteral("bkid"), QStringLiteral("bk1")},
                                  {QStringLiteral("count"), 20},
                                  {QStringLiteral("time"), 0.5},
                                  {QStringLiteral("uid"), kOther}}}},
        {QStringLiteral("role"), QVariantList{QStringLiteral("editor"), QStringLiteral("Admin")}},
    };
}

// Table and column names cannot be bound in SQL, so they are inserted as text, while the uid is
// bound. The column is a parameter because users keeps the user's id in _id and the other tables
// in uid.
int count(const QString &table, const QString &uidColumn, const QString &uid)
{
    return scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = ?").arg(table, uidColumn),
                  {uid})
        .toInt();
}

} // namespace

class TestUsers : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void updateSplitsTheRecord();
    void updateTwiceKeepsTheRows();
    void updateWithoutSubRecordsWritesOnlyUsers();
    void updateRefusesAnotherUsersRecord();
    void localUser();
    void lookups();
    void idByEmailComparesLikeTheServer_data();
    void idByEmailComparesLikeTheServer();
    void canDownloadUsedBooks_data();
    void canDownloadUsedBooks();
};

void TestUsers::init()
{
    QVERIFY(openFresh(kUser));
    // The group 2 and the grade 3 added here match grpid and vip in serverUser, so the names can
    // be looked up.
    QVERIFY(
        exec(QStringLiteral("INSERT INTO groups (id, grpid, name) VALUES (9000, 2, 'Students')")));
    QVERIFY(
        exec(QStringLiteral("INSERT INTO vip_indexes (id, grade, name) VALUES (9000, 3, 'Gold')")));
}

void TestUsers::updateSplitsTheRecord()
{
    QVariantMap user = serverUser(kUser);
    QCOMPARE(VeUsers::instance()->update(user), 0);
    // The caller's map is changed: the role list is now one string joined with a bar, and exts has
    // been taken out.
    QCOMPARE(user.value(QStringLiteral("role")).toString(), QStringLiteral("editor|Admin"));
    QVERIFY(!user.contains(QStringLiteral("exts")));

    QCOMPARE(
        column(QStringLiteral(
                   "SELECT username || ',' || email || ',' || grpid || ',' || vip || ',' || role"
                   " FROM users WHERE _id = ?"),
               {kUser}),
        QStringList({"Mia,mia@example.org,2,3,editor|Admin"}));
    QCOMPARE(
        scalar(QStringLiteral("SELECT auto_renew FROM userexts WHERE uid = ?"), {kUser}).toInt(),
        1);
    QCOMPARE(
        scalar(QStringLiteral("SELECT isintegrity FROM userinfos WHERE uid = ?"), {kUser}).toInt(),
        1);
    QCOMPARE(VeUserinfos::instance()->genderById(kUser), 2);
    // A user without a userinfos row has gender 0.
    QCOMPARE(VeUserinfos::instance()->genderById(kOther), 0);

    const VeUserPref pref = VeUserPrefs::instance()->userPrefById(kUser);
    QCOMPARE(pref.review_order, 3);
    QCOMPARE(pref.pause_yes, 2000);
    // The record has no pause_no, so the new row gets the default -1.
    QCOMPARE(pref.pause_no, -1);
    // Preferences that come from the server are stored as already sent, whereas a local setter
    // writes sync 0.
    QCOMPARE(scalar(QStringLiteral("SELECT sync FROM userprefs WHERE uid = ?"), {kUser}).toInt(),
             1);
    QCOMPARE(VeUsers::instance()->studyOrder(kUser), 3);

    // Schedules belong to the signed-in user whatever the element says.
    const std::vector<VeSchedule> schedules = VeSchedules::instance()->scheduleList();
    QCOMPARE(int(schedules.size()), 1);
    // The id arrived wrapped in a $id map and is stored as the bare string.
    QCOMPARE(schedules.at(0).kbid, QStringLiteral("kb1"));
    QCOMPARE(schedules.at(0).time, 0.5);
    QCOMPARE(count(QStringLiteral("schedules"), QStringLiteral("uid"), kOther), 0);

    // The server's preferences overwrite a local change not yet sent.
    VeUserPrefs::instance()->setStudyItemOrderNum(1, kUser);
    QVariantMap again = serverUser(kUser);
    QCOMPARE(VeUsers::instance()->update(again), 0);
    QCOMPARE(VeUsers::instance()->studyOrder(kUser), 3);
}

void TestUsers::updateTwiceKeepsTheRows()
{
    QVariantMap first = serverUser(kUser);
    QCOMPARE(VeUsers::instance()->update(first), 0);
    // Joins the four row ids into one string, so that one comparison notices a change in any of
    // them. A missing row would make the string NULL both times; the counts below rule that out.
    const QString ids =
        QStringLiteral("SELECT (SELECT id FROM users) || ',' || (SELECT id FROM userexts) || ','"
                       " || (SELECT id FROM userinfos) || ',' || (SELECT id FROM userprefs)");
    const QString before = scalar(ids).toString();
    QVariantMap second = serverUser(kUser);
    second.insert(QStringLiteral("username"), QStringLiteral("Mia B."));
    QCOMPARE(VeUsers::instance()->update(second), 0);
    QCOMPARE(scalar(ids).toString(), before);
    // The ids above leave out schedules; here the count shows that the same schedule did not
    // become a second row.
    for (const QString &table : {"userexts", "userinfos", "userprefs", "schedules"})
        QCOMPARE(count(table, QStringLiteral("uid"), kUser), 1);
    QCOMPARE(count(QStringLiteral("users"), QStringLiteral("_id"), kUser), 1);
    QCOMPARE(VeUsers::instance()->nameById(kUser), QStringLiteral("Mia B."));
}

void TestUsers::updateWithoutSubRecordsWritesOnlyUsers()
{
    QVariantMap full = serverUser(kUser);
    QCOMPARE(VeUsers::instance()->update(full), 0);
    // A record with the id and a single value, as a plain string and without any nested part.
    QVariantMap bare{{QStringLiteral("_id"), kUser}, {QStringLiteral("vip"), 5}};
    QCOMPARE(VeUsers::instance()->update(bare), 0);
    QCOMPARE(VeUsers::instance()->localUser(kUser).vip, 5);
    // A key that is absent leaves its column alone: vip became 5, but the roles are still there.
    QCOMPARE(scalar(QStringLiteral("SELECT role FROM users WHERE _id = ?"), {kUser}).toString(),
             QStringLiteral("editor|Admin"));
    for (const QString &table : {"userexts", "userinfos", "userprefs", "schedules"})
        QCOMPARE(count(table, QStringLiteral("uid"), kUser), 1);

    // An empty role list, unlike an absent one, clears the stored roles.
    QVariantMap noRoles{{QStringLiteral("_id"), kUser}, {QStringLiteral("role"), QVariantList()}};
    QCOMPARE(VeUsers::instance()->update(noRoles), 0);
    // QString compares null and empty as equal, so this holds for NULL and for an empty text.
    QCOMPARE(scalar(QStringLiteral("SELECT role FROM users WHERE _id = ?"), {kUser}).toString(),
             QString());
}

void TestUsers::updateRefusesAnotherUsersRecord()
{
    QVariantMap other = serverUser(kOther);
    // The record is complete, but its id is not that of the user the database was opened for.
    QVERIFY(VeUsers::instance()->update(other) < 0);
    QVariantMap noId{{QStringLiteral("username"), QStringLiteral("x")}};
    QVERIFY(VeUsers::instance()->update(noId) < 0);
    // Counts without a uid filter, so a row left behind under any id by either refused call would
    // show up.
    for (const QString &table : {"users", "userexts", "userinfos", "userprefs", "schedules"})
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM %1").arg(table)).toInt(), 0);
}

void TestUsers::localUser()
{
    QVariantMap user = serverUser(kUser);
    QCOMPARE(VeUsers::instance()->update(user), 0);
    const VeUser mia = VeUsers::instance()->localUser(kUser);
    QCOMPARE(mia.id, kUser);
    QCOMPARE(mia.username, QStringLiteral("Mia"));
    QCOMPARE(mia.email, QStringLiteral("mia@example.org"));
    QCOMPARE(mia.grpid, 2);
    QCOMPARE(mia.vip, 3);
    // The name comes from the groups row with grpid 2 that init inserted.
    QCOMPARE(mia.groupName, QStringLiteral("Students"));

    const VeUser none = VeUsers::instance()->localUser(kOther);
    QVERIFY(none.id.isEmpty());
    // An unknown user is recognised by the empty id; the other fields then hold fixed defaults,
    // group 4 and vip -1.
    QCOMPARE(none.grpid, 4);
    QCOMPARE(none.vip, -1);
    QVERIFY(none.username.isEmpty());

    // No groups row has grpid 7. The user must still be found, with an empty group name, so the
    // lookup cannot depend on a matching group.
    QVERIFY(exec(QStringLiteral("UPDATE users SET grpid = 7")));
    QCOMPARE(VeUsers::instance()->localUser(kUser).groupName, QString());
    QCOMPARE(VeUsers::instance()->localUser(kUser).grpid, 7);
}

void TestUsers::lookups()
{
    // The apostrophe in the address would end a quoted SQL text early, so the lookup below works
    // only if the value is bound or escaped.
    QVERIFY(exec(
        QStringLiteral("INSERT INTO users (id, _id, username, email) VALUES (9000, ?, 'Q', ?)"),
        {kOther, QStringLiteral("o'brien@example.org")}));
    QVERIFY(exec(
        QStringLiteral("INSERT INTO users (id, _id, username, email) VALUES (9001, ?, 'M', ?)"),
        {kUser, QStringLiteral("m@example.org")}));
    VeUsers *users = VeUsers::instance();
    QCOMPARE(users->idByEmail(QStringLiteral("o'brien@example.org")), kOther);
    // Pasted into the statement, this text would make the condition true for every row; as a value
    // it matches no address.
    QCOMPARE(users->idByEmail(QStringLiteral("x' OR '1'='1")), QString());
    QCOMPARE(users->emailById(kUser), QStringLiteral("m@example.org"));
    QCOMPARE(users->nameById(kOther), QStringLiteral("Q"));
    QCOMPARE(users->nameById(QStringLiteral("nobody")), QString());
    QCOMPARE(users->vipNameByindex(3), QStringLiteral("Gold"));
    QCOMPARE(users->vipNameByindex(4), QString());
    // This user has no preferences row, so the default order 0 is returned.
    QCOMPARE(users->studyOrder(kOther), 0);
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM users")).toInt(), 2);
}

void TestUsers::idByEmailComparesLikeTheServer_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("found");
    // Stored: "Ann.Lee@Example.org" (kOther) and, differing only in case,
    // "ann.lee@example.org" (kUser), in that order.
    QTest::newRow("as stored") << "Ann.Lee@Example.org" << kOther;
    QTest::newRow("the other spelling as stored") << "ann.lee@example.org" << kUser;
    // Matches both rows when case is ignored and neither exactly, so the row stored first decides.
    QTest::newRow("upper case: the first stored") << "ANN.LEE@EXAMPLE.ORG" << kOther;
    // Trimmed, this is still no exact match because of the capital LEE, so it again falls to the
    // first row.
    QTest::newRow("blanks around") << "  ann.LEE@example.org " << kOther;
    QTest::newRow("another address") << "ann.lee@example.com" << QString();
    QTest::newRow("empty") << "" << QString();
    // Trimming leaves an empty text, which must find nobody.
    QTest::newRow("only blanks") << "   " << QString();
}

void TestUsers::idByEmailComparesLikeTheServer()
{
    QFETCH(QString, typed);
    QFETCH(QString, found);
    // The ids 9000 and 9001 fix which row counts as the first, here the one of kOther.
    QVERIFY(exec(
        QStringLiteral("INSERT INTO users (id, _id, username, email) VALUES (9000, ?, 'A', ?)"),
        {kOther, QStringLiteral("Ann.Lee@Example.org")}));
    QVERIFY(exec(
        QStringLiteral("INSERT INTO users (id, _id, username, email) VALUES (9001, ?, 'B', ?)"),
        {kUser, QStringLiteral("ann.lee@example.org")}));
    QCOMPARE(VeUsers::instance()->idByEmail(typed), found);
}

void TestUsers::canDownloadUsedBooks_data()
{
    QTest::addColumn<bool>("hasRow");
    QTest::addColumn<int>("grpid");
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("allowed");

    // Group 1 alone would be enough, but without a users row nothing is granted.
    QTest::newRow("no row") << false << 1 << QString() << false;
    QTest::newRow("group 1, no role") << true << 1 << QString() << true;
    QTest::newRow("group 1, editor") << true << 1 << "editor" << true;
    QTest::newRow("editor only") << true << 2 << "editor" << false;
    // In group 2 it is the role that decides. One matching part is enough, and its case does not
    // matter.
    QTest::newRow("editor and Admin") << true << 2 << "editor|Admin" << true;
    QTest::newRow("manager upper case") << true << 3 << "MANAGER" << true;
    // Roles are compared as whole parts between the bars, so a longer word containing admin does
    // not count.
    QTest::newRow("admin as part of a name") << true << 3 << "administrator" << false;
    // Splits into an empty part, admin and another empty part; the empty ones do no harm.
    QTest::newRow("empty parts") << true << 3 << "|admin|" << true;
}

void TestUsers::canDownloadUsedBooks()
{
    QFETCH(bool, hasRow);
    QFETCH(int, grpid);
    QFETCH(QString, role);
    QFETCH(bool, allowed);
    if (hasRow) {
        QVERIFY(
            exec(QStringLiteral("INSERT INTO users (id, _id, grpid, role) VALUES (9000, ?, ?, ?)"),
                 {kUser, grpid, role}));
    }
    QCOMPARE(VeUsers::instance()->canDownloadUsedBooks(kUser), allowed);
}

VE_TEST_MAIN(TestUsers)
#include "tst_users.moc"

/*
 * Checks that the velmora row for the set client id becomes readable once the database is open,
 * and that it is then held in memory. The setup seeds a fixture dictionary through a connection of
 * its own, then points the preferences at its folder. The tests share the singletons and rely on
 * running in declaration order: the first must start with no user id set, and the second needs the
 * row that the first one loaded.
 */
#include "apppref.h"
#include "vedatabase.h"
#include "vefixturedb.h"
#include "vetestmain.h"
#include "vevelmora.h"

#include <QSqlQuery>

class TestVeVelmora : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        const QString data = VeTestWorld::instance()->newFolder(QStringLiteral("data"));
        const QString program = VeTestWorld::instance()->newFolder(QStringLiteral("program"));
        const QString dict = program + QStringLiteral("/velmora-dict.vdb");
        QVERIFY(veBuildFixtureDatabase(dict));
        {
            // The braces end the life of db and q before removeDatabase runs, since Qt complains
            // about a connection that is still in use when it is removed.
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("seed"));
            db.setDatabaseName(dict);
            QVERIFY(db.open());
            QSqlQuery q(db);
            // Row 3 differs in both ve_id and app_key and must be passed over; rows 5 and 6 both
            // fit client id 9 and key velmora.
            QVERIFY(q.exec(QStringLiteral(
                "INSERT INTO velmora (id, ve_id, name, kbid, app_key, bkid, bookapp_id, version) "
                "VALUES "
                "(3, 7, 'Other', 'kb-other', 'other', 'bk-other', 'root-other', 1), "
                "(5, 9, 'First', 'kb-first', 'velmora', 'bk-first', 'root-first', 4), "
                "(6, 9, 'Second', 'kb-second', 'velmora', 'bk-second', 'root-second', 5)")));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("seed"));
        AppPref *pref = AppPref::instance();
        pref->setAppKey(QStringLiteral("velmora"));
        pref->setClientId(9);
        pref->setFolderOverride(data, program);
        VeDatabase::instance()->setWarningHandler([](const QString &, const QString &) {});
    }

    void cleanupTestCase() { VeDatabase::release(); }

    void loadsOnceTheDatabaseIsOpen()
    {
        // Asked too early, the getters give empty strings and a row with id 0, never a null
        // pointer. That empty answer must not stick, as the same object has to deliver the real
        // row below.
        VeVelmora *velmora = VeVelmora::instance();
        QCOMPARE(velmora->defaultKbaseId(), QString());
        QCOMPARE(velmora->rootAppId(), QString());
        QCOMPARE(velmora->velmora()->id, 0);

        VeDatabase::instance(); // opens the user's file on the user change
        AppPref::instance()->setUserId(QStringLiteral("0123456789abcdef01234567"));
        QVERIFY(VeDatabase::database().isOpen());

        // Two rows for the client id: the first one the query returns.
        QCOMPARE(velmora->defaultKbaseId(), QStringLiteral("kb-first"));
        const VelmoraData *row = velmora->velmora();
        QCOMPARE(row->id, 5);
        QCOMPARE(row->name, QStringLiteral("First"));
        QCOMPARE(row->app_key, QStringLiteral("velmora"));
        QCOMPARE(row->bkid, QStringLiteral("bk-first"));
        QCOMPARE(row->bookapp_id, QStringLiteral("root-first"));
        QCOMPARE(row->version, 4);
        // A repeated call gives the same address, so a caller may hold the pointer across calls.
        QCOMPARE(velmora->velmora(), row);
    }

    void keptForTheRun()
    {
        // Changes the row in the database behind the object's back; the old kbid must still come
        // back, which shows that it is not queried again.
        QSqlQuery q(VeDatabase::database());
        QVERIFY(q.exec(QStringLiteral("UPDATE velmora SET kbid='kb-changed' WHERE id=5")));
        QCOMPARE(VeVelmora::instance()->defaultKbaseId(), QStringLiteral("kb-first"));
    }
};

VE_TEST_MAIN(TestVeVelmora)
#include "tst_vevelmora.moc"

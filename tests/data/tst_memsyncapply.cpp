// How a later sync's reply lands on the rows the upload carried: confirmed in
// place when they come back as they are, replaced when the server changed
// them, gone when the server no longer has them; lines of one key keep their
// order whatever order the keys come in.

#include "memfixture.h"
#include "vemem.h"
#include "vesqlutil.h"
#include "vetestmain.h"

#include "veclock.h"

using namespace MemFixture;

namespace {

const uint kNow = 1700000000u;
const QString kHeader = QStringLiteral("_id,uid,krid,kbid,level,df,memo,ts,nrt,sync");

// The row as the server holds it: the same line for the upload's copy.
QString line(const QString &krid, int level, const QString &memo = QString())
{
    return QStringLiteral("id-%1,%2,%1,%3,%4,2,%5,%6,%7,1")
        .arg(krid, kUser, kKbase)
        .arg(level)
        .arg(memo)
        .arg(kNow - 100)
        .arg(kNow + 5000);
}

void addOwn(const QString &krid, int level, const QString &memo = QString())
{
    exec("INSERT INTO mems (id, _id, uid, krid, kbid, level, df, memo, ts, nrt, sync) "
         "VALUES (?, ?, ?, ?, ?, ?, 2, ?, ?, ?, 0)",
         {VeSqlUtil::lastId("mems"), "id-" + krid, kUser, krid, kKbase, level, memo, kNow - 100,
          kNow + 5000});
}

// krid -> (local id, level, sync).
QMap<QString, QVector<qint64>> rows()
{
    QMap<QString, QVector<qint64>> out;
    QSqlQuery q = exec("SELECT krid, id, level, sync FROM mems WHERE uid=?", {kUser});
    while (q.next())
        out.insert(q.value(0).toString(), {q.value(1).toLongLong(), q.value(2).toLongLong(),
                                           q.value(3).toLongLong()});
    return out;
}

} // namespace

class TestMemSyncApply : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(open(VeTestWorld::instance()->tempDir() + "/apply.vdb"));
        VeClock::setFixedTime(QDateTime::fromSecsSinceEpoch(kNow, Qt::UTC));
    }
    void init() { clearMemories(); }

    void carriedRowsMeetTheirReply()
    {
        addOwn("same", 3, "a,b");
        addOwn("changed", 3);
        addOwn("dropped", 3);
        VeMem *mem = VeMem::instance();
        mem->dataForSync(kUser);
        // Saved again after the upload: stays as it is.
        addOwn("later", 6);
        const QMap<QString, QVector<qint64>> before = rows();

        const QString reply = QStringList{kHeader, line("changed", 9), line("same", 3, "a&dot;b"),
                                          line("later", 1), line("new", 2)}
                                  .join('\n');
        QCOMPARE(mem->update(reply, false), 3);
        const QMap<QString, QVector<qint64>> after = rows();
        QCOMPARE(after.value("same"), (QVector<qint64>{before.value("same").at(0), 3, 1}));
        QCOMPARE(after.value("changed").mid(1), (QVector<qint64>{9, 1}));
        QVERIFY(!after.contains("dropped"));
        QCOMPARE(after.value("later"), before.value("later"));
        QCOMPARE(after.value("new").mid(1), (QVector<qint64>{2, 1}));
        QCOMPARE(scalar("SELECT memo FROM mems WHERE krid='same'").toString(),
                 QStringLiteral("a,b"));
        // Nothing is left to upload but the row saved meanwhile.
        QCOMPARE(scalar("SELECT count(*) FROM mems WHERE sync IS NOT 1").toInt(), 1);
    }

    void linesOfOneKeyKeepTheirOrder()
    {
        const QString reply =
            QStringList{kHeader, line("k3", 1), line("k1", 2), line("k3", 7), line("k2", 4)}.join(
                '\n');
        QCOMPARE(VeMem::instance()->update(reply, false), 4);
        QCOMPARE(rows().value("k3").at(1), 7);
        // Unchanged values count as written again, as any confirmed row.
        QCOMPARE(VeMem::instance()->update(reply, false), 4);
        QCOMPARE(rows().size(), 3);
    }
};

VE_TEST_MAIN(TestMemSyncApply)
#include "tst_memsyncapply.moc"

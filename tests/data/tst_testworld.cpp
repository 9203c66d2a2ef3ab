#include "vetestmain.h"

#include "apppref.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

// A test program's private world leaves nothing behind, even when the
// settings store writes its file only as the program ends.
class TestTestWorld : public QObject
{
    Q_OBJECT

private slots:
    // Run by nothingLeftBehind in a child: a setting changed and not saved.
    void settingLeftUnsaved() { QVERIFY(AppPref::instance()->setValue("world_probe", 1, false)); }

    void nothingLeftBehind()
    {
        if (qEnvironmentVariableIsSet("VELMORA_WORLD_CHILD"))
            QSKIP("the child run");
        QTemporaryDir temp;
        QVERIFY(temp.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), temp.path());
        env.insert(QStringLiteral("VELMORA_WORLD_CHILD"), QStringLiteral("1"));
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("settingLeftUnsaved")});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
    }
};

VE_TEST_MAIN(TestTestWorld)
#include "tst_testworld.moc"

#include "apppref.h"
#include "vetestmain.h"

#include <QtTest>

// The server name read back from the settings becomes part of folder and
// file names: a stored name that could leave the data folder is not used.
class TestStoredServerName : public QObject
{
    Q_OBJECT

private slots:
    void unsafeStoredNameFallsBack()
    {
        {
            // Written before the preferences object first reads the settings.
            VePref store;
            store.setValue(QStringLiteral("server_name"), QStringLiteral("../../outside"));
        }
        AppPref *pref = AppPref::instance();
        QCOMPARE(pref->serverName(), QStringLiteral("velmora-quenza"));
        QCOMPARE(pref->dirName("md5"), QStringLiteral("/velmora-quenza_md5"));
    }
};

VE_TEST_MAIN(TestStoredServerName)
#include "tst_storedservername.moc"

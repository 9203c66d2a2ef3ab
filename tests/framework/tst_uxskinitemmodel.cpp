/*
 * Checks the skin model against small skin folders written to disk: the row order after a root
 * folder is set, the signal sequence of a switch, and what stays in place after a failed switch or
 * a refill. The model is one shared instance, so the slots work on the same object, and the ones
 * that look at skins first set a root folder of their own. initTestCase has to come first, since
 * it hands over the preference object that later checks read. SignalLog turns the model's signals
 * into words, which a slot compares with an expected list.
 */
#include "uxskin.h"
#include "uxskinitemmodel.h"
#include "veapplication.h"
#include "vepref.h"
#include "vetestmain.h"

#include <QDir>
#include <QSignalSpy>

// Records every signal of the model in the order it came, as short words.
class SignalLog : public QObject
{
public:
    // The log is the context object of each connection, so the connections end with it and a slot
    // can keep a local log on the shared model.
    explicit SignalLog(UxSkinItemModel *model)
    {
        // Gives a skin as its row at the moment of the signal, so a switch from row 0 to row 1
        // reads "before:0,1". A skin that is not in the model reads -1.
        auto name = [model](UxSkin *s) {
            if (!s)
                return QStringLiteral("null");
            const int row = [&] {
                for (int i = 0; i < model->rowCount(); ++i)
                    if (model->skin(i) == s)
                        return i;
                return -1;
            }();
            return QString::number(row);
        };
        connect(model, &UxSkinItemModel::skinChangeBefore, this,
                [=](UxSkin *a, UxSkin *b) { log << "before:" + name(a) + "," + name(b); });
        connect(model, &UxSkinItemModel::skinAboutToChange, this,
                [=](UxSkin *a) { log << "about:" + name(a); });
        // Only the first index of the range is logged, so a change that covers several rows still
        // gives one word.
        connect(model, &QAbstractItemModel::dataChanged, this,
                [=](const QModelIndex &i) { log << "data:" + QString::number(i.row()); });
        connect(model, &UxSkinItemModel::skinChanged, this,
                [=](UxSkin *a) { log << "changed:" + name(a); });
        connect(model, &UxSkinItemModel::skinChangeAfter, this,
                [=](UxSkin *a, UxSkin *b) { log << "after:" + name(a) + "," + name(b); });
    }
    QStringList take()
    {
        const QStringList l = log;
        log.clear();
        return l;
    }
    QStringList log;
};

class TestUxSkinItemModel : public QObject
{
    Q_OBJECT

private:
    VePref *m_pref = nullptr;
    UxSkinItemModel *model() { return UxSkinItemModel::instance(); }

    // Makes one folder per name, each with a skin.css that holds a header and one rule. The rule
    // carries the folder's name, so blue gives "QWidget#blue{}" and a slot can tell from a sheet
    // which skin it came from.
    QString buildRoot(const QString &name, const QStringList &folders)
    {
        VeTestWorld *w = VeTestWorld::instance();
        const QString root = w->newFolder(name);
        for (const QString &f : folders) {
            // Every skin needs the default skin's file as its first candidate.
            w->writeFile(root + "/" + f + "/skin.css",
                         "/*<--\nname=" + f.toUtf8() + "\n-->*/\nQWidget#" + f.toUtf8() + "{}\n");
        }
        return root;
    }

private slots:
    void initTestCase()
    {
        m_pref = new VePref(this);
        VeApplication::veInstance()->setPref(m_pref);
        m_pref->setValue(QStringLiteral("disable_css_cache"), true);
    }

    void rowOrder_data()
    {
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("default first, native last, app_ and com_ skipped")
            << QStringList{"blue", "app_x", "com_y", "native", "default", "Amber"}
            << QStringList{"default", "Amber", "blue", "native"};
        // Three folders give four rows: the model ends with a native skin even when no folder has
        // that name. The order ignores case, as Beta would otherwise come before alpha.
        QTest::newRow("no default, no native")
            << QStringList{"zeta", "Beta", "alpha"} << QStringList{"alpha", "Beta", "zeta", ""};
        QTest::newRow("several ending with default")
            << QStringList{"adefault", "default", "mid"}
            << QStringList{"default", "adefault", "mid", ""};
    }
    void rowOrder()
    {
        QFETCH(QStringList, folders);
        QFETCH(QStringList, rows);
        const QString root = buildRoot(QStringLiteral("order"), folders);
        model()->setSkinRootDir(root);
        QCOMPARE(model()->rowCount(), rows.size());
        for (int i = 0; i < rows.size(); ++i) {
            const QString expected = rows.at(i).isEmpty() ? QString() : root + "/" + rows.at(i);
            QCOMPARE(model()->skin(i)->url(), expected);
        }
        QVERIFY(model()->skin(rows.size() - 1)->isNative());
        QVERIFY(!model()->skin(-1));
        QVERIFY(!model()->skin(rows.size()));
        QVERIFY(!model()->index(rows.size(), 0).isValid());
        QCOMPARE(model()->columnCount(), 1);
        QVERIFY(!model()->parent(model()->index(0, 0)).isValid());
        QCOMPARE(model()->flags(model()->index(0, 0)),
                 Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        QCOMPARE(model()->flags(QModelIndex()), Qt::NoItemFlags);
    }

    void switching()
    {
        const QString root = buildRoot(QStringLiteral("switch"), {"default", "blue"});
        model()->setSkinRootDir(root);
        UxSkin *def = model()->skin(0);
        UxSkin *blue = model()->skin(1);
        // This holds only while no earlier slot has made a skin current: rowOrder fills the shared
        // model but does not switch.
        QCOMPARE(model()->currentSkinDir(), QString());
        SignalLog log(model());

        // First switch: nothing was current.
        QVERIFY(model()->setCurrentSkin(def));
        // The brackets name the old and the new skin, about names the old one and changed the new
        // one. There is one data word because no old row has to lose its check mark.
        QCOMPARE(log.take(), QStringList({"before:null,0", "about:null", "data:0", "changed:0",
                                          "after:null,0"}));
        QCOMPARE(model()->currentSkin(), def);
        QCOMPARE(model()->data(model()->index(0, 0), Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(model()->data(model()->index(1, 0), Qt::CheckStateRole).toInt(),
                 int(Qt::Unchecked));
        QVERIFY(!model()->data(model()->index(0, 0), Qt::DisplayRole).isValid());

        // Another skin: the old row is announced before the new one.
        QVERIFY(model()->setCurrentSkin(root + "/blue"));
        QCOMPARE(log.take(), QStringList({"before:0,1", "about:0", "data:0", "data:1", "changed:1",
                                          "after:0,1"}));
        QCOMPARE(m_pref->value("last_skin").toString(), QStringLiteral("blue"));
        QCOMPARE(m_pref->currentSkinPath(), root + "/blue");
        QVERIFY(qApp->styleSheet().contains(QLatin1String("QWidget#blue")));
        QCOMPARE(model()->priorSkinPath("skin.css"), root + "/blue/skin.css");

        // Another role: only the brackets.
        QVERIFY(!model()->setData(model()->index(0, 0), true, Qt::EditRole));
        // The after word names row 0 although blue stays current, so a receiver of skinChangeAfter
        // has to ask the model which skin is in force.
        QCOMPARE(log.take(), QStringList({"before:1,0", "after:1,0"}));
        QCOMPARE(model()->currentSkin(), blue);
        QVERIFY(!model()->setData(QModelIndex(), true, Qt::CheckStateRole));
        QVERIFY(log.take().isEmpty());

        // The same url again by url: nothing; by setData: the full sequence.
        QVERIFY(!model()->setCurrentSkin(root + "/blue"));
        QVERIFY(log.take().isEmpty());
        // The empty value does not stop the switch. Old and new row are the same here, which is
        // why data:1 comes twice.
        QVERIFY(model()->setData(model()->index(1, 0), QVariant(), Qt::CheckStateRole));
        QCOMPARE(log.take(), QStringList({"before:1,1", "about:1", "data:1", "data:1", "changed:1",
                                          "after:1,1"}));

        // A new url of the same folder changes its fonts; the skin keeps it.
        QString url = root + "/blue";
        // The level is written into url itself, so the string differs from the current url and is
        // not turned down as a repeat.
        UxSkin::setFontSizeLevelToUrl(url, 2);
        QVERIFY(model()->setCurrentSkin(url));
        QCOMPARE(model()->currentSkinUrl(), url);
        QCOMPARE(blue->fontSizeLevel(), 2);
        log.take();

        QVERIFY(!model()->setCurrentSkin(root + "/elsewhere"));
        QVERIFY(!model()->setCurrentSkin(static_cast<UxSkin *>(nullptr)));
        // It has the path of a listed skin but is a different object, and the model accepts only
        // skins from its own rows.
        UxSkin stranger(root + "/blue");
        QVERIFY(!model()->setCurrentSkin(&stranger));
        QVERIFY(log.take().isEmpty());
    }

    void failedSwitchKeepsCurrent()
    {
        const QString root = buildRoot(QStringLiteral("failing"), {"default", "blue"});
        model()->setSkinRootDir(root);
        QVERIFY(model()->setCurrentSkin(model()->skin(1)));
        const QString sheet = qApp->styleSheet();
        m_pref->setValue("last_skin", "blue");
        SignalLog log(model());

        // The empty native skin cannot be built: nothing is stored or announced
        // and the previous skin stays current.
        UxSkin *native = model()->skin(2);
        QVERIFY(native->isNative());
        QVERIFY(!model()->setCurrentSkin(native));
        // skinAboutToChange has already gone out when the build fails, so its receivers must cope
        // with a switch that never completes. The missing data and changed words mark the failure.
        QCOMPARE(log.take(), QStringList({"before:1,2", "about:1", "after:1,2"}));
        QCOMPARE(model()->currentSkin(), model()->skin(1));
        QCOMPARE(qApp->styleSheet(), sheet);
        QCOMPARE(m_pref->value("last_skin").toString(), QStringLiteral("blue"));
        QCOMPARE(m_pref->currentSkinPath(), root + "/blue");

        // A skin whose files went away keeps its old url after a failed font change.
        QDir(root + "/default").removeRecursively();
        QString url = root + "/blue";
        UxSkin::setFontSizeLevelToUrl(url, 4);
        QVERIFY(!model()->setCurrentSkin(url));
        QCOMPARE(model()->currentSkinUrl(), root + "/blue");
    }

    void refillKeepsCurrent()
    {
        const QString root = buildRoot(QStringLiteral("refill"), {"default", "blue"});
        // A skin that draws its own frames: the windows ask frameSkinned() of the
        // current skin, which reads the loaded headers.
        VeTestWorld::instance()->writeFile(root + "/blue/skin.css",
                                           "/*<--\nname=blue\nsystitlebar=false\n-->*/\n"
                                           "QWidget#blue{}\n");
        model()->setSkinRootDir(root);
        QString url = root + "/blue";
        // With a font family in it the url differs from the plain folder path, so the checks after
        // the refill also show that it is not reset to that path.
        UxSkin::setFontFamilyToUrl(url, QStringLiteral("Serif"));
        QVERIFY(model()->setCurrentSkin(url));
        QVERIFY(model()->currentSkin()->frameSkinned());
        const QString sheet = model()->currentSkin()->styleSheet();
        QVERIFY(sheet.contains("QWidget#blue"));
        // Every window holds the current skin: a refill must not delete it.
        UxSkin *held = model()->currentSkin();

        // Setting the same root again fills the rows anew; the pointer check below shows that
        // blue's object is reused, not replaced by an equal one.
        model()->setSkinRootDir(root);
        QCOMPARE(model()->currentSkin(), held);
        QCOMPARE(model()->currentSkinUrl(), url);
        QCOMPARE(model()->currentSkin(), model()->skin(1));
        // The kept skin is the loaded one, not a bare entry waiting for a switch.
        QVERIFY(model()->currentSkin()->isReady());
        QVERIFY(model()->currentSkin()->frameSkinned());
        QCOMPARE(model()->currentSkin()->property("systitlebar"), QStringLiteral("false"));
        QCOMPARE(model()->currentSkin()->styleSheet(), sheet);
        QVERIFY(UxSkin::frameSkinned(model()->currentSkin()));
    }

    void fontSizeSignal()
    {
        QSignalSpy spy(model(), &UxSkinItemModel::fontSizeChanged);
        model()->emitFontSizeChanged();
        QCOMPARE(spy.count(), 1);
    }

    // The sheet of the last switch is set on the application, so it is taken off when the slots
    // are done.
    void cleanupTestCase() { qApp->setStyleSheet(QString()); }
};

VE_TEST_MAIN_APP(TestUxSkinItemModel, VeApplication)
#include "tst_uxskinitemmodel.moc"

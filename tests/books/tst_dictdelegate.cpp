// The rank delegate: its menus per kbase, its alignment and the rank pictures
// of the skin.

#include "dictdelegate.h"
#include "dictfixture.h"
#include "uxskinitemmodel.h"
#include "vetestmain.h"

#include <QAction>
#include <QMenu>

using namespace DictFixture;

// The tests run in the order of the slots below and share state that outlives them, since the
// menus and the pictures are reached through static calls. Rank menus are built once per kbase and
// then kept, so rankMenu() has to come before menuIcons(), which uses the menu of the same
// kbase(1). The two picture tests at the end call initMap() themselves, so they do not depend on
// what was loaded before.
class TestDictDelegate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void rankMenu_data();
    void rankMenu();
    void menuIcons();
    void alignment();
    void skinReloadsPictures();
    void iconSizeFallback();
};

void TestDictDelegate::initTestCase()
{
    QVERIFY(!build(QStringLiteral("delegate")).isEmpty());
    // Ranks 2 and 5 are listed in rising order here, while the "own names" row expects 5 before 2:
    // the menu is sorted by rank, highest first, with Ignore (-1) last.
    exec(QStringLiteral("update kbases set settings = ? where _id = ?"),
         {QStringLiteral(R"({"ranks": [{"rank": 2, "name": "Second", "levels": [1]},)"
                         R"( {"rank": 5, "name": "Mine", "levels": [2]}]})"),
          kbase(2)});
    reloadKbases();
    const QString root = QStringLiteral(VELMORA_OUTPUT_DIR "/skin");
    UxSkinItemModel::instance()->setSkinRootDir(root);
    QVERIFY(UxSkinItemModel::instance()->setCurrentSkin(
        UxSkinItemModel::instance()->skin(root + QStringLiteral("/default"))));
}

void TestDictDelegate::rankMenu_data()
{
    QTest::addColumn<QString>("kbid");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QList<int>>("ranks");
    QTest::addColumn<QStringList>("names");
    // The object names are also the base names of the pictures: menuIcons() turns "rank_known"
    // into rank_known.png or rank_known_c.png.
    QTest::newRow("default names")
        << kbase(1) << QStringList{"Known", "Finished", "Almost", "Learning", "Ignore"}
        << QList<int>{5, 4, 3, 1, -1}
        << QStringList{"rank_known", "rank_finished", "rank_almost", "rank_learning",
                       "rank_ignore"};
    // The object name follows the rank and not the text, so "Mine" at rank 5 is still
    // "rank_known". Rank 2 is not among the default ranks and gets an empty name.
    QTest::newRow("own names") << kbase(2) << QStringList{"Mine", "Second", "Ignore"}
                               << QList<int>{5, 2, -1}
                               << QStringList{"rank_known", "", "rank_ignore"};
}

void TestDictDelegate::rankMenu()
{
    QFETCH(QString, kbid);
    QFETCH(QStringList, texts);
    QFETCH(QList<int>, ranks);
    QFETCH(QStringList, names);
    // Holds only if nothing in this process has set up the menu of this kbase yet, so each data
    // row needs a kbase of its own.
    QVERIFY(!DictDelegate::rankMenu(kbid));
    DictDelegate::initRankMenu(kbid);
    QMenu *menu = DictDelegate::rankMenu(kbid);
    QVERIFY(menu);
    QCOMPARE(menu->objectName(), QStringLiteral("studyLevelMenu"));
    // A second init has to keep the same menu. The actions are read after it, so entries added
    // twice would show up as well.
    DictDelegate::initRankMenu(kbid);
    QCOMPARE(DictDelegate::rankMenu(kbid), menu);
    QStringList gotTexts, gotNames;
    QList<int> gotRanks;
    for (QAction *a : menu->actions()) {
        gotTexts << a->text();
        gotRanks << a->data().toInt();
        gotNames << a->objectName();
    }
    QCOMPARE(gotTexts, texts);
    QCOMPARE(gotRanks, ranks);
    QCOMPARE(gotNames, names);
}

void TestDictDelegate::menuIcons()
{
    DictDelegate::initRankMenu(kbase(1));
    QMenu *menu = DictDelegate::rankMenu(kbase(1));
    // With 4 as the current rank, "rank_finished" must show rank_finished_c.png and the other
    // actions their plain pictures.
    DictDelegate::updateMenuItemByRank(menu, 4);
    const QString dir = UxSkinItemModel::instance()->currentSkinDir();
    for (QAction *a : menu->actions()) {
        QVERIFY2(!a->icon().isNull(), qPrintable(a->objectName()));
        const QString file = a->objectName() + (a->data().toInt() == 4 ? "_c.png" : ".png");
        const QImage expected(UxSkinItemModel::instance()->priorSkinPath(file));
        QVERIFY2(!expected.isNull(), qPrintable(file));
        // QImage treats images of different formats as unequal, so both sides are converted first.
        // The pixmap is requested at the file's own size to avoid scaling.
        QCOMPARE(a->icon().pixmap(expected.size()).toImage().convertToFormat(QImage::Format_ARGB32),
                 expected.convertToFormat(QImage::Format_ARGB32));
    }
}

void TestDictDelegate::alignment()
{
    // The two values map to each other, so applying the call twice gives back the start value.
    QCOMPARE(DictDelegate::setAligentment(132), int(Qt::AlignRight));
    QCOMPARE(DictDelegate::setAligentment(Qt::AlignRight), 132);
}

void TestDictDelegate::skinReloadsPictures()
{
    DictDelegate::instance();
    // Emptying the map brings the size back to the 14 x 14 default. Without this step, pictures
    // left from earlier could hide a reload that did not happen.
    DictDelegate::initMap({});
    QCOMPARE(DictDelegate::iconSize(), QSize(14, 14));
    emit UxSkinItemModel::instance()->skinChanged(UxSkinItemModel::instance()->currentSkin());
    const QSize expected =
        QPixmap(UxSkinItemModel::instance()->priorSkinPath("rank_learning.png")).size();
    QVERIFY(expected.isValid());
    QCOMPARE(DictDelegate::iconSize(), expected);
}

void TestDictDelegate::iconSizeFallback()
{
    // The size comes from the picture of rank 1. A 30 x 30 picture for rank 5 leaves the default,
    // while 9 x 11 for rank 1 is taken as it is.
    DictDelegate::initMap({{5, QPixmap(30, 30)}});
    QCOMPARE(DictDelegate::iconSize(), QSize(14, 14));
    DictDelegate::initMap({{1, QPixmap(9, 11)}});
    QCOMPARE(DictDelegate::iconSize(), QSize(9, 11));
}

VE_TEST_MAIN(TestDictDelegate)
#include "tst_dictdelegate.moc"

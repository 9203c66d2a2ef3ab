// The flow layout of the count buttons: positions, wrapping, the spare width
// spread over one row, the reported height, and an empty layout.

#include "flowlayout.h"
#include "vetestmain.h"

#include <QPushButton>
#include <QTest>
#include <QWidget>

// The buttons have fixed sizes, so the expected positions follow from the layout's arithmetic
// alone and not from fonts or style. Most checks call the layout's functions directly on a host
// that is never shown.
class TestFlowLayout : public QObject
{
    Q_OBJECT
private slots:
    void geometry_data();
    void geometry();
    void minimumSizeTakesTheLargestItem();
    void emptyLayout();
    void takeAtOutsideTheList();
};

void TestFlowLayout::geometry_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("margin");
    QTest::addColumn<QVector<int>>("itemWidths");
    QTest::addColumn<int>("spacing");
    QTest::addColumn<QVector<int>>("xs");
    QTest::addColumn<QVector<int>>("ys");
    QTest::addColumn<int>("height");

    // 336 of 400 px used: 64 spare over six items is a step of 10.
    QTest::newRow("one row, spread")
        << 400 << 0 << QVector<int>(6, 50) << 6 << QVector<int>{0, 66, 132, 198, 264, 330}
        << QVector<int>(6, 0) << 20;
    // The row starts at the margin, 5, and the items are 64 apart: 50 + 6 and a spread of 8. The
    // height is 5 + 20 + 5 = 30.
    QTest::newRow("one row, spread inside the margin")
        << 400 << 5 << QVector<int>(6, 50) << 6 << QVector<int>{5, 69, 133, 197, 261, 325}
        << QVector<int>(6, 5) << 30;
    // A third item would run from 112 to 162, past 120, so each row takes two. Rows are 20 + 6 =
    // 26 apart, and the height is 3 * 20 + 2 * 6 = 72.
    QTest::newRow("too narrow: rows, no spreading")
        << 120 << 0 << QVector<int>(6, 50) << 6 << QVector<int>{0, 56, 0, 56, 0, 56}
        << QVector<int>{0, 0, 26, 26, 52, 52} << 72;
    // 100 + 10 + 200 is 310 and 200 + 10 + 150 is 360, both over 300, so no two neighbours share a
    // row.
    QTest::newRow("each item its own row")
        << 300 << 0 << QVector<int>{100, 200, 150} << 10 << QVector<int>{0, 0, 0}
        << QVector<int>{0, 30, 60} << 80;
    QTest::newRow("wider than the layout stays in its row")
        << 40 << 0 << QVector<int>{60} << 6 << QVector<int>{0} << QVector<int>{0} << 20;
    // One pixel is left over 336. Divided among six items it is cut to 0, so the plain step of 56
    // remains.
    QTest::newRow("exact fit does not spread")
        << 337 << 0 << QVector<int>(6, 50) << 6 << QVector<int>{0, 56, 112, 168, 224, 280}
        << QVector<int>(6, 0) << 20;
}

void TestFlowLayout::geometry()
{
    QFETCH(int, width);
    QFETCH(int, margin);
    QFETCH(QVector<int>, itemWidths);
    QFETCH(int, spacing);
    QFETCH(QVector<int>, xs);
    QFETCH(QVector<int>, ys);
    QFETCH(int, height);

    QWidget host;
    auto *layout = new FlowLayout(&host, margin, spacing, spacing);
    QList<QPushButton *> buttons;
    for (int w : itemWidths) {
        auto *b = new QPushButton(QStringLiteral("%1").arg(w), &host);
        b->setFixedSize(w, 20);
        layout->addWidget(b);
        buttons << b;
    }
    QVERIFY(layout->hasHeightForWidth());
    QCOMPARE(layout->expandingDirections(), Qt::Orientations());
    // Asked before setGeometry, so the height has to come from a trial run that leaves the buttons
    // where they are, as the loop below checks.
    QCOMPARE(layout->heightForWidth(width), height);
    // Measuring moves nothing.
    for (QPushButton *b : buttons)
        QCOMPARE(b->pos(), QPoint(0, 0));

    layout->setGeometry(QRect(0, 0, width, height));
    QVector<int> gotX;
    QVector<int> gotY;
    for (QPushButton *b : buttons) {
        gotX << b->geometry().x();
        gotY << b->geometry().y();
        QCOMPARE(b->size(), QSize(b->width(), 20));
    }
    QCOMPARE(gotX, xs);
    QCOMPARE(gotY, ys);
}

void TestFlowLayout::minimumSizeTakesTheLargestItem()
{
    QWidget host;
    auto *layout = new FlowLayout(&host, 4, 6, 6);
    auto *wide = new QPushButton(&host);
    wide->setFixedSize(80, 10);
    auto *tall = new QPushButton(&host);
    tall->setFixedSize(30, 40);
    layout->addWidget(wide);
    layout->addWidget(tall);
    QCOMPARE(layout->count(), 2);
    // Width and height come from different items: 80 from the wide one and 40 from the tall one,
    // each plus the margin of 4 on both sides.
    QCOMPARE(layout->minimumSize(), QSize(88, 48));
    QCOMPARE(layout->sizeHint(), layout->minimumSize());
}

void TestFlowLayout::emptyLayout()
{
    QWidget host;
    auto *layout = new FlowLayout(&host, 3, 6, 6);
    QCOMPARE(layout->count(), 0);
    // Without items the height is just the two margins, 3 + 3, with no spacing added.
    QCOMPARE(layout->heightForWidth(400), 6);
    layout->setGeometry(QRect(0, 0, 400, 6));
    QCOMPARE(layout->minimumSize(), QSize(6, 6));
    host.resize(400, 50);
    // Showing the host makes Qt run its own layout pass over the empty list, besides the direct
    // calls above.
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
}

void TestFlowLayout::takeAtOutsideTheList()
{
    QWidget host;
    auto *layout = new FlowLayout(&host, 0, 6, 6);
    layout->addWidget(new QPushButton(&host));
    // QLayout requires null outside the range, because Qt walks a layout by raising the index
    // until itemAt returns null.
    QVERIFY(!layout->itemAt(1));
    QVERIFY(!layout->itemAt(-1));
    QVERIFY(!layout->takeAt(1));
    QVERIFY(!layout->takeAt(-1));
    // takeAt hands the item to the caller, who must delete it. The button itself stays a child of
    // the host and is deleted with it.
    QLayoutItem *item = layout->takeAt(0);
    QVERIFY(item);
    QCOMPARE(layout->count(), 0);
    delete item;
}

VE_TEST_MAIN(TestFlowLayout)
#include "tst_flowlayout.moc"

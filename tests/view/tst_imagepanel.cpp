/*
 * Checks a picture label by itself: where it places and paints its picture, which half of the
 * widget a press or a move is reported for, what size it asks for, and how it switches between
 * waiting and showing. Each test builds its own panel, so nothing carries over except the skin,
 * which the waiting test sets for itself.
 */
#include "vetestmain.h"

#include "imagepanel.h"
#include "picturefixture.h"

#include <QMovie>
#include <QSignalSpy>

class TestImagePanel : public QObject
{
    Q_OBJECT
private slots:
    void imageArea_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("widget");
        QTest::addColumn<QRect>("area");

        // A margin of 2 on each side leaves 300 of 304 pixels. 1000 x 500 shrinks to 300 x 150 and
        // is centred: y = 2 + (300 - 150) / 2 = 77.
        QTest::newRow("wide, shrunk to the width")
            << QSize(1000, 500) << QSize(304, 304) << QRect(2, 77, 300, 150);
        // The size stays and only the place is worked out: x = 2 + (300 - 100) / 2 = 102, y = 2 +
        // (300 - 50) / 2 = 127.
        QTest::newRow("small, never enlarged")
            << QSize(100, 50) << QSize(304, 304) << QRect(102, 127, 100, 50);
        QTest::newRow("tall, shrunk to the height")
            << QSize(500, 1000) << QSize(304, 304) << QRect(77, 2, 150, 300);
        // 3 less the margins of 4 would be negative; the area must be empty instead.
        QTest::newRow("widget smaller than the margins")
            << QSize(100, 50) << QSize(3, 3) << QRect(1, 1, 0, 0);
    }
    void imageArea()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, widget);
        ImagePanel panel;
        panel.resize(widget);
        QPixmap pix(picture);
        pix.fill(Qt::red);
        panel.setImage(pix);
        QTEST(panel.imageArea(), "area");
        // Recomputed on resize as well.
        panel.resize(widget * 2);
        panel.resize(widget);
        QTEST(panel.imageArea(), "area");
    }

    void painting()
    {
        ImagePanel panel;
        panel.resize(304, 304);
        QPixmap pix(1000, 500);
        pix.fill(Qt::red);
        panel.setImage(pix);
        const QImage shot = panel.grab().toImage();
        QCOMPARE(QColor(shot.pixel(150, 150)), QColor(Qt::red));
        // The picture covers y from 77 to 226, so 150 lies inside it and 60 above.
        QVERIFY(QColor(shot.pixel(150, 60)) != QColor(Qt::red)); // above the area
    }

    void presses_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<QStringList>("signalsEmitted");

        const int w = 200;
        QTest::newRow("left edge") << 0 << QStringList{"left", "clicked"};
        QTest::newRow("last of the left half") << w / 2 - 1 << QStringList{"left", "clicked"};
        // Half of 200 is 100: x below it is left and above it is right, while 100 itself belongs
        // to neither half.
        QTest::newRow("the middle") << w / 2 << QStringList{"clicked"};
        QTest::newRow("first of the right half") << w / 2 + 1 << QStringList{"right", "clicked"};
        QTest::newRow("right edge") << w - 1 << QStringList{"right", "clicked"};
    }
    void presses()
    {
        QFETCH(int, x);
        ImagePanel panel;
        panel.resize(200, 100);
        QStringList log;
        connect(&panel, &ImagePanel::clickInLeftArea, [&] { log << "left"; });
        connect(&panel, &ImagePanel::clickInRightArea, [&] { log << "right"; });
        connect(&panel, &ImagePanel::imgclicked, [&] { log << "clicked"; });
        connect(&panel, &ImagePanel::imgDoubleclicked, [&] { log << "double"; });
        QTest::mousePress(&panel, Qt::LeftButton, {}, QPoint(x, 50));
        // A press without a release is enough, and the half is reported before the general click.
        QTEST(log, "signalsEmitted");
        log.clear();
        QTest::mouseDClick(&panel, Qt::LeftButton, {}, QPoint(x, 50));
        // Looks only for the entry, since a double click may log ordinary presses too.
        QVERIFY(log.contains("double"));
    }

    void hoverHalves()
    {
        ImagePanel panel;
        panel.resize(200, 100);
        QSignalSpy in(&panel, &ImagePanel::mouseInImageArea);
        QSignalSpy out(&panel, &ImagePanel::mouseOutImageArea);
        for (const QPoint &p : {QPoint(10, 50), QPoint(190, 50), QPoint(100, 50), QPoint(10, 0)}) {
            // Sent straight to the panel, so neither mouse tracking nor the real cursor matters.
            QMouseEvent move(QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(&panel, &move);
        }
        QCOMPARE(in.size(), 2);
        QCOMPARE(in.at(0).at(0).toBool(), true);
        QCOMPARE(in.at(1).at(0).toBool(), false);
        QCOMPARE(out.size(), 2); // the middle, and the top edge
    }

    void hintSizeGrows()
    {
        ImagePanel panel;
        QCOMPARE(panel.hintSize(), QSize(-1, -1));
        panel.setHintSize(QSize(640, 200));
        QCOMPARE(panel.hintSize(), QSize(640, 200));
        panel.setHintSize(QSize(320, 480));
        // Width and height grow separately: the larger of 640 and 320, and the larger of 200 and
        // 480.
        QCOMPARE(panel.hintSize(), QSize(640, 480));
    }

    void sizeHint()
    {
        ImagePanel panel;
        // The qualified call gets the base class's answer, which the panel must return while it
        // has no picture.
        const QSize labelHint = panel.QLabel::sizeHint();
        QCOMPARE(panel.sizeHint(), labelHint); // null picture, no hint
        panel.setHintSize(QSize(50, 40));
        QCOMPARE(panel.sizeHint(), labelHint); // null picture, a hint
        QPixmap pix(300, 100);
        pix.fill(Qt::blue);
        panel.setImage(pix);
        QCOMPARE(panel.sizeHint(), QSize(50, 40)); // the hint wins
        ImagePanel plain;
        plain.setImage(pix);
        QCOMPARE(plain.sizeHint(), QSize(300, 100)); // no hint: the picture
    }

    void waiting()
    {
        // The waiting animation comes from the skin, so one that has it must be in use.
        QVERIFY(PictureFixture::useBuiltSkin());
        ImagePanel panel;
        QPixmap pix(30, 30);
        pix.fill(Qt::blue);
        panel.setImage(pix);
        panel.startWaiting();
        QVERIFY(panel.isWaiting());
        // Waiting drops the old picture; setting a new one ends the wait and removes the movie.
        QVERIFY(panel.image().isNull());
        QVERIFY(panel.movie());
        QVERIFY(panel.movie()->isValid());
        panel.setImage(pix);
        QVERIFY(!panel.isWaiting());
        QVERIFY(!panel.movie());
        // Without the animation in the skin it still waits, showing nothing.
        UxSkinItemModel::instance()->setCurrentSkin(static_cast<UxSkin *>(nullptr));
        panel.startWaiting();
        QVERIFY(panel.isWaiting());
        QVERIFY(panel.image().isNull());
    }
};

VE_TEST_MAIN(TestImagePanel)
#include "tst_imagepanel.moc"

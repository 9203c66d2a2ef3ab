// The exam's answer card: where its cells lie, how high it is, which cell a
// click picks, and the colours it paints in both modes.

#include "vetestmain.h"

#include "answercardwidget.h"

#include <QImage>
#include <QSignalSpy>

namespace {

// Checks the answer card from three sides: the rectangles it reports, the index it announces after
// a click, and the pixels it paints. Each case creates its own card, sizes it and calls start()
// with one number per question, the mode and the current index. The colour case draws the card
// into an image and searches areas taken from cellRects(), so it relies on the geometry that
// layout() checks. Colours are compared exactly, beginning with this one for the frame of a cell
// that is not current.
const QColor kBorder(193, 190, 127);
// Frame colour of the current cell.
const QColor kSelection(240, 189, 54);

// Whether any pixel inside rect has the colour.
bool holds(const QImage &image, const QRect &rect, const QColor &colour)
{
    // bottom() and right() of a QRect are the last coordinates inside it, hence <= in both loops.
    // An empty rectangle ends them at once and gives false.
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (image.pixelColor(x, y) == colour)
                return true;
    return false;
}

// Paints off screen, so the card need not be shown.
QImage render(AnswerCardWidget &card)
{
    QImage image(card.size(), QImage::Format_RGB32);
    // A new QImage has undefined contents. White gives unpainted pixels a known value that is none
    // of the colours searched for.
    image.fill(Qt::white);
    card.render(&image);
    return image;
}

} // namespace

class TestAnswerCard : public QObject
{
    Q_OBJECT
private slots:
    void layout_data();
    void layout();
    void clickPicksTheCell();
    void colours_data();
    void colours();
};

void TestAnswerCard::layout_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<QRect>>("cells");
    QTest::addColumn<int>("minimumHeight");

    QList<QRect> six;
    // Both corners belong to the cell, so c = 1 runs from x = 41 to x = 80, which is 40 pixels.
    // Five such cells fill the 200 pixels.
    for (int c = 0; c < 5; ++c)
        six << QRect(QPoint(c * 40 + 1, 1), QPoint(c * 40 + 40, 40));
    // The sixth cell wraps to the second row. It ends at y = 80 and the expected minimum height is
    // 82, two more; the 30 px row follows the same rule with 120 and 122.
    six << QRect(QPoint(1, 41), QPoint(40, 80));
    QTest::newRow("200 px, 6 questions") << 200 << 6 << six << 82;
    // Without questions there are no cells, yet the card still asks for a height of 41.
    QTest::newRow("no questions") << 200 << 0 << QList<QRect>{} << 41;
    // Narrower than a cell: every cell starts a row, the first one too.
    QTest::newRow("30 px") << 30 << 2
                           << QList<QRect>{QRect(QPoint(1, 41), QPoint(40, 80)),
                                           QRect(QPoint(1, 81), QPoint(40, 120))}
                           << 122;
}

void TestAnswerCard::layout()
{
    QFETCH(int, width);
    QFETCH(int, count);
    QFETCH(QList<QRect>, cells);
    QFETCH(int, minimumHeight);

    AnswerCardWidget card;
    card.resize(width, 200);
    card.start(QVector<int>(count, 0), false, 0);
    QCOMPARE(card.cellRects(), cells);
    QCOMPARE(card.minimumHeight(), minimumHeight);
}

void TestAnswerCard::clickPicksTheCell()
{
    AnswerCardWidget card;
    card.resize(200, 100);
    // Starts on index 0, so the first click below, on index 5, is a real change of selection.
    card.start(QVector<int>(6, 0), false, 0);
    QSignalSpy changed(&card, &AnswerCardWidget::cardSelectionChanged);
    // Row two, first column: five cells lie above it, so the index is 5. The next click, at x =
    // 100, falls in the cell from 81 to 120 of the first row, index 2.
    QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(20, 60));
    QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(100, 20));
    // Beside the last cell of the second row: nothing.
    QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(120, 60));
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.at(0).first().toInt(), 5);
    QCOMPARE(changed.at(1).first().toInt(), 2);
    // The click beside the cells must leave the earlier choice in place, not clear it.
    QCOMPARE(card.selectedIndex(), 2);
}

void TestAnswerCard::colours_data()
{
    QTest::addColumn<bool>("review");
    QTest::addColumn<QColor>("right");
    QTest::addColumn<QColor>("wrong");
    QTest::addColumn<QColor>("open");

    const QColor black(0, 0, 0);
    const QColor grey(160, 148, 148);
    // While the exam runs, right and wrong answers look the same, so the card does not give the
    // result away.
    QTest::newRow("running") << false << black << black << grey;
    QTest::newRow("review") << true << QColor(34, 156, 11) << QColor(193, 31, 18) << grey;
}

void TestAnswerCard::colours()
{
    QFETCH(bool, review);
    QFETCH(QColor, right);
    QFETCH(QColor, wrong);
    QFETCH(QColor, open);

    AnswerCardWidget card;
    card.resize(200, 82);
    // Font and size are fixed because the search needs at least one pixel in the pure colour;
    // blended edge pixels do not match.
    card.setFont(QFont(QStringLiteral("DejaVu Sans"), 14));
    // The states stand for right, wrong and open, in that order, and index 1 is the current cell.
    card.start({1, 2, 0}, review, 1);
    const QImage image = render(card);
    const QList<QRect> cells = card.cellRects();
    for (int k = 0; k < 3; ++k) {
        // Four pixels are cut off on each side, so the frame cannot be mistaken for the content.
        // The first cell is searched from (5, 5) to (36, 36).
        const QRect inner = cells.at(k).adjusted(4, 4, -4, -4);
        QVERIFY2(holds(image, inner, QList<QColor>{right, wrong, open}.at(k)), qPrintable(QString::number(k)));
        // The frame of each cell; the current one is drawn in the selection colour.
        const QRect top(cells.at(k).topLeft(), QSize(40, 1));
        // Searches the top two pixel rows of the cell, which leaves room for where exactly the
        // frame line lies.
        QVERIFY(holds(image, top.adjusted(0, 0, 0, 1), k == 1 ? kSelection : kBorder));
    }
    // Taking 38 from a height of 40 leaves the top two rows of the first cell, which is not
    // current and so must not show the selection colour.
    QVERIFY(!holds(image, cells.at(0).adjusted(0, 0, 0, -38), kSelection));
}

VE_TEST_MAIN(TestAnswerCard)
#include "tst_answercardwidget.moc"

/*
 * Exercises RecitePrompter, a widget that turns the HTML of a prompt into character cells and
 * uncovers them step by step. Two helpers flatten the cells into short strings, one for visibility
 * and one for content, and the tests compare these after setting prompts, asking for hints and
 * clicking. Further tests cover line layout and size hints, a changed font and prompts that leave
 * nothing to draw. Tests that click on a cell call grab() beforehand, because painting is what
 * gives the cells their rectangles.
 */
#include "vetestmain.h"

#include "reciteprompter.h"
#include "uxskinitemmodel.h"

#include <QSignalSpy>

namespace {

// "1" for a shown or always-shown cell, "0" for a hidden one, "|" for a line
// break.
QString state(const RecitePrompter &p)
{
    QString s;
    for (const PrompterCell &c : p.cells())
        s += c.lineBreak ? QLatin1Char('|') : (c.shown || c.alwaysShown) ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

// Reads the characters whether or not they are hidden, which makes it a check of the parsing
// alone.
QString characters(const RecitePrompter &p)
{
    QString s;
    for (const PrompterCell &c : p.cells())
        s += c.lineBreak ? QLatin1Char('|') : c.character;
    return s;
}

// None of the seven lies in an always-shown range, so all start hidden and a state string can be
// read as plain positions.
const QString kSeven = QStringLiteral("海上生明月天涯");

} // namespace

class TestRecitePrompter : public QObject
{
    Q_OBJECT
private slots:
    // A closing p or div becomes a line break, an opening one adds nothing, and other tags vanish.
    // A closing tag at the end therefore leaves a trailing break, as in "a|b|".
    void normalisation_data()
    {
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("cells");
        QTest::newRow("paragraphs") << "a</p><p>b" << "a|b";
        QTest::newRow("closing p with spaces") << "a< /p>b<  /P>" << "a|b|";
        QTest::newRow("divisions") << "<div>a</div><div>b</div>" << "a|b|";
        // Three paragraph ends in a row count as one break. The br tags in the next row are
        // counted singly, so "a||b" keeps its empty line.
        QTest::newRow("paragraph ends collapse") << "a</p></p></p>b" << "a|b";
        QTest::newRow("br keeps empty lines") << "a<br><br>b" << "a||b";
        QTest::newRow("self-closing br") << "a<br/>b<BR />c" << "a|b|c";
        QTest::newRow("nested tags") << "<p><b>x<i>y</i></b></p>" << "xy|";
        QTest::newRow("tabs are not cells") << "a\tb" << "ab";
    }
    void normalisation()
    {
        QFETCH(QString, prompt);
        RecitePrompter p;
        p.setPrompt(prompt);
        QTEST(characters(p), "cells");
    }

    // Apart from the plain samples 0x41 and 0x4E00, the rows lie on the borders of the ranges, on
    // the inside and the outside: up to 0xFF, 0x2000 to 0x206F, 0x2E00 to 0x2E7F, 0x3000 to 0x303F
    // and 0xFF00 to 0xFFEF.
    void alwaysShownRanges_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("always");
        const QList<QPair<int, bool>> rows = {
            {0x41, true},    {0xFF, true},    {0x100, false},  {0x4E00, false}, {0x1FFF, false},
            {0x2000, true},  {0x206F, true},  {0x2070, false}, {0x2DFF, false}, {0x2E00, true},
            {0x2E7F, true},  {0x2E80, false}, {0x2FFF, false}, {0x3000, true},  {0x303F, true},
            {0x3040, false}, {0xFEFF, false}, {0xFF00, true},  {0xFFEF, true},  {0xFFF0, false}};
        // The code is padded to four hex digits, so 0x41 gives the row name "U+0041".
        for (const auto &row : rows)
            QTest::newRow(qPrintable(QStringLiteral("U+%1").arg(row.first, 4, 16, QLatin1Char('0'))))
                << row.first << row.second;
    }
    void alwaysShownRanges()
    {
        QFETCH(int, code);
        QTEST(RecitePrompter::isAlwaysShown(QChar(code)), "always");
    }

    // Cells 2 and 6 are punctuation and shown from the start. The first prompt uncovers the first
    // and the last hidden character, cells 0 and 5. Each later one uncovers the next hidden cell
    // from the left: first 1, then 3, stepping over the comma at 2.
    void promptSteps()
    {
        RecitePrompter p;
        p.setPrompt(QStringLiteral("海上，生明月。"));
        QCOMPARE(state(p), QStringLiteral("0010001"));
        QVERIFY(p.firstPromptPending());
        p.showSomePrompt();
        QCOMPARE(state(p), QStringLiteral("1010011"));
        QVERIFY(!p.firstPromptPending());
        p.showSomePrompt();
        QCOMPARE(state(p), QStringLiteral("1110011"));
        p.showSomePrompt();
        QCOMPARE(state(p), QStringLiteral("1111011"));
        p.showAllPrompt(false);
        QCOMPARE(state(p), QStringLiteral("0010001"));
        // Hiding everything arms the first prompt again, while showing everything uses it up.
        QVERIFY(p.firstPromptPending());
        p.showAllPrompt(true);
        QCOMPARE(state(p), QStringLiteral("1111111"));
        QVERIFY(!p.firstPromptPending());
        // The same prompt again hides everything; the first-prompt state stays.
        p.setPrompt(QStringLiteral("海上，生明月。"));
        QCOMPARE(state(p), QStringLiteral("0010001"));
        QVERIFY(!p.firstPromptPending());
    }

    // With a single cell the first and the last hidden character are the same one.
    void singleCharacter()
    {
        RecitePrompter p;
        p.setPrompt(QStringLiteral("月"));
        p.showSomePrompt();
        QCOMPARE(state(p), QStringLiteral("1"));
    }

    void clicksRevealUpToTheCell()
    {
        RecitePrompter p;
        p.setPrompt(kSeven);
        // Room for ten cells keeps all seven on one line.
        p.resize(p.cellSize().width() * 10, 80);
        p.grab(); // painting places the cells
        QSignalSpy hits(&p, &RecitePrompter::cellHitted);
        const QPoint fourth = p.cells().at(3).rect.center();
        // The first click is the first prompt.
        QTest::mousePress(&p, Qt::LeftButton, {}, fourth);
        // The fourth cell was clicked, yet it stays hidden: the pending first prompt takes the
        // click and uncovers the two ends.
        QCOMPARE(state(p), QStringLiteral("1000001"));
        QTest::mousePress(&p, Qt::LeftButton, {}, fourth);
        // The second click uncovers cells 0 to 3. Cell 6 is still shown from the first.
        QCOMPARE(state(p), QStringLiteral("1111001"));
        // Both clicks are reported, the one used for the first prompt included. Cell numbers count
        // from 0, so the fourth cell is 3.
        QCOMPARE(hits.size(), 2);
        QCOMPARE(hits.at(1).at(0).toInt(), 3);

        p.showAllPrompt(false);
        // The first prompt was armed again just above, and with hits disabled a click must not
        // trigger even that.
        p.cellHitsEnabled = false;
        QTest::mousePress(&p, Qt::LeftButton, {}, fourth);
        QCOMPARE(state(p), QStringLiteral("0000000"));
    }

    void latinTextIsShownAndIgnoresClicks()
    {
        RecitePrompter p;
        p.setPrompt(QStringLiteral("to be, or not"));
        // Thirteen cells, since the blanks and the comma count as well; all lie below 0x100 and
        // are shown without a prompt. A click on such a cell emits nothing.
        QCOMPARE(state(p), QStringLiteral("1111111111111"));
        p.resize(400, 60);
        p.grab();
        QSignalSpy hits(&p, &RecitePrompter::cellHitted);
        QTest::mousePress(&p, Qt::LeftButton, {}, p.cells().at(0).rect.center());
        QVERIFY(hits.isEmpty());
    }

    void heightForWidth()
    {
        RecitePrompter p;
        p.setPrompt(kSeven);
        const QFontMetrics metrics(p.font());
        int w = 0;
        int h = 0;
        // Repeats the measuring: one size serves all cells, from the widest character plus 4 and
        // the tallest plus 6. It depends on the prompt, so a new prompt can change it.
        for (const QChar c : kSeven) {
            w = qMax(w, metrics.boundingRect(c).width() + 4);
            h = qMax(h, metrics.boundingRect(c).height() + 6);
        }
        QCOMPARE(p.cellSize(), QSize(w, h));
        QCOMPARE(p.topMargin(), 10);
        // Three cells per line (and a remainder that holds no whole cell).
        QCOMPARE(p.heightForWidth(3 * w + w / 2), 10 + 3 * h + 2);
        // Below one cell: every character on its own line, the first line empty.
        QCOMPARE(p.heightForWidth(w - 1), 10 + 8 * h + 2);
        QCOMPARE(p.sizeHint(), QSize(7 * w, 10 + h + 2));
        p.setProperty("topMargin", 4);
        // Exactly three cell widths, with no remainder, must still hold three cells.
        QCOMPARE(p.heightForWidth(3 * w), 4 + 3 * h + 2);

        p.setPrompt(QStringLiteral("ab<br>cde"));
        // The longest line counts for the width, here "cde" with three cells, and the number of
        // lines for the height. The margin of 4 set above outlives the new prompt.
        QCOMPARE(p.sizeHint().width(), 3 * p.cellSize().width());
        QCOMPARE(p.sizeHint().height(), 4 + 2 * p.cellSize().height() + 2);
    }

    void fontSizeChangeRemeasures()
    {
        RecitePrompter p;
        p.setPrompt(kSeven);
        p.showAllPrompt(true);
        const QSize before = p.cellSize();
        QFont bigger = p.font();
        bigger.setPixelSize(40);
        p.setFont(bigger);
        // The font change is announced through the shared skin model; the test covers the new font
        // and this signal together.
        UxSkinItemModel::instance()->emitFontSizeChanged();
        QVERIFY(p.cellSize().height() > before.height());
        // Everything had been uncovered before, so the new measuring does not keep what was shown.
        QCOMPARE(state(p), QStringLiteral("0000000"));
    }

    void emptyOrUnprintable_data()
    {
        QTest::addColumn<QString>("prompt");
        QTest::newRow("empty") << QString();
        QTest::newRow("control characters") << QStringLiteral("\x01\x02");
        QTest::newRow("tags only") << QStringLiteral("<b></b>");
        QTest::newRow("line breaks only") << QStringLiteral("<br><br>");
    }
    void emptyOrUnprintable()
    {
        QFETCH(QString, prompt);
        RecitePrompter p;
        p.setPrompt(prompt);
        // The margin of 10 and the closing 2, with nothing for lines. Even a prompt of two line
        // breaks adds no height, because no character gives a cell its size. A width of 0 must
        // give the same result.
        QCOMPARE(p.heightForWidth(100), 12);
        QCOMPARE(p.heightForWidth(0), 12);
        QCOMPARE(p.sizeHint().width(), 0);
        p.resize(100, 40);
        p.grab();
        // Nothing is compared from here on. The calls only have to return when there is no cell to
        // uncover or hit.
        p.showSomePrompt();
        p.showAllPrompt(true);
        QTest::mousePress(&p, Qt::LeftButton, {}, QPoint(5, 15));
    }
};

VE_TEST_MAIN(TestRecitePrompter)
#include "tst_reciteprompter.moc"

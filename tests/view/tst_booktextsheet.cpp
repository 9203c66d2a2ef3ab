// The book text sheet: the text without pre tags, the answers of the kbase
// that keeps no text, server markup shown as characters, a second book from
// its top, and the indent that centres a short text.

#include "booksheetfixture.h"

#include "booktextsheet.h"
#include "vetestmain.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

using namespace BookSheetFixture;

namespace {

// Drives a book text sheet over fixture books and three added here, checking what its labels hold,
// where its scroll bar stands and how far a short text is indented. The books are stored once,
// before the tests run, and a test then names the one to enter(). Each test run builds its own
// sheet, so no sheet state carries over. The scroll and indent checks show the sheet and let the
// event loop turn first, because both depend on a finished layout.
enum : int { kMarkupBook = 66, kLongBook = 67, kShortBook = 68 };

QString longText()
{
    QStringList lines;
    for (int i = 0; i < 200; ++i)
        lines << QStringLiteral("Line %1 of a long text that wraps across the sheet's width, "
                                  "however wide the window is made by the user").arg(i);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

class TestBookTextSheet : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void content_data();
    void content();
    void secondBookOpensAtItsTop();
    void indent_data();
    void indent();
};

void TestBookTextSheet::initTestCase()
{
    // The world has to be open first, as the inserts below write to its database.
    QVERIFY(openBookWorld());
    addCardBook(kMarkupBook, 1, QStringLiteral("<b>Bold</b>"),
                QStringLiteral("<img src=\"/tmp/x.png\"><a href=\"http://example.com\">link</a>"));
    // Nick and name differ here, so the content row can tell which one the sheet prints: it
    // expects the nick.
    exec("INSERT INTO authors (_id, nick, name) VALUES ('f66', '<i>Ann</i>', 'Ann')");
    exec("UPDATE books SET author_id = 'f66' WHERE id = ?", {int(kMarkupBook)});
    addCardBook(kLongBook, 1, QStringLiteral("Long"), longText());
    addCardBook(kShortBook, 1, QStringLiteral("Short"), QStringLiteral("tiny"));
}

void TestBookTextSheet::content_data()
{
    QTest::addColumn<QString>("bookId");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("author");
    QTest::addColumn<QString>("text");
    QTest::newRow("pre tags in any case")
        << book(kTextBook) << "  Verses  " << "Author: " << "x";
    QTest::newRow("answers, an empty one as an empty line")
        << book(kAnswerBook) << "  Answers  " << "Author: " << "a\n\nb";
    QTest::newRow("markup as characters")
        << book(kMarkupBook) << "  <b>Bold</b>  " << "Author: <i>Ann</i>"
        << "<img src=\"/tmp/x.png\"><a href=\"http://example.com\">link</a>";
    QTest::newRow("no text") << book(kSmallBook) << "  Small  " << "Author: " << "";
    // An unknown id gives an empty name without the two spaces of padding, while the author prefix
    // stays.
    QTest::newRow("no such book") << QStringLiteral("b999") << "" << "Author: " << "";
}

void TestBookTextSheet::content()
{
    QFETCH(QString, bookId);
    QFETCH(QString, name);
    QFETCH(QString, author);
    QFETCH(QString, text);
    BookTextSheet sheet;
    sheet.enter(bookId);
    QCOMPARE(sheet.title(), QStringLiteral("text"));
    QCOMPARE(sheet.nameLabel()->text(), name);
    QCOMPARE(sheet.authorLabel()->text(), author);
    QCOMPARE(sheet.textLabel()->text(), text);
    // text() gives back the raw string whatever the format, so this check is what shows that tags
    // are not rendered.
    for (QLabel *label : {sheet.nameLabel(), sheet.authorLabel(), sheet.textLabel()})
        QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(sheet.scrollArea()->objectName(), QStringLiteral("bookListFrame"));
}

void TestBookTextSheet::secondBookOpensAtItsTop()
{
    BookTextSheet sheet;
    sheet.resize(360, 480);
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    sheet.enter(book(kLongBook));
    QCoreApplication::processEvents();
    QScrollBar *bar = sheet.scrollArea()->verticalScrollBar();
    // Without a range the next line would move nothing, and the zero below would prove nothing.
    QVERIFY(bar->maximum() > 0);
    bar->setValue(bar->maximum());
    sheet.enter(book(kTextBook));
    QCoreApplication::processEvents();
    QCOMPARE(bar->value(), 0);
    // A one-letter text may leave the bar without a range, which forces it to 0. The long book
    // gives it a range again, so here the zero is a real position.
    sheet.enter(book(kLongBook));
    QCoreApplication::processEvents();
    QCOMPARE(bar->value(), 0);
}

void TestBookTextSheet::indent_data()
{
    QTest::addColumn<int>("bookNo");
    QTest::addColumn<bool>("centred");
    QTest::newRow("short text") << int(kShortBook) << true;
    QTest::newRow("wrapping text") << int(kLongBook) << false;
}

void TestBookTextSheet::indent()
{
    QFETCH(int, bookNo);
    QFETCH(bool, centred);
    BookTextSheet sheet;
    sheet.resize(360, 480);
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    sheet.enter(book(bookNo));
    QCoreApplication::processEvents();
    QLabel *label = sheet.textLabel();
    const int width = label->parentWidget()->width();
    const int textWidth =
        QFontMetrics(label->font())
            .boundingRect(QRect(0, 0, width, 0), int(label->alignment()) | Qt::TextWordWrap,
                          label->text())
            .width();
    // A short text is centred by half the spare width: 340 of width and 20 of text give 160.
    // Wrapped lines break at words and may end short of the width, so the long text is held
    // against a plain 0 and not the formula.
    QCOMPARE(label->indent(), centred ? (width - textWidth) / 2 : 0);
    if (centred)
        QVERIFY(label->indent() > 100);
    // A resize of the frame centres again.
    sheet.resize(500, 480);
    QCoreApplication::processEvents();
    const int wider = label->parentWidget()->width();
    QVERIFY(wider > width);
    QCOMPARE(label->indent() > 0, centred);
    if (centred)
        QVERIFY(label->indent() > (wider - width) / 2);
}

VE_TEST_MAIN(TestBookTextSheet)
#include "tst_booktextsheet.moc"

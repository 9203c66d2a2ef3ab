// Draws the card list (rank pictures, a hovered speaker and a selected row),
// the card detail sheet and the book text sheet in a skin and saves the
// pictures: OUT_PREFIX-krecords.png, -detail.png, -text.png.
//   booksheetsdemo OUT_PREFIX SKIN_FOLDER

#include "booksheetfixture.h"

#include "booktextsheet.h"
#include "detailkrecordsheet.h"
#include "krecordsheet.h"
#include "krecordsheetdelegate.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTableView>
#include <QTest>

using namespace BookSheetFixture;

int main(int argc, char **argv)
{
    VeTestWorld world;
    QApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const QString prefix = QString::fromLocal8Bit(argv[1]);
    // The fixture makes the default skin current, so the requested skin is applied after it.
    if (!openBookWorld() || !PictureFixture::useBuiltSkin(QString::fromLocal8Bit(argv[2])))
        return 1;
    // Runs parallel to words: card 700 "apple" gets level 15, card 702 "plum" level 8. A 0 means
    // the card gets no memory row at all, while -1 is stored like other levels.
    const int levels[] = {15, 0, 8, 12, 1, -1, 0, 9};
    const char *words[][3] = {{"apple", "n. apple; the round fruit of a tree", "ˈæpl"},
                              {"pear", "n. pear", "peə"},
                              {"plum", "n. plum, a small purple fruit with a stone", ""},
                              {"quince", "n. quince", "kwɪns"},
                              {"cherry", "n. cherry", "ˈtʃeri"},
                              {"grape", "n. grape", "ɡreɪp"},
                              {"melon", "n. melon", "ˈmelən"},
                              {"lemon", "n. lemon", "ˈlemən"}};
    addCardBook(70, 1, QStringLiteral("Everyday English"));
    for (int i = 0; i < 8; ++i) {
        // The words are plain ASCII, but the phonetics are not and have to be decoded as UTF-8.
        addKrecord({700 + i, 70, 1, i + 1, QLatin1String(words[i][0]),
                    QString::fromUtf8(words[i][1]), 0, QString(), QString(),
                    QString::fromUtf8(words[i][2])});
        if (levels[i] != 0)
            addMem(700 + i, 1, levels[i], false, kNow);
    }
    addCardBook(71, 1, QStringLiteral("Short Poems"),
                QStringLiteral("<pre>The sea is calm tonight.\nThe tide is full, the moon lies fair\n"
                               "Upon the straits.</pre>"));
    exec("INSERT INTO authors (_id, nick, name) VALUES ('f71', 'M. Arnold', 'M. Arnold')");
    // Links the author to the book by its local id, so book 71 must already be inserted or the
    // update would match no row.
    exec("UPDATE books SET author_id = 'f71' WHERE id = 71");

    KrecordSheet list;
    list.resize(420, 640);
    list.show();
    list.start(book(70));
    QTest::qWaitForWindowExposed(&list);
    QTableView *table = list.table();
    // Selects the third card, while the pointer goes to the second, so one picture shows both
    // states on separate rows.
    table->selectRow(2);
    const QModelIndex card = table->model()->index(1, 1);
    const QRect cell = table->visualRect(card);
    // Questions are measured with the table's own font and the cell's rectangle, so the computed
    // speaker position matches where the delegate draws it.
    QStyleOptionViewItem option;
    option.initFrom(table);
    option.rect = cell;
    const QPoint speaker =
        KrecordSheetDelegate::speakerZone(cell, KrecordSheetDelegate::questionHeight(option, card))
            .center();
    // A made-up move event gives the hover without touching the real pointer. Its position comes
    // from visualRect(), which uses viewport coordinates, so the viewport must receive it.
    QMouseEvent move(QEvent::MouseMove, speaker, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(table->viewport(), &move);
    QTest::qWait(200);
    list.grab().save(prefix + QStringLiteral("-krecords.png"));

    DetailKrecordSheet detail;
    detail.resize(420, 640);
    // Opens a card of the course book from the base fixture, not one of the cards added above.
    detail.enter(book(kCourseBook), kCourseWord, 0, true);
    detail.show();
    QTest::qWaitForWindowExposed(&detail);
    QTest::qWait(200);
    detail.grab().save(prefix + QStringLiteral("-detail.png"));

    BookTextSheet text;
    text.resize(420, 640);
    text.enter(book(71));
    text.show();
    QTest::qWaitForWindowExposed(&text);
    QTest::qWait(200);
    text.grab().save(prefix + QStringLiteral("-text.png"));
    // Keeps the event loop running with the three sheets still shown before the program ends.
    QTest::qWait(1500);
    return 0;
}

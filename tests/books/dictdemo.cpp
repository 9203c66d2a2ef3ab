// Draws the dictionary sheet with results, the record pane and the history
// popup in a skin and saves the pictures: OUT_PREFIX-results.png, -history.png.
// With a third argument "--menu" it then opens the rank menu of a ranked row
// and stays up, for a screenshot of the whole screen (scripts/screenshot).

#include "dictfixture.h"
#include "dictsheet.h"
#include "dictview.h"
#include "dictviewform.h"
#include "historylistwidget.h"
#include "uxskinitemmodel.h"

#include <QApplication>
#include <QCursor>
#include <QTest>

// Fills a fixture database, applies the skin named by the second argument, then drives one
// DictSheet through its view and grabs it between steps. The database and skin are ready before
// the sheet is built, and the waits let pending events run before each grab. Exits with 2 on
// missing arguments and 1 when the fixture or the ranked row is missing.
int main(int argc, char **argv)
{
    VeTestWorld world;
    QApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const QString prefix = QString::fromLocal8Bit(argv[1]);
    using namespace DictFixture;
    if (build(QStringLiteral("demo")).isEmpty())
        return 1;
    // Matches by question alone, so the copy of the word in book 2 gets the long answer too.
    exec(QStringLiteral("update krecords set answer = ? where question = 'abcd'"),
         {QStringLiteral("a very long meaning that runs on well beyond the width of the popup "
                         "and ends in an ellipsis there")});
    // dictId gives 100 plus the word's index, here 102. A word not in headwords() would give 99,
    // which has no record.
    addMem({user(1), krecord(dictId(QStringLiteral("abcde"))), kbase(1), 12, 1000});
    addMem({user(1), krecord(dictId(QStringLiteral("able"))), kbase(1), 2, 1000});
    addMem({user(1), krecord(dictId(QStringLiteral("ax01"))), kbase(1), -1, 1000});
    const QString root = QStringLiteral(VELMORA_OUTPUT_DIR "/skin");
    UxSkinItemModel *model = UxSkinItemModel::instance();
    model->setSkinRootDir(root);
    model->setCurrentSkin(model->skin(root + QLatin1Char('/') + QString::fromLocal8Bit(argv[2])));

    DictSheet sheet;
    sheet.resize(760, 520);
    sheet.start();
    sheet.show();
    QTest::qWaitForWindowExposed(&sheet);
    DictView *view = sheet.view();
    view->historyWidget()->addHisRec(QStringLiteral("abcd"));
    view->historyWidget()->addHisRec(QStringLiteral("apple"));
    view->historyWidget()->addHisRec(QStringLiteral("o'clock"));
    view->form()->wordEdit->setText(QStringLiteral("a"));
    view->onSearch();
    view->form()->listWidget->setCurrentRow(3);
    QTest::qWait(300);
    view->onUpdateUiState();
    sheet.grab().save(prefix + QStringLiteral("-results.png"));

    view->onHistoryWidget();
    QTest::qWait(100);
    QListWidget *list = view->historyWidget()->list();
    const QRect row = list->visualItemRect(list->item(1));
    QTest::mouseMove(list->viewport(), row.center());
    QTest::qWait(100);
    sheet.grab().save(prefix + QStringLiteral("-history.png"));
    if (argc < 4 || QLatin1String(argv[3]) != QLatin1String("--menu"))
        return 0;

    view->historyWidget()->hide();
    QListWidget *results = view->form()->listWidget;
    // value(0) gives null on an empty result, which the check below relies on.
    QListWidgetItem *ranked = results->findItems(QStringLiteral("abcde"), Qt::MatchExactly).value(0);
    if (!ranked)
        return 1;
    const QRect rect = results->visualItemRect(ranked);
    // Eight pixels inside the row's right edge, in viewport coordinates.
    const QPoint rank(rect.right() - 8, rect.center().y());
    // The simulated click does not move the real pointer, so it is placed there first, in global
    // coordinates.
    QCursor::setPos(results->viewport()->mapToGlobal(rank));
    QTest::mouseClick(results->viewport(), Qt::LeftButton, {}, rank);
    return app.exec();
}

/*
 * Tests the home page's statistics widgets by feeding them values through their public slots and
 * comparing label texts, row geometry, colours and painted pixels. The class opens one database,
 * fills it and starts the shared reminder controller before the first test, and the tests then
 * share that data. Where counts come from the controller, the tests use its recorded passes to see
 * what was requested, or hold a pass back to catch a dialog in its waiting state. Tests that alter
 * the stored memories fill the book again before they end, as later ones expect the original
 * counts.
 */
#include "homefixture.h"
#include "reminderpassfixture.h"
#include "learnprogressbar.h"
#include "vechangekbasedialog.h"
#include "vecloudwidget.h"
#include "veremindercontroller.h"
#include "vestatbardialog.h"
#include "vestatwidget.h"
#include "vebuiltskin.h"
#include "vetestmain.h"
#include "veuserinfostat.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QTranslator>
#include <QSignalSpy>

using namespace HomeFixture;

namespace {

// Builds the map that the count slots take from short (rank, count) pairs. Each rank gets a fixed
// name so that label widths can be predicted; a rank outside the table would get an empty name.
RANK_COUNT_MAP rankMap(const QList<QPair<int, int>> &entries)
{
    const QMap<int, QString> names = {{5, "Known"},    {4, "Finished"}, {3, "Almost"},
                                      {2, "Second"},   {1, "Learning"}, {0, "NoLearned"},
                                      {-1, "Ignore"},  {-2, "Emphasis"}, {7, "Seventh"}};
    RANK_COUNT_MAP map;
    for (const auto &e : entries) {
        VeRankCountInfo info;
        info.count = e.second;
        info.name = names.value(e.first);
        map.insert(e.first, info);
    }
    return map;
}

// QFETCH is a macro, and the comma inside QPair<int, int> would split its argument in two, so the
// type needs a name without a comma.
typedef QList<QPair<int, int>> Entries;

} // namespace

// Qt Test runs the private slots in the order they are declared, and runs a slot once for each row
// of the function with the same name plus _data. The controller, the preferences and the cloud's
// rank colours are shared by the whole process, so what one test sets there is still set in the
// next.
class TestHomeWidgets : public QObject
{
    Q_OBJECT

    ReminderPasses passes;

private slots:
    // Runs once before the tests. The pass recorder is installed before the controller starts, so
    // that no pass can run unrecorded.
    void initTestCase()
    {
        QVERIFY(open(VeTestWorld::instance()->tempDir() + "/widgets.vdb"));
        fillBook();
        VeReminderController *c = VeReminderController::instance();
        passes.install(c);
        c->startController();
    }
    // Stops the controller while the recorder it was given still exists, since the members of this
    // class are destroyed later.
    void cleanupTestCase() { VeReminderController::instance()->shutdown(); }

    // Precision 0 stops at hours, 1 at minutes and 2 at seconds. 3725 is 3600 + 2 * 60 + 5: the
    // first unit shown is unpadded and the following ones have two digits. Zero parts are left
    // out, so 600 ends at minutes, but 0 still gives a text.
    void formatStudyTime_data()
    {
        QTest::addColumn<uint>("seconds");
        QTest::addColumn<int>("precision");
        QTest::addColumn<QString>("text");
        QTest::newRow("3725") << 3725u << 2 << "1hours02minutes05seconds";
        QTest::newRow("125") << 125u << 2 << "2minutes05seconds";
        QTest::newRow("600") << 600u << 2 << "10minutes";
        QTest::newRow("7") << 7u << 2 << "7seconds";
        QTest::newRow("3600") << 3600u << 2 << "1hours";
        QTest::newRow("0") << 0u << 2 << "0seconds";
        QTest::newRow("7200 hours only") << 7200u << 0 << "2hours";
        QTest::newRow("3725 hours and minutes") << 3725u << 1 << "1hours02minutes";
    }
    void formatStudyTime()
    {
        QFETCH(uint, seconds);
        QFETCH(int, precision);
        QFETCH(QString, text);
        QCOMPARE(VeUserinfoStat::formatStudyTime(seconds, precision), text);
    }

    // Zero reads as "none" in both labels. Under an hour the two differ: 1800 seconds is spelled
    // out for today, while the total just says it is below an hour.
    void drawStudyTime_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("today");
        QTest::addColumn<QString>("total");
        QTest::newRow("0") << 0 << "none" << "none";
        QTest::newRow("1800") << 1800 << "30minutes" << "less than our hour.";
        QTest::newRow("3600") << 3600 << "1hours" << "1hours";
        QTest::newRow("7200") << 7200 << "2hours" << "2hours";
    }
    void drawStudyTime()
    {
        QFETCH(int, seconds);
        QFETCH(QString, today);
        QFETCH(QString, total);
        VeUserinfoStat panel;
        // The same number goes in as today's time and as the total, so any difference between the
        // two labels comes from their own rules. The third argument, 0, must show as "none" and
        // the fourth as a plain number.
        panel.onLearnInfoChanged(seconds, seconds, 0, 12);
        QCOMPARE(panel.findChild<QLabel *>("lbtimevalue")->text(), today);
        QCOMPARE(panel.findChild<QLabel *>("lbtotaltimevalue")->text(), total);
        QCOMPARE(panel.findChild<QLabel *>("lblearnedvalue")->text(), QString("none"));
        QCOMPARE(panel.findChild<QLabel *>("lbfinishvalue")->text(), QString("12"));
    }

    // The study-time row in the program's language and skins: at the narrow
    // width, the narrowest wide one (the bars beside the texts) and a roomy
    // one every label shows its whole text inside the row, and today's time
    // wraps rather than being cut.
    void studyTimeRowShowsWholeTexts_data()
    {
        QTest::addColumn<QString>("skin");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("today");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("todayText");
        QTest::addColumn<QString>("totalText");
        // This is 446399 seconds, a value with three digits of hours and two-digit minutes and
        // seconds, which makes today's text long enough to strain the narrow row.
        const int longToday = 123 * 3600 + 59 * 60 + 59;
        // Two skins, three widths and three sets of times give 18 rows, named like "blue 484
        // long".
        for (const char *skin : {"default", "blue"}) {
            for (int width : {320, 484, 720}) {
                const QByteArray at = QByteArray(skin) + ' ' + QByteArray::number(width);
                QTest::newRow(at + " short") << skin << width << 1325 << 7200
                                             << QString::fromUtf8("22分钟05秒")
                                             << QString::fromUtf8("2小时");
                QTest::newRow(at + " long") << skin << width << longToday << 9999 * 3600
                                            << QString::fromUtf8("123小时59分钟59秒")
                                            << QString::fromUtf8("9999小时");
                QTest::newRow(at + " none") << skin << width << 0 << 1800
                                            << QString::fromUtf8("无")
                                            << QString::fromUtf8("不到一小时");
            }
        }
    }
    // The order of setup matters: the language and the skin are in place before the panel is
    // built, and the page is shown before anything is measured, because label sizes depend on all
    // three.
    void studyTimeRowShowsWholeTexts()
    {
        QFETCH(QString, skin);
        QFETCH(int, width);
        QFETCH(int, today);
        QFETCH(int, total);
        QFETCH(QString, todayText);
        QFETCH(QString, totalText);

        QTranslator zh;
        QVERIFY(zh.load(QStringLiteral(VELMORA_OUTPUT_DIR "/lang/velmora_zh.qm")));
        QCoreApplication::installTranslator(&zh);
        QVERIFY(veUseBuiltSkin(skin));
        // A failing check returns from the function at once, so the cleanup sits in a guard. It is
        // declared after the translator and before the widgets, so it runs once the widgets are
        // gone and while the translator still exists.
        const auto restore = qScopeGuard([&] {
            QCoreApplication::removeTranslator(&zh);
            qApp->setStyleSheet(QString());
        });

        // Under the name the home page gives it, at the page's width.
        QWidget page;
        page.resize(width, 600);
        // The panel is a child of the page but lives on the stack. Being declared second, it is
        // destroyed first and detaches itself, so the page does not try to delete it.
        VeUserinfoStat panel(&page);
        panel.setObjectName(QStringLiteral("userInfoFrame"));
        panel.onLearnInfoChanged(today, total, 12345, 6789);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        placeAtWidth(&panel, width);
        // The bars appear from a width of 480: hidden at 320, visible at 484 and 720.
        QCOMPARE(panel.findChild<QWidget *>("memStat")->isVisible(), width >= 480);

        auto *row = panel.findChild<QFrame *>("studytimefm");
        QCOMPARE(panel.findChild<QLabel *>("lbtimevalue")->text(), todayText);
        QCOMPARE(panel.findChild<QLabel *>("lbtotaltimevalue")->text(), totalText);
        // The row's rectangle is moved into the panel's coordinates first, as its own position is
        // relative to its direct parent.
        QVERIFY(panel.rect().contains(QRect(row->mapTo(&panel, QPoint()), row->size())));
        for (const char *name :
             {"lbtodaystudytime", "lbtimevalue", "lbtotalstudytime", "lbtotaltimevalue"}) {
            // The helper returns a description of what is cut off, and an empty string means that
            // the label is whole. The text becomes the failure message.
            const QString clipped = clippedLabel(row->findChild<QLabel *>(name), row);
            QVERIFY2(clipped.isEmpty(), qPrintable(clipped));
        }
        // A number of hours never breaks apart. Today's time wraps only when
        // the row cannot hold all four texts on one line.
        auto *totalLabel = row->findChild<QLabel *>("lbtotaltimevalue");
        if (!totalText.contains(QLatin1Char(' ')))
            QVERIFY(totalLabel->width() >= totalLabel->sizeHint().width());
        // Four labels side by side have three gaps between them. Adding their preferred widths
        // gives the room that one unwrapped line needs.
        int oneLine = 3 * row->layout()->spacing();
        for (QLabel *label : row->findChildren<QLabel *>())
            oneLine += label->sizeHint().width();
        auto *todayLabel = row->findChild<QLabel *>("lbtimevalue");
        if (row->width() >= oneLine)
            QVERIFY2(todayLabel->width() >= todayLabel->sizeHint().width(),
                     qPrintable(QStringLiteral("%1 of %2 in a row of %3")
                                    .arg(todayLabel->width())
                                    .arg(todayLabel->sizeHint().width())
                                    .arg(row->width())));
    }

    // Rows are expected in the order 5, 4, 3, 2, 1, 0, -2, with ranks missing from the map left
    // out. Ranks -1 and 7 are never drawn, though 7 still counts towards the totals. A count of
    // zero keeps its row.
    void statLayout_data()
    {
        QTest::addColumn<bool>("book");
        QTest::addColumn<Entries>("counts");
        QTest::addColumn<QList<int>>("rows");
        Entries kbase = {{5, 10}, {4, 20}, {3, 30}, {1, 40}, {-1, 99}, {-2, 5}};
        QTest::newRow("kbase") << false << kbase << QList<int>{5, 4, 3, 1, -2};
        Entries book = {{5, 10}, {4, 20}, {3, 30}, {1, 40}, {0, 100}, {-1, 9}, {-2, 5}};
        QTest::newRow("book") << true << book << QList<int>{5, 4, 3, 1, 0, -2};
        Entries second = {{5, 1}, {3, 1}, {2, 2}, {1, 4}, {7, 8}, {-2, 1}};
        QTest::newRow("kbase with a rank 2") << false << second << QList<int>{5, 3, 2, 1, -2};
        Entries zero = {{5, 0}, {4, 0}, {1, 0}, {0, 0}};
        QTest::newRow("total 0") << true << zero << QList<int>{5, 4, 1, 0};
    }
    // Works out the expected geometry from the font and the map, then compares it with what
    // layoutRows() returns, so the test does not depend on the font of the machine.
    void statLayout()
    {
        QFETCH(bool, book);
        QFETCH(Entries, counts);
        QFETCH(QList<int>, rows);
        VeStatWidget w;
        w.resize(400, 300);
        if (book)
            w.onBookStatChanged(kBook);
        else
            w.onKbaseStatChanged(kKbase);
        // The widget must be visible before the counts arrive, because a hidden one drops them.
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const RANK_COUNT_MAP map = rankMap(counts);
        // The spy is made after the wait for the window, and no events are processed before its
        // size is checked, so it sees just the signal caused by the map passed in here.
        QSignalSpy learned(&w, &VeStatWidget::learnedCountChanged);
        if (book)
            w.onBookRankCounts(kBook, QVariant::fromValue(map));
        else
            w.onKbaseRankCounts(kKbase, QVariant::fromValue(map));
        QCOMPARE(learned.size(), 1);

        const QFontMetrics fm(w.font());
        const int line = qMax(fm.height(), 11);
        int labelWidth = 0;
        qint64 total = 0;
        int learnedSum = 0;
        // Three different sets of ranks are used. Names are measured for all but -1, the total
        // leaves out -1 and -2, and the learned sum takes ranks above 0. For the "book" row the
        // total is 10 + 20 + 30 + 40 + 100 = 200 and the learned sum is 100.
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (it.key() != -1)
                labelWidth = qMax(labelWidth, fm.horizontalAdvance(it.value().name));
            if (it.key() != -1 && it.key() != -2)
                total += it.value().count;
            if (it.key() > 0)
                learnedSum += it.value().count;
        }
        QCOMPARE(learned.first().first().toInt(), learnedSum);
        // The number column is as wide as the total's digits, and that one width applies to every
        // row, so all bars end at the same place.
        const int numberWidth = fm.horizontalAdvance(QString::number(total));
        int height = 0;
        const QList<VeStatWidget::Row> drawn = w.layoutRows(400, &height);
        QList<int> ranks;
        int top = 6;
        // The fillable width is the bar without one pixel at each side. With a label width of 60
        // and a number width of 21, the bar runs from 80 to 358 and the inside is 277.
        const int inner = (400 - 21 - numberWidth) - (labelWidth + 20) - 1;
        for (const VeStatWidget::Row &row : drawn) {
            ranks << row.rank;
            QCOMPARE(row.name, map.value(row.rank).name);
            QCOMPARE(row.count, map.value(row.rank).count);
            QCOMPARE(row.nameRect, QRect(14, top, labelWidth, line));
            QCOMPARE(row.barRect.left(), labelWidth + 20);
            QCOMPARE(row.barRect.right(), 400 - 21 - numberWidth);
            // The division rounds down: 10 of 100 in an inside of 277 fills 27 pixels. Rank -2 is
            // measured against a total that does not include it. A total of 0 gives no fill
            // instead of a division by zero.
            QCOMPARE(row.fillWidth, total ? int(inner * row.count / total) : 0);
            top += line + 8;
        }
        QCOMPARE(ranks, rows);
        // The height is 6 plus line + 8 for each row, and the size hint must agree with it. Five
        // rows with a line of 15 need 6 + 5 * 23 = 121.
        QCOMPARE(height, top);
        QCOMPARE(w.sizeHint().height(), top);
    }

    // A million krecords in a wide bar: the fill is computed without overflow.
    void statFillIsSixtyFourBit()
    {
        VeStatWidget w;
        w.resize(3000, 300);
        w.onBookStatChanged(kBook);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The total is 2000000, so each bar is half full. A 32-bit product of inside width and
        // count would overflow once the inside is wider than 2147 pixels, which a widget 3000 wide
        // exceeds.
        w.onBookRankCounts(kBook, QVariant::fromValue(rankMap({{5, 1000000}, {0, 1000000}})));
        const QList<VeStatWidget::Row> rows = w.layoutRows(3000, nullptr);
        QCOMPARE(rows.size(), 2);
        const int inner = rows[0].barRect.right() - rows[0].barRect.left() - 1;
        QCOMPARE(rows[0].fillWidth, inner / 2);
    }

    // Counts are taken only when the widget is visible and they belong to the kbase or book it
    // currently shows; whatever fails either test must not emit the signal.
    void statFilters()
    {
        VeStatWidget w;
        w.resize(300, 200);
        w.onKbaseStatChanged(kKbase);
        QSignalSpy learned(&w, &VeStatWidget::learnedCountChanged);
        const QVariant counts = QVariant::fromValue(rankMap({{5, 3}}));
        // Hidden: dropped.
        w.onKbaseRankCounts(kKbase, counts);
        QCOMPARE(learned.size(), 0);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Both calls carry valid counts for the wrong subject: another kbase, then a book while a
        // kbase is shown.
        w.onKbaseRankCounts(kOtherKbase, counts);
        w.onBookRankCounts(kBook, counts);
        QCOMPARE(learned.size(), 0);
        w.onKbaseRankCounts(kKbase, counts);
        QCOMPARE(learned.size(), 1);
        QCOMPARE(w.learnedCount(), 3);

        // A book that names nothing: no request, default names, zero bars.
        settleReminders();
        // Empties the record, so that the next take() lists only passes caused by the new widget.
        passes.take();
        VeStatWidget b;
        b.onBookStatChanged(QStringLiteral("bk0000000000000000000fff"));
        settleReminders();
        QCOMPARE(passes.take(), QList<int>());
        QVERIFY(b.rankCounts().contains(5));
        QCOMPARE(b.learnedCount(), 0);
    }

    // Counts dropped while hidden are asked for again when shown.
    void statAsksAgainOnShow()
    {
        // The current kbase is set before the widget is told about it, and the counts that come
        // back must be those of the filled book, 6 learned.
        AppPref::instance()->setCurrentKbaseId(kKbase);
        VeStatWidget w;
        w.resize(300, 200);
        w.onKbaseStatChanged(kKbase);
        settleReminders();
        QCOMPARE(w.learnedCount(), 0);
        // Drops the passes from the hidden phase, so the single pass expected below must come from
        // showing the widget.
        passes.take();
        QSignalSpy learned(&w, &VeStatWidget::learnedCountChanged);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The answer arrives through the controller while events are processed, so the check is
        // repeated until it holds or times out.
        QTRY_COMPARE(learned.size(), 1);
        QCOMPARE(passes.take(), QList<int>({4}));
        QCOMPARE(w.learnedCount(), 6);
    }

    // The ranks column lists, in ascending order, the ranks that have a colour of their own
    // afterwards. Rank 2 is in none of the lists and always gets the fallback colour.
    void statProperties_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QList<int>>("ranks");
        QTest::addColumn<QString>("known");
        QTest::newRow("invalid JSON restores the defaults")
            << "{5: nope" << QList<int>{-2, 0, 1, 3, 4, 5} << "0,192,0,255";
        QTest::newRow("partial list")
            << R"({"5":"1,2,3,4","1":"9,9,9"})" << QList<int>{5} << "1,2,3,4";
        QTest::newRow("all six")
            << R"({"5":"1,1,1,255","4":"2,2,2,255","3":"3,3,3,255","1":"4,4,4,255",)"
               R"("0":"5,5,5,255","-2":"6,6,6,255"})"
            << QList<int>{-2, 0, 1, 3, 4, 5} << "1,1,1,255";
    }
    void statProperties()
    {
        QFETCH(QString, json);
        QFETCH(QList<int>, ranks);
        QFETCH(QString, known);
        VeStatWidget w;
        // Sets a colour for rank 3 first, to prove that the next list replaces the old one and is
        // not merged into it: after the partial list only rank 5 is coloured, and after invalid
        // JSON the defaults are back.
        w.setRankColor(R"({"3":"7,7,7,7"})");
        w.setRankColor(json);
        QCOMPARE(LearnProgressBar::colorText(w.scoreLevelColor(5)), known);
        QList<int> coloured;
        // A rank counts as coloured when it differs from the fallback. The loop runs upwards so
        // that the result can be compared directly with the sorted keys below.
        for (int r : {-2, 0, 1, 2, 3, 4, 5})
            if (w.scoreLevelColor(r) != QColor(192, 192, 0, 204))
                coloured << r;
        QCOMPARE(coloured, ranks);
        // The property can be set but reads back as an empty string, whatever was set.
        QCOMPARE(w.rankColor(), QString());
        // The study cloud's numbers take the same colours.
        QCOMPARE(VeCloudWidget::rankColors().keys(), ranks);
        QCOMPARE(LearnProgressBar::colorText(VeCloudWidget::rankColors().value(5)), known);
    }

    // A colour needs all four parts; with three parts or none the default is used.
    void frameColors_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("read");
        QTest::newRow("three parts") << "10,20,30" << "199,210,217,255";
        QTest::newRow("four parts") << "10,20,30,40" << "10,20,30,40";
        QTest::newRow("empty") << "" << "199,210,217,255";
    }
    void frameColors()
    {
        QFETCH(QString, text);
        QFETCH(QString, read);
        VeStatWidget w;
        w.setFrameColor(text);
        QCOMPARE(w.frameColor(), read);
        LearnProgressBar bar;
        bar.setProgressFrameColor(text);
        // The bar has a different default from the statistics widget, so the widget's default in
        // the read column stands for "rejected" here.
        QCOMPARE(bar.progressFrameColor(), read == "199,210,217,255" ? "123,136,95,255" : read);
    }

    // The fill area is 100 pixels wide, so one pixel is one percent. For 60 and 25, 24 dark
    // pixels, 1 white gap and 35 light ones make 60. A full bar has no gap. With 30 and 50 the
    // finished part is cut to 30, of which the gap takes one.
    void progressPixels_data()
    {
        QTest::addColumn<int>("learned");
        QTest::addColumn<int>("finished");
        // Expected colour runs along y 5 from x 2: (dark, gap, light) widths.
        QTest::addColumn<int>("dark");
        QTest::addColumn<int>("light");
        QTest::newRow("60, 25") << 60 << 25 << 24 << 35;
        QTest::newRow("100, 100") << 100 << 100 << 100 << 0;
        QTest::newRow("0, 0") << 0 << 0 << 0 << 0;
        QTest::newRow("out of range, clamped") << 140 << 120 << 100 << 0;
        QTest::newRow("finished above learned") << 30 << 50 << 29 << 0;
    }
    void progressPixels()
    {
        QFETCH(int, learned);
        QFETCH(int, finished);
        QFETCH(int, dark);
        QFETCH(int, light);
        LearnProgressBar bar;
        bar.resize(111, 10);
        bar.setValue(learned, finished);
        // The getter returns the value as it was set, even 140; clamping affects only what is
        // painted.
        QCOMPARE(bar.learned(), learned);
        const QImage img = bar.grab().toImage();
        const QColor darkGreen(114, 153, 28), lightGreen(154, 208, 37);
        int x = 2;
        int darkRun = 0, lightRun = 0;
        while (x < 102 && img.pixelColor(x, 5) == darkGreen) {
            ++darkRun;
            ++x;
        }
        // The gap is checked only where a light run follows it. Otherwise the white pixel is
        // covered by the final loop, which expects white up to the end of the area.
        if (darkRun && darkRun < 100 && light) {
            QCOMPARE(img.pixelColor(x, 5), QColor(Qt::white));
            ++x;
        }
        while (x < 102 && img.pixelColor(x, 5) == lightGreen) {
            ++lightRun;
            ++x;
        }
        QCOMPARE(darkRun, dark);
        QCOMPARE(lightRun, light);
        for (; x < 102; ++x)
            QCOMPARE(img.pixelColor(x, 5), QColor(Qt::white));
        // The frame stands at x 0 and x 102, just outside the area scanned above, in the bar's
        // default frame colour.
        QCOMPARE(img.pixelColor(0, 5), QColor(123, 136, 95));
        QCOMPARE(img.pixelColor(102, 5), QColor(123, 136, 95));
    }

    // Each dialog is checked twice: right after the change, while no counts can have come, and
    // again once they have. A book starts at (0), a kbase at (...).
    void statBarDialog()
    {
        AppPref::instance()->setCurrentKbaseId(kKbase);
        VeStatBarDialog book;
        // The counts wait until the caption was read.
        passes.hold();
        // Starts a pass that then stays held. Waiting up to five seconds for it to be entered
        // makes sure the controller is occupied before the dialog asks for its counts.
        VeReminderController::instance()->wakeOne(1);
        QVERIFY(passes.entered.tryAcquire(1, 5000));
        book.changeBook(kBook);
        QCOMPARE(book.caption()->text(), QString("learned count: (0)"));
        // Lets the held pass go on, after which the dialog's own request can be answered.
        passes.released.release();
        QCOMPARE(book.windowTitle(), QString("book:Book 1 graph"));
        QTRY_COMPARE(book.caption()->text(), QString("learned count: (6)"));

        VeStatBarDialog kbase;
        passes.hold();
        VeReminderController::instance()->wakeOne(1);
        QVERIFY(passes.entered.tryAcquire(1, 5000));
        kbase.changeKbase(kKbase);
        QCOMPARE(kbase.caption()->text(), QString("learned count: (...)"));
        passes.released.release();
        QCOMPARE(kbase.windowTitle(), QString("Wordsgraph"));
        QTRY_COMPARE(kbase.caption()->text(), QString("learned count: (6)"));
        kbase.close();
        book.close();
    }

    // OK and a double click send the selected kbase, Cancel sends an empty string, and Escape
    // sends no signal at all.
    void changeKbaseDialog_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("OK") << "ok" << QStringList{kOtherKbase};
        QTest::newRow("Cancel") << "cancel" << QStringList{QString()};
        QTest::newRow("double click") << "double" << QStringList{kOtherKbase};
        QTest::newRow("Escape") << "escape" << QStringList{};
    }
    void changeKbaseDialog()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, sent);
        // The second kbase needs a memory and both need a learn() call for the dialog to have two
        // entries to offer.
        addMem("other-row", 3, kOtherKbase);
        QVERIFY(VeMemStat::instance()->learn(kUser, kKbase) == 0);
        QVERIFY(VeMemStat::instance()->learn(kUser, kOtherKbase) == 0);
        VeChangeKbaseDialog dialog;
        QSignalSpy spy(&dialog, &VeChangeKbaseDialog::kbaseChanged);
        dialog.change(kKbase);
        QListWidget *list = dialog.findChild<QListWidget *>("listWidget");
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->item(0)->data(Qt::UserRole).toString(), kKbase);
        QCOMPARE(list->item(1)->data(Qt::UserRole).toString(), kOtherKbase);
        QCOMPARE(list->currentRow(), 0);
        // Moves away from the kbase that was preselected, so that the id sent by OK shows the new
        // selection and not the starting one.
        list->setCurrentRow(1);
        if (action == "ok")
            dialog.findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok)->click();
        else if (action == "cancel")
            dialog.findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Cancel)->click();
        else if (action == "double")
            emit list->doubleClicked(list->model()->index(1, 0));
        else
            QTest::keyClick(&dialog, Qt::Key_Escape);
        QStringList got;
        for (const QList<QVariant> &args : spy)
            got << args.first().toString();
        QCOMPARE(got, sent);
        // Removes the extra memory and restores the book, so the next row and the tests after it
        // start from the same data.
        clearMemories();
        fillBook();
    }

    // Nothing studied: the given kbase alone.
    void changeKbaseDialogOffersTheGivenKbase()
    {
        // With no memories left, the list must still offer the kbase passed in, shown by its name
        // and preselected.
        clearMemories();
        VeChangeKbaseDialog dialog;
        dialog.change(kOtherKbase);
        QCOMPARE(dialog.findChild<QListWidget *>("listWidget")->count(), 1);
        QCOMPARE(dialog.findChild<QListWidget *>("listWidget")->item(0)->text(), QString("Phrases"));
        QCOMPARE(dialog.findChild<QListWidget *>("listWidget")->currentRow(), 0);
        dialog.close();
        fillBook();
    }
};

VE_TEST_MAIN(TestHomeWidgets)
#include "tst_homewidgets.moc"

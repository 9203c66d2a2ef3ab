// The book-app catalogue model: its tree over the catalogue tables, the
// pictures and roles of its items, the book an app studies next, and its
// rebuilds on a user change, a catalogue sync and a book-list sync.

#include "bookappitem.h"
#include "bookappmodel.h"
#include "catalogfixture.h"
#include "vedatasynccontroller.h"
#include "vetestmain.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QThread>

#include <thread>

using namespace CatalogFixture;

// Exercises the one shared BookAppModel against a catalogue database made for this run. The setup
// builds the database and attaches a model tester that keeps watching through the later changes.
// Before each case init() writes the standard catalogue back and rebuilds the model, so a case may
// store other records without undoing them. Cases look rows up by name after that rebuild, because
// a reset makes older indexes invalid. The user, book rows and picture files are not put back by
// init(), so the cases that change those clean up themselves.
class TestBookAppModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void treeShape();
    void roles_data();
    void roles();
    void backgroundsByKind();
    void setDataKeepsRectangles();
    void bookForStudy_data();
    void bookForStudy();
    void appPictures();
    void userChangeRebuildsOnce();
    void catalogueSyncRebuildsOnGuiThread();
    void bookSyncShowsNewRelatedBooks();

private:
    BookAppModel *model() const { return BookAppModel::instance(); }
    QModelIndex top(const QString &name) const;
    // Database file returned by build(); userChangeRebuildsOnce needs it to sign the first user in
    // again.
    QString m_file;
};

void TestBookAppModel::initTestCase()
{
    m_file = build(QStringLiteral("bookappmodel"));
    QVERIFY(!m_file.isEmpty());
    useProgramSkin();
    // Every change below must keep the model's contract with its views.
    new QAbstractItemModelTester(model(), QAbstractItemModelTester::FailureReportingMode::QtTest,
                                 this);
}

void TestBookAppModel::init()
{
    // Stored before the rebuild; the other way round the model would still show the records of the
    // previous case.
    storeCatalogue(catalogue());
    model()->appsChanged();
}

// Searches the top level and not inside folders, as the match flags ask for no recursion. Without
// a hit value(0) gives an invalid index, whose data() is an empty variant, so a misspelt name
// shows up as a failed comparison.
QModelIndex TestBookAppModel::top(const QString &name) const
{
    const QModelIndexList found =
        model()->match(model()->index(0, 0), Qt::DisplayRole, name, 1, Qt::MatchExactly);
    return found.value(0);
}

void TestBookAppModel::treeShape()
{
    QCOMPARE(model()->rowCount(), 7);
    QCOMPARE(model()->columnCount(), 1);
    // The three bounds: one column too many, one row past the last of seven, and a negative row.
    // Each must give an invalid index.
    QVERIFY(!model()->index(0, 1).isValid());
    QVERIFY(!model()->index(7, 0).isValid());
    QVERIFY(!model()->index(-1, 0).isValid());

    const QModelIndex folderA = model()->index(0, 0);
    QCOMPARE(folderA.data().toString(), QStringLiteral("Folder A"));
    QVERIFY(!model()->parent(folderA).isValid());
    QCOMPARE(model()->columnCount(folderA), 1);
    // A folder is read when a view enters it.
    QCOMPARE(model()->rowCount(folderA), 0);
    QSignalSpy inserted(model(), &QAbstractItemModel::rowsInserted);
    model()->loadChildren(folderA);
    // Both children arrive in one insertion, so one signal stands for two rows.
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(model()->rowCount(folderA), 2);
    // Loading a folder a second time must not add its children again.
    model()->loadChildren(folderA);
    QCOMPARE(model()->rowCount(folderA), 2);

    const QModelIndex folderB = model()->index(0, 0, folderA);
    QCOMPARE(folderB.data().toString(), QStringLiteral("Folder B"));
    QVERIFY(folderB.data(35).toBool()); // a stored type 2 is a folder too
    // parent() has to be the inverse of index(), on this level and on the one below; views depend
    // on it to walk the tree.
    QCOMPARE(model()->parent(folderB), folderA);
    QCOMPARE(model()->rowCount(folderB), 0);
    model()->loadChildren(folderB);
    const QModelIndex insideB = model()->index(0, 0, folderB);
    QCOMPARE(insideB.data().toString(), QStringLiteral("Inside B"));
    QCOMPARE(model()->parent(insideB), folderB);
    // The row is the folder's position within its own parent, here the first place in Folder A.
    QCOMPARE(model()->parent(insideB).row(), 0);
    QVERIFY(!model()->index(0, 1, folderB).isValid());
    model()->loadChildren(QModelIndex()); // ignored
    QCOMPARE(model()->rowCount(), 7);
}

void TestBookAppModel::roles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("role");
    // A QVariant column lets one table hold strings, booleans, integers and doubles, as well as
    // the empty answer for an unknown role.
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("tool tip") << "Learn" << int(Qt::ToolTipRole) << QVariant("Learn");
    QTest::newRow("folder") << "Folder A" << 35 << QVariant(true);
    QTest::newRow("app") << "Learn" << 35 << QVariant(false);
    QTest::newRow("flag") << "Learn" << 36 << QVariant(true);
    QTest::newRow("session") << "Learn" << 40 << QVariant(20);
    QTest::newRow("folder session") << "Folder A" << 40 << QVariant(10);
    QTest::newRow("shortcut") << "Short" << 41 << QVariant(true);
    QTest::newRow("no shortcut") << "Learn" << 41 << QVariant(false);
    QTest::newRow("learned") << "Learn" << 42 << QVariant(0.0);
    QTest::newRow("finished") << "Folder A" << 44 << QVariant(0.0);
    // One above 45, the highest role number read in these cases. It must give an invalid variant,
    // not some default value.
    QTest::newRow("unknown role") << "Learn" << 46 << QVariant();
}

void TestBookAppModel::roles()
{
    QFETCH(QString, name);
    QFETCH(int, role);
    QFETCH(QVariant, expected);
    QCOMPARE(top(name).data(role), expected);
    QVERIFY(!model()->data(QModelIndex(), Qt::DisplayRole).isValid());
}

void TestBookAppModel::backgroundsByKind()
{
    const QModelIndex folder = top(QStringLiteral("Folder A"));
    const QModelIndex app = top(QStringLiteral("Learn"));
    QCOMPARE(folder.data(33).value<QImage>(), skinImage(QStringLiteral("app_floder.png")));
    QCOMPARE(folder.data(34).value<QImage>(), skinImage(QStringLiteral("app_floder_h.png")));
    QCOMPARE(app.data(33).value<QImage>(), skinImage(QStringLiteral("app_bg.png")));
    QCOMPARE(app.data(34).value<QImage>(), skinImage(QStringLiteral("app_bg_h.png")));
    // Guards the comparisons above: if the skin files failed to load, two null images would
    // compare equal and those checks would pass without showing anything.
    QVERIFY(app.data(33).value<QImage>() != app.data(34).value<QImage>());
    QCOMPARE(app.data(43).value<QImage>(), skinImage(QStringLiteral("book_learned.png")));
    QCOMPARE(app.data(45).value<QImage>(), skinImage(QStringLiteral("book_finished.png")));
    // The order counts: book 4 stands before book 2, and bookForStudy meets them with different
    // outcomes.
    QCOMPARE(app.data(39).value<QVector<QString>>(), (QVector<QString>{book(4), book(2)}));
    // The type must also be found by its spelled name, which queued signals need in order to copy
    // such an argument.
    QCOMPARE(QMetaType::type("QVector<QString>"), qMetaTypeId<QVector<QString>>());
}

// Roles 37 and 38 store a rectangle, yet setData() returns false even then, so callers cannot use
// the result to tell whether the value was kept. The edit role changes nothing.
void TestBookAppModel::setDataKeepsRectangles()
{
    const QModelIndex app = top(QStringLiteral("Done"));
    // Null until somebody stores one; the view tests read this role after painting.
    QVERIFY(app.data(37).toRect().isNull());
    QVERIFY(!model()->setData(app, QRect(5, 6, 70, 80), 37));
    QCOMPARE(app.data(37).toRect(), QRect(5, 6, 70, 80));
    QVERIFY(!model()->setData(app, QRect(1, 2, 3, 4), 38));
    QCOMPARE(app.data(38).toRect(), QRect(1, 2, 3, 4));
    QVERIFY(!model()->setData(app, QStringLiteral("other"), Qt::EditRole));
    QCOMPARE(app.data().toString(), QStringLiteral("Done"));
}

void TestBookAppModel::bookForStudy_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("missing");
    QTest::newRow("all learned") << "Done" << QString() << QString();
    // The app holds books 4 and 2. Book 4 is reported as missing, and the search still goes on to
    // return book 2 as the one to study.
    QTest::newRow("on the server before a book to learn") << "Learn" << book(2) << book(4);
    // With no book left to study, the result is empty and the missing id tells the caller what to
    // fetch.
    QTest::newRow("only on the server") << "Missing" << QString() << book(4);
    QTest::newRow("no books") << "Short empty" << QString() << QString();
}

void TestBookAppModel::bookForStudy()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QFETCH(QString, missing);
    // Filled beforehand so that the rows expecting an empty id prove that the call clears the
    // argument.
    QString found = QStringLiteral("left over");
    QCOMPARE(model()->itemFromIndex(top(name))->bookForStudy(found), expected);
    QCOMPARE(found, missing);
}

void TestBookAppModel::appPictures()
{
    const QImage fallback = skinImage(QStringLiteral("app_default_icon.png"));
    // A null fallback would make the comparisons below meaningless.
    QVERIFY(!fallback.isNull());
    // A file named after an id of another form is never read.
    writeAppPicture(kOddApp, Qt::red);
    QCOMPARE(top(QStringLiteral("Odd")).data(Qt::DecorationRole).value<QImage>(), fallback);

    QCOMPARE(top(QStringLiteral("Learn")).data(Qt::DecorationRole).value<QImage>(), fallback);
    writeAppPicture(app(10), Qt::blue);
    model()->appsChanged();
    QImage shown = top(QStringLiteral("Learn")).data(Qt::DecorationRole).value<QImage>();
    QCOMPARE(shown.pixelColor(3, 3), QColor(Qt::blue));
    // A picture the sync replaced is read again at the next rebuild.
    writeAppPicture(app(10), Qt::green);
    // The file keeps its name and changes its content, so a picture remembered by path alone would
    // still be blue here.
    model()->appsChanged();
    shown = top(QStringLiteral("Learn")).data(Qt::DecorationRole).value<QImage>();
    QCOMPARE(shown.pixelColor(3, 3), QColor(Qt::green));
    // writeAppPicture() returns the path it wrote, so it is called again just to learn which file
    // to delete. A file left behind would replace the fallback picture in later cases.
    QFile::remove(writeAppPicture(app(10), Qt::green));
    QFile::remove(writeAppPicture(kOddApp, Qt::red));
}

void TestBookAppModel::userChangeRebuildsOnce()
{
    // The other user's database holds a catalogue of two apps.
    QList<QVariant> apps = catalogue();
    // Entry 0 is the root record. Giving it two children leaves a top level of two rows, easy to
    // tell from the usual seven.
    apps[0] = appRecord(root(), QString(), 1, {app(11), app(10)});
    storeCatalogue(apps);
    const QString other = VeDatabase::instance()->userDatabaseName(user(2));
    // SQLite refuses to vacuum into a file that already has content, so one left by an earlier run
    // has to go first.
    QFile::remove(other);
    exec(QStringLiteral("vacuum into ?"), {other});
    // The copy is made, so the first user's database gets its seven top-level rows back. From here
    // the two users differ.
    storeCatalogue(catalogue());

    QSignalSpy aboutToReset(model(), &QAbstractItemModel::modelAboutToBeReset);
    QSignalSpy reset(model(), &QAbstractItemModel::modelReset);
    AppPref::instance()->setUserId(user(2));
    QCOMPARE(VeDatabase::instance()->fileName(), other);
    // Exactly one pair of signals: a second reset would make views drop their state twice for one
    // change of user.
    QCOMPARE(aboutToReset.size(), 1);
    QCOMPARE(reset.size(), 1);
    QCOMPARE(model()->rowCount(), 2);
    QCOMPARE(model()->index(0, 0).data().toString(), QStringLiteral("Done"));
    // Goes back to the first user's file; otherwise the later cases would work on the other
    // database.
    signIn(user(1), m_file);
}

void TestBookAppModel::catalogueSyncRebuildsOnGuiThread()
{
    QList<QVariant> apps = catalogue();
    apps[0] = appRecord(root(), QString(), 1, {app(13)});
    QThread *resetOn = nullptr;
    // A direct connection runs the lambda in the thread that emits the signal, which is what is
    // being recorded. A queued one would run in the receiver's thread and hide a reset made on the
    // worker.
    QMetaObject::Connection probe = connect(model(), &QAbstractItemModel::modelReset, this,
                                            [&] { resetOn = QThread::currentThread(); },
                                            Qt::DirectConnection);
    std::thread worker([&] {
        VeBookapps::instance()->update(apps);
        VeBookapps::instance()->updateApp();
    });
    // The worker has finished after this, but a rebuild posted to the GUI thread still waits for
    // its event loop. That is why the next check can rely on seven rows.
    worker.join();
    QCOMPARE(model()->rowCount(), 7); // not rebuilt on the sync thread
    // Runs the event loop while it polls, which lets the waiting rebuild happen.
    QTRY_COMPARE(model()->rowCount(), 1);
    disconnect(probe);
    QCOMPARE(resetOn, QThread::currentThread());
    QCOMPARE(model()->index(0, 0).data().toString(), QStringLiteral("Short"));
}

void TestBookAppModel::bookSyncShowsNewRelatedBooks()
{
    const QModelIndex odd = top(QStringLiteral("Odd"));
    // The app is already linked to book 5, but the list leaves the book out while it is not in the
    // books table.
    QVERIFY(odd.data(39).value<QVector<QString>>().isEmpty());
    addBook(book(5), kbase(1), 4);
    VeBooks::instance()->reset();
    emit VeDataSyncController::instance()->syncBookFinished();
    // Reads through the index taken before the sync, so the new list has to appear without a model
    // reset.
    QCOMPARE(odd.data(39).value<QVector<QString>>(), QVector<QString>{book(5)});
    // init() restores the catalogue but not the books, so the added one is removed here and the
    // related lists are read once more.
    exec(QStringLiteral("delete from books where _id = ?"), {book(5)});
    VeBooks::instance()->reset();
    VeBookapps::instance()->reloadAllRelatedBooks();
}

VE_TEST_MAIN(TestBookAppModel)
#include "tst_bookappmodel.moc"

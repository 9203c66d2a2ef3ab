// Hand-run demo of the study road (not a test): builds the fixture world in a
// private folder, opens the main window with one skin and saves a picture of
// the home page's current book, the study options, the study screen (answer
// hidden and shown, the notes, the cloud, a recite and a picture item) and the
// learn-finished dialog.
//
//   QT_QPA_PLATFORM=offscreen learnsheetdemo [--skin FOLDER] --out DIR

#include "learnfixture.h"
#include "picturefixture.h"

#include "learnsheet.h"
#include "mainwindow.h"
#include "studyoptionsheet.h"
#include "veapplication.h"
#include "vedemohelpers.h"
#include "velearnfinishdialog.h"
#include "vetestworld.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QDir>
#include <QTabWidget>

using namespace LearnFixture;

int main(int argc, char **argv)
{
    VeTestWorld world;
    VeApplication app(argc, argv);
    app.setPref(AppPref::instance());
    AppPref::instance()->setValue(QStringLiteral("disable_css_cache"), true);
    AppPref::instance()->setValue(QStringLiteral("autoread"), false);
    const QStringList args = app.arguments();
    auto argument = [&args](const char *name) {
        const int at = args.indexOf(QLatin1String(name));
        return at > 0 && at + 1 < args.size() ? args.at(at + 1) : QString();
    };
    QString folder = argument("--skin");
    if (folder.isEmpty())
        folder = QStringLiteral("default");
    const QString out = argument("--out");
    if (out.isEmpty()) {
        qWarning("usage: learnsheetdemo [--skin FOLDER] --out DIR");
        return 2;
    }
    QDir().mkpath(out);
    if (!PictureFixture::openWorld())
        return 1;
    for (int n = 1; n <= 2; ++n)
        PictureFixture::writePicture(PictureFixture::kTwoPictures, n);
    AppPref::instance()->setCurrentBookId(book(kCourseBook));

    MainWindow window;
    window.show(true);
    // After the window's start-up, which makes the stored skin current.
    PictureFixture::useBuiltSkin(folder);
    window.widgetFrame()->resize(900, 680);
    const VeDemoShots shots{out, folder, "learnsheetdemo"};
    auto shoot = [&](const QString &name) { shots.shoot(window.widgetFrame(), name); };
    shoot(QStringLiteral("home"));

    QMetaObject::invokeMethod(&window, "onLearn");
    shoot(QStringLiteral("options"));
    window.studyOptionSheet()->startButton()->trigger();
    LearnSheet *sheet = window.learnSheet();
    shoot(QStringLiteral("study_hidden"));
    sheet->buttons()->button(3)->click();
    shoot(QStringLiteral("study_shown"));
    sheet->tabs()->setCurrentIndex(1);
    shoot(QStringLiteral("study_cloud"));
    sheet->tabs()->setCurrentIndex(0);
    QMetaObject::invokeMethod(sheet, "onAllLearned");
    shoot(QStringLiteral("finish_dialog"));
    LearnSheet::finishDialog()->close();
    sheet->setProperty("allLearnedMsgShown", false);

    sheet->start(3, 4, 0, book(kReciteBook), QString());
    shoot(QStringLiteral("study_recite"));
    sheet->start(3, 4, 0, PictureFixture::pictureBook(), QString());
    shoot(QStringLiteral("study_picture"));
    sheet->onOK();
    return 0;
}

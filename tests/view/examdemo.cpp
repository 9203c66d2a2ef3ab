// Hand-run demo of the exam (not a test): builds the exam fixture world in a
// private folder, opens the main window with one skin and saves pictures of
// the exam option sheet, an exam mid-way, the finish box and the review with
// its coloured answer card.
//
//   QT_QPA_PLATFORM=offscreen examdemo [--skin FOLDER] --out DIR
//   scripts/screenshot OUT.png examdemo [--skin FOLDER] --screen options|running|finish|review

#include "examfixture.h"
#include "picturefixture.h"

#include "evaluatefinishbox.h"
#include "examchoicequestion.h"
#include "examoptionsheet.h"
#include "examsheet.h"
#include "mainwindow.h"
#include "pendingmove.h"
#include "veapplication.h"
#include "vedemohelpers.h"
#include "veexamcontroller.h"
#include "verandom.h"
#include "vetestworld.h"

#include <QAction>
#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

using namespace ExamFixture;

namespace {

// Picks an option of the current question through the panel, as a click does.
void answer(ExamSheet *sheet, bool right)
{
    auto *choice = qobject_cast<ExamChoiceQuestion *>(sheet->currentQuestionPanel());
    const int rightPosition = VeExamController::instance()->getCurRightAnswer();
    if (choice)
        choice->slotOptionItemSelected(right ? rightPosition : (rightPosition + 1) % 4);
    sheet->pendingMove()->cancel();
}

} // namespace

int main(int argc, char **argv)
{
    VeTestWorld world;
    VeApplication app(argc, argv);
    veDemoSetPref(app, AppPref::instance());
    AppPref::instance()->setValue(QStringLiteral("autoread"), false);
    AppPref::instance()->setValue(QStringLiteral("exam_splitter_show"), true);
    const VeDemoCommandLine line(app.arguments());
    if (!line.ready("examdemo [--skin FOLDER] (--out DIR | --screen options|running|finish|review)"))
        return 2;
    const QString &folder = line.folder;
    const QString &out = line.out;
    const QString &screen = line.screen;
    if (!open())
        return 1;
    build();
    VeRandom::seed(3);
    AppPref::instance()->setCurrentBookId(book(kWordBook));

    MainWindow window;
    window.show(true);
    PictureFixture::useBuiltSkin(folder);
    window.widgetFrame()->resize(900, 680);
    const VeDemoShots shots{out, folder, "examdemo"};
    auto shoot = [&](const QString &name) { shots.shoot(window.widgetFrame(), name); };

    QMetaObject::invokeMethod(&window, "onExam");
    ExamOptionSheet *options = window.examOptionSheet();
    options->findChild<QRadioButton *>(QStringLiteral("examAllRBtn"))->click();
    options->countButtons().at(0)->click();
    shoot(QStringLiteral("options"));
    if (screen == QLatin1String("options"))
        return app.exec();

    options->startAction()->trigger();
    ExamSheet *sheet = window.examSheet();
    for (int i = 0; i < 6; ++i) {
        answer(sheet, i % 3 != 2);
        sheet->nextAction()->trigger();
    }
    shoot(QStringLiteral("running"));
    if (screen == QLatin1String("running"))
        return app.exec();

    // Every question answered, the last one on screen: no hand-in question.
    const int total = VeExamController::instance()->getTotalCount();
    for (int i = 6; i < total; ++i) {
        answer(sheet, i % 4 != 1);
        if (i + 1 < total)
            sheet->nextAction()->trigger();
    }
    sheet->findChild<QToolButton *>(QStringLiteral("examFinishButton"))->click();
    shoot(QStringLiteral("finishbox"));
    if (screen == QLatin1String("finish"))
        return app.exec();
    if (EvaluateFinishBox *box = sheet->finishBox())
        box->findChild<QPushButton *>(QStringLiteral("efViewScore"))->click();
    for (int i = 0; i < 3; ++i)
        sheet->previousAction()->trigger();
    shoot(QStringLiteral("review"));
    if (screen == QLatin1String("review"))
        return app.exec();
    sheet->onOK();
    return 0;
}

// Hand-run demo of the exam (not a test): builds the exam fixture world in a
// private folder, opens the main window with one skin and saves pictures of
// the exam option sheet, an exam mid-way, the finish box and the review with
// its coloured answer card.
//
//   QT_QPA_PLATFORM=offscreen examdemo [--skin FOLDER] --out DIR

#include "examfixture.h"
#include "picturefixture.h"

#include "evaluatefinishbox.h"
#include "examchoicequestion.h"
#include "examoptionsheet.h"
#include "examsheet.h"
#include "mainwindow.h"
#include "pendingmove.h"
#include "veapplication.h"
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
    app.setPref(AppPref::instance());
    AppPref::instance()->setValue(QStringLiteral("disable_css_cache"), true);
    AppPref::instance()->setValue(QStringLiteral("autoread"), false);
    const QStringList args = app.arguments();
    const int at = args.indexOf(QStringLiteral("--skin"));
    const QString folder = at > 0 && at + 1 < args.size() ? args.at(at + 1) : QStringLiteral("default");
    const int outAt = args.indexOf(QStringLiteral("--out"));
    const QString out = outAt > 0 && outAt + 1 < args.size() ? args.at(outAt + 1) : QString();
    if (out.isEmpty()) {
        qWarning("usage: examdemo [--skin FOLDER] --out DIR");
        return 2;
    }
    QDir().mkpath(out);
    if (!open())
        return 1;
    build();
    VeRandom::seed(3);
    AppPref::instance()->setCurrentBookId(book(kWordBook));

    MainWindow window;
    window.show(true);
    PictureFixture::useBuiltSkin(folder);
    window.widgetFrame()->resize(900, 680);
    auto settle = [] {
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    };
    auto shoot = [&](const QString &name) {
        settle();
        const QString path = QStringLiteral("%1/%2_%3.png").arg(out, folder, name);
        if (!window.widgetFrame()->grab().save(path))
            qWarning("examdemo: cannot write %s", qPrintable(path));
    };

    QMetaObject::invokeMethod(&window, "onExam");
    ExamOptionSheet *options = window.examOptionSheet();
    options->findChild<QRadioButton *>(QStringLiteral("examAllRBtn"))->click();
    options->countButtons().at(0)->click();
    shoot(QStringLiteral("options"));

    options->startAction()->trigger();
    ExamSheet *sheet = window.examSheet();
    for (int i = 0; i < 6; ++i) {
        answer(sheet, i % 3 != 2);
        sheet->nextAction()->trigger();
    }
    shoot(QStringLiteral("running"));

    // Every question answered, the last one on screen: no hand-in question.
    const int total = VeExamController::instance()->getTotalCount();
    for (int i = 6; i < total; ++i) {
        answer(sheet, i % 4 != 1);
        if (i + 1 < total)
            sheet->nextAction()->trigger();
    }
    sheet->findChild<QToolButton *>(QStringLiteral("examFinishButton"))->click();
    shoot(QStringLiteral("finishbox"));
    if (EvaluateFinishBox *box = sheet->finishBox())
        box->findChild<QPushButton *>(QStringLiteral("efViewScore"))->click();
    for (int i = 0; i < 3; ++i)
        sheet->previousAction()->trigger();
    shoot(QStringLiteral("review"));
    sheet->onOK();
    return 0;
}

// Hand-run demo of the vocabulary evaluation (not a test): builds the fixture
// world in a private folder, opens the main window with one skin and shows the
// evaluation option sheet, the evaluation sheet with its tip, and the finish
// box at the end of a short evaluation.
//
//   QT_QPA_PLATFORM=offscreen evaluatedemo [--skin FOLDER] --out DIR
//   scripts/screenshot OUT.png evaluatedemo [--skin FOLDER] --screen options|sheet|finish

#include "evaluatefixture.h"
#include "picturefixture.h"

#include "evaluatefinishbox.h"
#include "evaluateoptionsheet.h"
#include "evaluatesheet.h"
#include "examchoicequestion.h"
#include "mainwindow.h"
#include "veapplication.h"
#include "vedemohelpers.h"
#include "verandom.h"
#include "vetestworld.h"

#include <QAction>
#include <QDir>
#include <QPushButton>

using namespace EvaluateFixture;

int main(int argc, char **argv)
{
    VeTestWorld world;
    VeApplication app(argc, argv);
    veDemoSetPref(app, AppPref::instance());
    AppPref::instance()->setValue(QStringLiteral("autoread"), false);
    AppPref::instance()->setValue(QStringLiteral("evaluate_tip_hide"), false);
    const VeDemoCommandLine line(app.arguments());
    if (!line.ready("evaluatedemo [--skin FOLDER] (--out DIR | --screen options|sheet|finish)"))
        return 2;
    const QString &folder = line.folder;
    const QString &out = line.out;
    const QString &screen = line.screen;
    if (!open())
        return 1;
    panelWorld();
    setEvalBooks({10, 30, 40, 20});
    exec("UPDATE kbases SET name = 'English vocabulary' WHERE id = ?", {kEvalKbase});
    VeKbases::instance()->reset();
    VeRandom::seed(4);

    MainWindow window;
    window.show(true);
    PictureFixture::useBuiltSkin(folder);
    window.widgetFrame()->resize(900, 680);
    auto shoot = [&](const QString &name) {
        veDemoSettle();
        if (out.isEmpty())
            return;
        const QString path = QStringLiteral("%1/%2_%3.png").arg(out, folder, name);
        if (!window.widgetFrame()->grab().save(path))
            qWarning("evaluatedemo: cannot write %s", qPrintable(path));
    };

    QMetaObject::invokeMethod(&window, "onEvaluate");
    shoot(QStringLiteral("evaluate_options"));
    if (screen == QLatin1String("options"))
        return app.exec();

    window.evaluateOptionSheet()->startAction()->trigger();
    EvaluateSheet *sheet = window.evaluateSheet();
    // One right answer, its answer shown.
    if (auto *panel = qobject_cast<ExamChoiceQuestion *>(sheet->questionPanel()))
        panel->slotOptionItemSelected(panel->rightOptionPosition());
    shoot(QStringLiteral("evaluate_sheet"));
    if (screen == QLatin1String("sheet"))
        return app.exec();

    // A short evaluation to its end.
    sheet->start(kbase(kEvalKbase), 10);
    auto *forget = sheet->findChild<QPushButton *>(QStringLiteral("forget"));
    for (int i = 0; i < 10 && !sheet->finishBox(); ++i) {
        forget->click();
        forget->click();
    }
    shoot(QStringLiteral("evaluate_finish"));
    if (screen == QLatin1String("finish"))
        return app.exec();
    if (EvaluateFinishBox *box = sheet->finishBox())
        box->close();
    sheet->onOK();
    return 0;
}

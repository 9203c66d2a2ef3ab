// Hand-run demo of the question panels (not a test): builds the fixture world
// in a private folder, shows each panel in a few states with one skin and
// saves a picture of each.
//
//   QT_QPA_PLATFORM=offscreen questiondemo --skins ROOT [--skin FOLDER] --out DIR
//
// ROOT is the "skin" folder beside the programs; FOLDER the skin ("default"
// when not given). The pictures are DIR/FOLDER_<panel>.png.

#include "learnfixture.h"
#include "picturefixture.h"

#include "examchoicequestion.h"
#include "imageframe.h"
#include "questioncreator.h"
#include "reciteprompter.h"
#include "recitequestion.h"
#include "veapplication.h"
#include "vedemohelpers.h"
#include "vetestworld.h"

#include <QDir>
#include <QVBoxLayout>

using namespace LearnFixture;

namespace {

// Loads the krecords in the order of the ids. The variant holds exactly a QVector<VeKrecord>, so a
// reader has to ask for that same type to get the list back.
QVariant list(const QVector<int> &ids)
{
    QVector<VeKrecord> out;
    for (int id : ids)
        out << loadKrecord(id);
    return QVariant::fromValue(out);
}

} // namespace

int main(int argc, char **argv)
{
    // Declared before the application so that it is set up first and torn down last.
    VeTestWorld world;
    VeApplication app(argc, argv);
    veDemoSetPref(app, AppPref::instance());
    AppPref::instance()->setValue(QStringLiteral("autoread"), true);

    // Taken from the application rather than argv, because Qt has by then removed its own options
    // such as -platform.
    const QStringList args = app.arguments();
    const VeDemoSkin skin(args);
    const QString out = veDemoArgument(args, QStringLiteral("--out"));
    // Both folders are required; the check comes before any output folder is made or the database
    // is opened.
    if (skin.root.isEmpty() || out.isEmpty()) {
        qWarning("usage: questiondemo --skins ROOT [--skin FOLDER] --out DIR");
        return 2;
    }
    // Saving an image does not create missing folders, so the whole path is made here.
    QDir().mkpath(out);
    skin.setRoot();
    skin.use("questiondemo");
    if (!open())
        return 1;
    panelWorld();

    QuestionCreator *creator = QuestionCreator::instance();
    // Three wrong options for the choice panels; with the right answer they fill the four
    // positions 0 to 3.
    const QVariant three = list({kCourseEmpty, kCourseMissing, kSilentWord});

    // Each picture: a sheet-coloured host holding the panel.
    auto shoot = [&](const QString &name, QuestionBase *panel, const QSize &size,
                     const std::function<void(QuestionBase *)> &state) {
        // The host lives for one picture only. It becomes the panel's parent and deletes it on
        // return, so every shot needs a newly created panel and no caller may keep the pointer.
        QFrame host;
        host.setObjectName(QStringLiteral("VeSheet"));
        auto *layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 8, 0, 8);
        panel->setParent(&host);
        layout->addWidget(panel);
        host.resize(size);
        host.show();
        QCoreApplication::processEvents();
        // The state is applied once the host is shown and its first events are handled, so the
        // panel already has its real size when answers are shown or subs switched.
        state(panel);
        // Changing the state can post further layout and paint events, some of which post others;
        // a few rounds let them settle before the grab.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        // With --out shots and the default skin, normal_hidden goes to
        // shots/default_normal_hidden.png. The three texts are filled in together, so a percent
        // sign and digit in a folder name is not replaced again.
        const QString path = QStringLiteral("%1/%2_%3.png").arg(out, skin.folder, name);
        // A failed save only warns; the remaining pictures are still made and the exit code stays
        // 0.
        if (!host.grab().save(path))
            qWarning("questiondemo: cannot write %s", qPrintable(path));
    };

    const QSize study(520, 420);
    shoot(QStringLiteral("normal_hidden"),
          creator->create(loadKrecord(kCourseWord), nullptr, QVariant(), VE_QUESTION_DISPLAY_STUDY),
          study, [](QuestionBase *p) { p->showAnswer(false); });
    shoot(QStringLiteral("normal_shown"),
          creator->create(loadKrecord(kCourseWord), nullptr, QVariant(), VE_QUESTION_DISPLAY_STUDY),
          study, [](QuestionBase *p) { p->showAnswer(true); });
    // Differs from normal_hidden only in the 1 passed to loadKrecord.
    shoot(QStringLiteral("normal_reversed"),
          creator->create(loadKrecord(kCourseWord, 1), nullptr, QVariant(), VE_QUESTION_DISPLAY_STUDY),
          study, [](QuestionBase *p) { p->showAnswer(false); });
    shoot(QStringLiteral("normal_detail"),
          creator->create(loadKrecord(kCourseWord), nullptr, QVariant(), VE_QUESTION_DISPLAY_DETAIL),
          QSize(520, 520), [](QuestionBase *p) { p->showAnswer(true); });

    // The krecord kRecite serves as the prompt for the one after it, kRecite + 1, which is the
    // item on screen.
    const QVariant prompts = QVariant(QVariantMap{{"prompts", list({kRecite})}});
    shoot(QStringLiteral("recite_revealed"),
          creator->create(loadKrecord(kRecite + 1), nullptr, prompts, VE_QUESTION_DISPLAY_STUDY),
          study, [](QuestionBase *p) {
              p->showAnswer(false);
              auto *recite = static_cast<ReciteQuestion *>(p);
              // Three prompt steps, taken after the answer is hidden, so the picture shows a
              // partly revealed passage.
              for (int i = 0; i < 3; ++i)
                  recite->onShowRecitePromt();
          });
    shoot(QStringLiteral("recite_shown"),
          creator->create(loadKrecord(kRecite + 1), nullptr, prompts, VE_QUESTION_DISPLAY_STUDY),
          study, [](QuestionBase *p) { p->showAnswer(true); });
    // No prompts are passed here; the map instead carries a user answer (1) that differs from the
    // right one (0).
    shoot(QStringLiteral("recite_exam"),
          creator->create(loadKrecord(kRecite + 1), nullptr,
                          QVariant(QVariantMap{{"maxTryTimes", 1}, {"rightanswer", 0}, {"useranswer", 1}}),
                          VE_QUESTION_DISPLAY_EXAM),
          study, [](QuestionBase *p) { p->showAnswer(true); });
    // A copy changed in memory only: the stored row keeps its own notes and ref_id, and later
    // loads of this krecord are unaffected.
    VeKrecord annotated = loadKrecord(kRecite + 1);
    annotated.notes = QStringLiteral("<p>The moon rises over the sea; far apart, we share this "
                                     "hour.</p><p>A poem of longing on a moonlit night.</p>");
    annotated.ref_id = krecordId(kDictWord);
    shoot(QStringLiteral("recite_detail"),
          creator->create(annotated, nullptr, QVariant(), VE_QUESTION_DISPLAY_DETAIL), study,
          [](QuestionBase *p) { p->showAnswer(true); });

    // Makes a new panel on each call from one and the same map, so the choice pictures differ only
    // in display type and in the state applied.
    auto choice = [&](VE_QUESTION_DISPLAY_TYPE display) {
        return creator->create(loadKrecord(kCourseWord), nullptr,
                               QVariant(QVariantMap{{"type", 16}, {"interferent", three},
                                                    {"rightanswer", 1}}),
                               display);
    };
    // Takes a choice panel through a whole wrong answer. The cast is unchecked, so this may only
    // be given panels created as choice questions.
    auto wrongChoice = [](QuestionBase *p) {
        auto *c = static_cast<ExamChoiceQuestion *>(p);
        c->showAnswer(false);
        // The right answer sits at position 1 in the maps used here, so picking 2 is wrong.
        c->slotOptionItemSelected(2);
        c->showAnswer(true);
    };
    shoot(QStringLiteral("choice_study"), choice(VE_QUESTION_DISPLAY_STUDY), study, wrongChoice);
    shoot(QStringLiteral("choice_study_hover"), choice(VE_QUESTION_DISPLAY_STUDY), study,
          [](QuestionBase *p) {
              p->showAnswer(false);
              QWidget *second = p->findChildren<QWidget *>(QStringLiteral("choiceFrameContainer")).at(2);
              // Hovering is imitated with an enter event, as no real pointer is over the host.
              // sendEvent delivers it at once and does not take ownership, which is why a local
              // event will do.
              QEvent enter(QEvent::Enter);
              QCoreApplication::sendEvent(second, &enter);
          });
    shoot(QStringLiteral("choice_exam"), choice(VE_QUESTION_DISPLAY_EXAM), study, wrongChoice);
    shoot(QStringLiteral("choice_evaluation"), choice(VE_QUESTION_DISPLAY_EVALUATE), study,
          wrongChoice);

    // Pictures: two pictures with their thumbnails, three with one thumbnail
    // missing (it waits for the thumbnail maker), and a krecord whose
    // pictures are not on disk at all.
    using namespace PictureFixture;
    // Must run before the picture krecords are loaded below, since it is what adds their rows.
    pictureWorld();
    const QColor colours[] = {QColor("#d9534f"), QColor("#3f86c9"), QColor("#6bb36a")};
    for (int n = 1; n <= 2; ++n) {
        writePicture(kTwoPictures, n, PictureRules::Picture, 0, QSize(640, 480), colours[n - 1]);
        // The full size is passed for the thumbnail too; writePicture reduces it to 60 pixels
        // high, here 640 * 60 / 480 = 80 wide.
        writePicture(kTwoPictures, n, PictureRules::Thumbnail, 0, QSize(640, 480), colours[n - 1]);
    }
    // These match the sizes in the krecord's stored picture list: a small wide, a large wide and a
    // tall picture. The first two give thumbnails of 120x60.
    const QSize sizes[] = {QSize(100, 50), QSize(1000, 500), QSize(500, 1000)};
    for (int n = 1; n <= 3; ++n) {
        writePicture(kThreePictures, n, PictureRules::Picture, 0, sizes[n - 1], colours[n - 1]);
        if (n != 3)
            writePicture(kThreePictures, n, PictureRules::Thumbnail, 0, sizes[n - 1],
                         colours[n - 1]);
    }
    VeKrecord described = loadKrecord(kThreePictures);
    // Mixes three spellings of the line break tag, so the picture shows how the panel treats each.
    described.notes = QStringLiteral("A blue square drawn by hand.<br>Seen from above<BR />and "
                                     "from the side.<br/>Three views of one shape.");
    // Hides the fixture's function of the same name, which draws an image; from here on picture()
    // creates a panel.
    auto picture = [&](const VeKrecord &k, VE_QUESTION_DISPLAY_TYPE display) {
        return creator->create(k, nullptr, QVariant(), display);
    };
    shoot(QStringLiteral("picture_study_hidden"),
          picture(loadKrecord(kTwoPictures), VE_QUESTION_DISPLAY_STUDY), study,
          [](QuestionBase *p) {
              p->showAnswer(false);
              p->switchToSub(0);
          });
    shoot(QStringLiteral("picture_study_shown"),
          picture(loadKrecord(kTwoPictures), VE_QUESTION_DISPLAY_STUDY), study,
          [](QuestionBase *p) {
              p->showAnswer(true);
              p->switchToSub(1);
          });
    // The same panel in a much smaller host, to show how the picture fits when space is short.
    shoot(QStringLiteral("picture_study_small"),
          picture(loadKrecord(kTwoPictures), VE_QUESTION_DISPLAY_STUDY), QSize(420, 260),
          [](QuestionBase *p) { p->showAnswer(true); });
    shoot(QStringLiteral("picture_detail_two"),
          picture(loadKrecord(kTwoPictures), VE_QUESTION_DISPLAY_DETAIL), QSize(560, 560),
          [](QuestionBase *p) { p->showAnswer(true); });
    shoot(QStringLiteral("picture_detail_three"), picture(described, VE_QUESTION_DISPLAY_DETAIL),
          QSize(560, 560), [](QuestionBase *p) {
              p->showAnswer(true);
              p->switchToSub(1);
          });
    // Seven pictures: the strip pages through them five at a time.
    VeKrecord many = loadKrecord(kTwoPictures);
    // Replaces the picture list in this copy only, with numbers and no sizes; the stored krecord
    // still lists two pictures.
    many.notes1 = QStringLiteral("1,2,3,4,5,6,7");
    // Starts at 3 because files 1 and 2 were written above. The remainder keeps the colour index
    // within the three entries: 3 gives 0, 4 gives 1, 5 gives 2, 6 gives 0 again.
    for (int n = 3; n <= 7; ++n) {
        writePicture(kTwoPictures, n, PictureRules::Picture, 0, QSize(640, 480), colours[n % 3]);
        writePicture(kTwoPictures, n, PictureRules::Thumbnail, 0, QSize(640, 480), colours[n % 3]);
    }
    shoot(QStringLiteral("picture_detail_many"), picture(many, VE_QUESTION_DISPLAY_DETAIL),
          QSize(560, 560), [](QuestionBase *p) {
              p->showAnswer(true);
              p->switchToSub(2);
          });
    // The stored list names pictures 3 and 4, and no file is written for this krecord.
    shoot(QStringLiteral("picture_waiting"),
          picture(loadKrecord(kHighNumbers), VE_QUESTION_DISPLAY_STUDY), study,
          [](QuestionBase *p) { p->showAnswer(false); });
    // A picture krecord as the question, with the same three word krecords as wrong options.
    shoot(QStringLiteral("choice_picture"),
          creator->create(loadKrecord(kTwoPictures), nullptr,
                          QVariant(QVariantMap{{"type", 16}, {"interferent", three},
                                               {"rightanswer", 1}}),
                          VE_QUESTION_DISPLAY_STUDY),
          QSize(520, 520), wrongChoice);
    // The event loop is never entered; events are handled only inside shoot.
    return 0;
}

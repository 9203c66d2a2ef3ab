/*
 * Checks how a question panel joins, splits and trims the HTML notes of a krecord. notes_data()
 * pairs notes with book, kbase and reference numbers; notes() builds a bare krecord from each row,
 * fills an embedded NormalQuestion through the creator and compares five texts derived from it.
 * The expected values are put together from the constants at the top, so a row shows which pieces
 * must appear and in what order. The dictionary book and the referenced krecords come from the
 * world built in initTestCase().
 */
#include "panelfixture.h"
#include "vetestmain.h"

#include "normalquestion.h"

using namespace LearnFixture;
using namespace PanelFixture;

namespace {

// Stands in front of the brief notes whenever they contain something. Rows with neither a mnemonic
// nor a sample expect an empty string, without this style sheet.
const QString kStyle = QStringLiteral(
    "<style type=\"text/css\">#notes_mmethod p{line-height:1.2em; margin-top:0px;"
    "margin-bottom:10px;}#notes_samples p{line-height:1.2em; margin-top:0px;"
    "margin-bottom:0px;}</style>");

// The fixture's notes without their headings.
const QString kOwnMnemonic =
    kMmethodDiv + QStringLiteral("<p>an apple a day<br>keeps the doctor away<br></p></div>");
const QString kOwnSamples = kSamplesDiv + QStringLiteral("<ul>") + kSampleItem +
                            QStringLiteral("</ul></div>");
// What samples(true) returns: the last paragraph of the list item gains class="site", and the rest
// equals the unmarked form above.
const QString kOwnSamplesMarked =
    kSamplesDiv +
    QStringLiteral("<ul><li><p>She ate an apple.</p><p class=\"site\">www.example.com</p></li></ul></div>");
// The brief form keeps the first sample alone, without its list tags and without the paragraph
// that names a web domain.
const QString kFirstSentence = kSamplesDiv + QStringLiteral("<p>She ate an apple.</p></div>");
const QString kDictMnemonic = kMmethodDiv + QStringLiteral("<p>from Old English</p></div>");
const QString kDictSamples =
    kSamplesDiv + QStringLiteral("<ul><li><p>An apple tree.</p><p>dict.example.org</p></li></ul></div>");
const QString kDictSamplesMarked =
    kSamplesDiv +
    QStringLiteral("<ul><li><p>An apple tree.</p><p class=\"site\">dict.example.org</p></li></ul></div>");

} // namespace

class TestQuestionNotes : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(open());
        panelWorld();
    }

    // The last five columns belong to extendNotes(), samples(false), samples(true), mmethod() and
    // mmethodAndFirstSample(). A ref of 0 stands for a krecord that refers to itself. The final
    // row shows how the mnemonic is cut: from "head<br>body<br><BR>" the first line and both
    // closing breaks go and "body" stays, whereas the break in front of "</p>" in kOwnMnemonic is
    // not at the very end and is kept.
    void notes_data()
    {
        QTest::addColumn<int>("bookNo");
        QTest::addColumn<int>("kbaseNo");
        QTest::addColumn<int>("ref");
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QString>("extended");
        QTest::addColumn<QString>("samples");
        QTest::addColumn<QString>("marked");
        QTest::addColumn<QString>("mnemonic");
        QTest::addColumn<QString>("brief");

        // Outside a kbase with a dictionary book: the own notes only.
        QTest::newRow("house format")
            << int(kSilentBook) << int(kSilentKbase) << int(kDictWord) << kNotes << kNotes
            << kOwnSamples << kOwnSamplesMarked << kOwnMnemonic
            << kStyle + kOwnMnemonic + kFirstSentence;
        QTest::newRow("no mnemonic division")
            << int(kSilentBook) << int(kSilentKbase) << 0 << kSamples << kSamples << kOwnSamples
            << kOwnSamplesMarked << QString() << kStyle + kFirstSentence;
        QTest::newRow("no samples division")
            << int(kSilentBook) << int(kSilentKbase) << 0 << kMnemonic << kMnemonic << QString()
            << QString() << kOwnMnemonic << kStyle + kOwnMnemonic;
        QTest::newRow("both empty") << int(kSilentBook) << int(kSilentKbase) << 0 << QString()
                                    << QString() << QString() << QString() << QString()
                                    << QString();
        // Text outside both divisions passes through extendNotes() unchanged but reaches none of
        // the other four results.
        QTest::newRow("text outside the divisions")
            << int(kSilentBook) << int(kSilentKbase) << 0 << QStringLiteral("<p>plain</p>")
            << QStringLiteral("<p>plain</p>") << QString() << QString() << QString() << QString();

        // A course book of a kbase with a dictionary book: the referenced notes join.
        QTest::newRow("own and referenced notes")
            << int(kCourseBook) << int(kSpokenKbase) << int(kDictWord) << kNotes
            << kNotes + "<br>" + kDictMnemonic + kDictSamples
            << kOwnSamples + kDictMnemonic + kDictSamples
            << kSamplesDiv +
                   "<ul><li><p>She ate an apple.</p><p class=\"site\">www.example.com</p></li>"
                   "</ul></div>" +
                   kDictMnemonic + kDictSamplesMarked
            << kOwnMnemonic << kStyle + kOwnMnemonic + kFirstSentence;
        // The break is a separator after the own notes, so it is left out when there are none. The
        // samples text starts at the first samples division and takes in what follows: here the
        // referenced mnemonic stands before that point and is dropped, while in the row above it
        // follows the own samples and is included.
        QTest::newRow("empty own notes, no leading break")
            << int(kCourseBook) << int(kSpokenKbase) << int(kDictWord) << QString()
            << kDictMnemonic + kDictSamples << kDictSamples << kDictSamplesMarked << kDictMnemonic
            << kStyle + kDictMnemonic + kSamplesDiv + "<p>An apple tree.</p></div>";
        // No krecord 999 is found, yet the separating break is still added to the extended notes.
        // The samples text comes out without it.
        QTest::newRow("missing referenced krecord")
            << int(kCourseBook) << int(kSpokenKbase) << 999 << kNotes << kNotes + "<br>"
            << kOwnSamples << kOwnSamplesMarked << kOwnMnemonic
            << kStyle + kOwnMnemonic + kFirstSentence;
        // The krecord refers to kCourseWord, but a krecord in the dictionary book gets no notes
        // joined to its own.
        QTest::newRow("the dictionary book itself")
            << int(kDictBook) << int(kSpokenKbase) << int(kCourseWord) << kDictNotes << kDictNotes
            << kDictSamples << kDictSamplesMarked << kDictMnemonic
            << kStyle + kDictMnemonic + kSamplesDiv + "<p>An apple tree.</p></div>";
        // The reference leads to a krecord, but this kbase has no dictionary book, so it is not
        // followed and all five texts are empty.
        QTest::newRow("kbase without dictionary book")
            << int(kSilentBook) << int(kSilentKbase) << int(kCourseWord) << QString() << QString()
            << QString() << QString() << QString() << QString();

        // A source paragraph without a domain stays in the brief notes.
        const QString noDomain = kSamplesDiv + "<p>Examples</p><ul><li><p>One.</p><p>by Ann</p>"
                                               "</li><li><p>Two.</p><p>x.org</p></li></ul></div>";
        // Marking goes by position and the brief form by content. "by Ann" is the last paragraph
        // of its item and gets the class, but it is no domain, so the brief form keeps it. "x.org"
        // is missing there because it belongs to the second item. The "Examples" heading before
        // the list is dropped from the samples.
        QTest::newRow("last paragraph without a domain kept")
            << int(kSilentBook) << int(kSilentKbase) << 0 << noDomain << noDomain
            << kSamplesDiv + "<ul><li><p>One.</p><p>by Ann</p></li><li><p>Two.</p><p>x.org</p></li></ul></div>"
            << kSamplesDiv + "<ul><li><p>One.</p><p class=\"site\">by Ann</p></li><li><p>Two.</p>"
                             "<p class=\"site\">x.org</p></li></ul></div>"
            << QString() << kStyle + kSamplesDiv + "<p>One.</p><p>by Ann</p></div>";
        // Only the very end loses its line breaks, whatever their case.
        QTest::newRow("trailing breaks")
            << int(kSilentBook) << int(kSilentKbase) << 0
            << kMmethodDiv + "<p>head<br>body<br><BR>" + kSamples
            << kMmethodDiv + "<p>head<br>body<br><BR>" + kSamples << kOwnSamples
            << kOwnSamplesMarked << kMmethodDiv + "<p>body"
            << kStyle + kMmethodDiv + "<p>body" + kFirstSentence;
    }
    void notes()
    {
        QFETCH(int, bookNo);
        QFETCH(int, kbaseNo);
        QFETCH(int, ref);
        QFETCH(QString, notes);

        // Built by hand instead of loaded, so that the row alone decides the book, kbase,
        // reference and notes.
        VeKrecord k;
        k.id = 1;
        k._id = krecordId(1);
        k.bkid = book(bookNo);
        k.kbid = kbase(kbaseNo);
        // The panel gets a valid id in either case; for 0 it is the krecord's own.
        k.ref_id = ref ? krecordId(ref) : k._id;
        k.notes = notes;
        NormalQuestion panel(VE_QUESTION_DISPLAY_EMBEDDED);
        // Fills a panel that exists already, without going through create() and its choice of a
        // class.
        QuestionCreator::instance()->initQuestion(k, &panel);

        // All five texts are read from the same filled panel. A failing QTEST returns, so the
        // columns after it are not compared for that row.
        QTEST(panel.extendNotes(), "extended");
        QTEST(panel.samples(false), "samples");
        QTEST(panel.samples(true), "marked");
        QTEST(panel.mmethod(), "mnemonic");
        QTEST(panel.mmethodAndFirstSample(), "brief");
    }
};

VE_TEST_MAIN(TestQuestionNotes)
#include "tst_questionnotes.moc"

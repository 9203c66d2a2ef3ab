// The answer flow of the study sheet: the four answer buttons and their
// states, the pause before the next item, marking by rank, the automatic
// reveal of a new item's answer, and the notes pane.
#include "learnsheet.h"

#include "apppref.h"
#include "questionbase.h"
#include "uxskinitemmodel.h"
#include "vecombobox.h"
#include "vekbases.h"
#include "vekrecords.h"
#include "velearncontroller.h"
#include "velearntimer.h"
#include "veuserprefs.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QEvent>
#include <QLabel>
#include <QRegExp>
#include <QTextEdit>
#include <QTimer>

// The selectors have to match the markup of the notes: assembleNotes writes the notes_answer id
// and renderNotes the site class.
QString LearnSheet::notesStyle()
{
    static const QString style =
        QStringLiteral("<style type=\"text/css\">#notes_answer {margin-bottom:16px;}#notes_mmethod "
                       "p{line-height:1.2em;}#notes_samples p{line-height:1.2em; "
                       "margin-top:0px;margin-bottom:6px;}#notes_samples li{margin-left:-28px;}"
                       "p.site{color:#909090;}</style>");
    return style;
}

// State 4 is sticky here: once it is reached, showing or hiding the answer only retitles the show
// and known buttons, while the forget button keeps saying Next.
void LearnSheet::changeUiState(int state)
{
    if (uiState != 4)
        uiState = state;
    QAbstractButton *show = answerButtons->button(3);
    QAbstractButton *known = answerButtons->button(0);
    QAbstractButton *forget = answerButtons->button(1);
    if (state == 1) {
        show->setText(tr("Hide Answer"));
        known->setText(tr("Right"));
        if (uiState != 4)
            forget->setText(tr("Wrong"));
    } else if (state != 4) {
        show->setText(tr("Show Answer"));
        known->setText(tr("Known"));
        if (uiState != 4)
            forget->setText(tr("Forget"));
    }
    if (uiState == 4)
        forget->setText(tr("Next"));
}

void LearnSheet::goNext()
{
    if (controller->next())
        updateItem();
}

// Ids 0, 1 and 3 are the known, forget and show buttons; any other id in range skips the item. The
// order of the tests matters: the answer can be toggled in whatever state, then state 4 takes a
// press as Next, then state 2 refuses it, and only what is left counts as an answer.
void LearnSheet::onLearnButtonClicked(int id)
{
    if (id < 0 || id >= answerButtons->buttons().size() || inputHeld)
        return;
    auto *panel = qobject_cast<QuestionBase *>(currentPanel);
    if (id == 3) {
        if (panel)
            panel->showAnswer(!answerVisible, false);
        // During the pause the answer may be looked at, but the item stays
        // answered: the state remains 2 and no second answer is taken.
        if (uiState != 2)
            changeUiState(answerVisible ? 1 : 0);
        return;
    }
    if (uiState == 4) {
        // Assigned directly, because changeUiState would hold on to 4.
        uiState = 0;
        goNext();
        return;
    }
    if (uiState == 2)
        return;
    // Id 0 gives 1, or 2 when onMarkAs has set state 3; id 1 gives 0. Any other id gives -1, which
    // is passed on with a time of 0 and moves on without a pause.
    const int code = id == 0 ? (uiState == 3 ? 2 : 1) : (id == 1 ? 0 : -1);
    if (code == -1) {
        controller->pass(-1, 0);
        goNext();
        return;
    }
    // Read before the reveal below, because onAnswerDidAppear sets answerVisible. Read afterwards,
    // it would make an answer given from memory look like one given with the answer open, and the
    // pause would be skipped.
    const bool wasVisible = answerVisible;
    if (!answerVisible && panel) {
        // A wrong answer fills the notes pane at once; after a right one onShowNotes only caches
        // the text. revealByButton keeps onAnswerDidAppear from switching to state 1, since the
        // state is chosen further down.
        renderNotesFlag = code == 0;
        revealByButton = true;
        panel->showAnswer(true, code != 0);
        revealByButton = false;
    }
    controller->pass(code, uint(learnTimer->pressTimer()));
    if (wasVisible) {
        goNext();
        return;
    }
    // A pauseNo of -1 means no timer: the sheet stays on the item answered wrongly until a button
    // is pressed in state 4.
    if (code == 0 && pauseNo == -1) {
        changeUiState(4);
        return;
    }
    changeUiState(2);
    if (!pauseTimer) {
        pauseTimer = new QTimer(this);
        pauseTimer->setSingleShot(true);
        connect(pauseTimer, &QTimer::timeout, this, &LearnSheet::moveNext);
    }
    const int pause = code == 0 ? pauseNo : pauseYes;
    // A pause below 1 becomes 300 ms, so 0 gives 300 while 1500 stays 1500. A marked item has code
    // 2 and therefore uses pauseYes.
    pauseTimer->setInterval(pause < 1 ? 300 : pause);
    pauseTimer->start();
}

void LearnSheet::moveNext()
{
    goNext();
}

void LearnSheet::onMarkAs(int index)
{
    // The combo box may already have moved to the picked index when it signals, so its own calls
    // pass; the same index from elsewhere is no change.
    if (index == rankCombo->currentIndex() && sender() != rankCombo)
        return;
    if (uiState == 2 || inputHeld)
        return;
    const int rank = rankCombo->itemData(index).toInt();
    // toInt also gives 0 for an entry without numeric data, so such an entry marks nothing.
    if (rank == 0)
        return;
    controller->markAs(rank);
    // Must precede the call: state 3 is what turns the simulated press of the known button into
    // code 2.
    uiState = 3;
    onLearnButtonClicked(0);
}

void LearnSheet::onManualFinished(bool right)
{
    onLearnButtonClicked(right ? 0 : 1);
}

// Reveals started inside the panel, by a click or a key, arrive here too, which keeps the buttons
// in step with it. In state 2 the notes still open, but the state stays.
void LearnSheet::onAnswerDidAppear()
{
    answerVisible = true;
    onShowNotes(true, false);
    if (!revealByButton && uiState != 1 && uiState != 2)
        changeUiState(1);
}

void LearnSheet::onAnswerDidDisappear()
{
    answerVisible = false;
    onShowNotes(false, false);
    if (!revealByButton && uiState != 0 && uiState != 2)
        changeUiState(0);
}

bool LearnSheet::eventFilter(QObject *object, QEvent *event)
{
    if (object == notesTip && event->type() == QEvent::MouseButtonPress) {
        if (auto *panel = qobject_cast<QuestionBase *>(currentPanel))
            panel->showAnswer(!answerVisible, false);
    }
    return VeSheet::eventFilter(object, event);
}

// With show_new_answer at 1, asking has an effect: the first call for a position records it and
// returns true, the next one returns false. A caller should ask once per showing and keep the
// result.
bool LearnSheet::itemNeedShowAnswer(const VeKrecord &item, int level)
{
    if (level != 0)
        return false;
    const VeUserPref pref = VeUserPrefs::instance()->userPrefById(AppPref::instance()->userId());
    switch (pref.show_new_answer) {
    case 1: {
        const int position = controller->currentIndex();
        if (autoShownIndexes.contains(position))
            return false;
        autoShownIndexes.append(position);
        return true;
    }
    case 0:
        return !(VeKbases::instance()->targetViewScheme(item.kbid, 0) & 2);
    default:
        return false;
    }
}

QString LearnSheet::assembleNotes() const
{
    const VeKrecord item = controller->item();
    QString text = item.notes;
    const VeKbase kbase = VeKbases::instance()->kbaseById(item.kbid);
    // A record that belongs to the dictionary book itself gets nothing added; others get the
    // answer and notes of the entry that ref_id points to, if it exists.
    if (!kbase.dict_bkid.isEmpty() && kbase.dict_bkid != item.bkid) {
        const VeKrecord dict = VeKrecords::instance()->krecordByMongoId(item.ref_id);
        if (dict.isValid())
            text += QStringLiteral("<p id=\"notes_answer\">") + dict.answer +
                    QStringLiteral("</p>") + dict.notes;
    }
    return text;
}

// Not repeatable on its own output: a pass over three samples removes the first and leaves two,
// and a second pass would leave one. This is why onShowNotes keeps notes_rendered.
QString LearnSheet::renderNotes(QString text) const
{
    const bool panel = qobject_cast<QuestionBase *>(currentPanel) != nullptr;
    if (panel && text.count(QStringLiteral("<li>"), Qt::CaseInsensitive) > 1) {
        const int from = text.indexOf(QStringLiteral("<li>"));
        const int to = from < 0 ? -1 : text.indexOf(QStringLiteral("</li>"), from);
        if (from >= 0 && to >= 0)
            text.remove(from, to + 5 - from);
        // Mark each item's last paragraph as its source line.
        const QRegExp itemEnd(QStringLiteral("<\\ ?/li\\ ?>"), Qt::CaseInsensitive);
        const QRegExp paragraph(QStringLiteral("<\\ ?p\\ ?>"), Qt::CaseInsensitive);
        const QString site = QStringLiteral("<p class=\"site\">");
        int pos = 0;
        while ((pos = itemEnd.indexIn(text, pos)) >= 0) {
            int next = pos + itemEnd.matchedLength();
            const int p = paragraph.lastIndexIn(text, pos);
            if (p >= 0) {
                const int close = text.indexOf(QLatin1Char('>'), p);
                if (close >= 0) {
                    const int before = text.size();
                    text.replace(p, close + 1 - p, site);
                    // Replacing a plain <p> adds 13 characters. With the closing tag at 40, it
                    // moves to 53 and the search must resume at 58; resuming at 45 would find the
                    // same tag again and mark an earlier paragraph too.
                    next += text.size() - before;
                }
            }
            pos = next;
        }
    } else {
        // Without a question panel, or with fewer than two samples, the text is cut from the
        // samples block to its end.
        const int cut = text.indexOf(QStringLiteral("<div id=\"notes_samples\">"));
        if (cut >= 0)
            text.truncate(cut);
    }
    UxSkinItemModel *skins = UxSkinItemModel::instance();
    const QString mnemonics = skins->priorSkinPath(QStringLiteral("mnemonics.png"));
    const QString illustration = skins->priorSkinPath(QStringLiteral("illustration.png"));
    QRegExp mmethod(QStringLiteral("<div id=\"notes_mmethod\"><p>.*<br>"));
    // Minimal matching stops at the first <br>; a greedy match would swallow the notes up to the
    // last one.
    mmethod.setMinimal(true);
    text.replace(mmethod, QStringLiteral("<div id=\"notes_mmethod\"><img src=\"") + mnemonics +
                              QStringLiteral("\"/><p>"));
    QRegExp samples(QStringLiteral("<div id=\"notes_samples\"><p>.*</p>"));
    samples.setMinimal(true);
    text.replace(samples, QStringLiteral("<div id=\"notes_samples\"><img src=\"") + illustration +
                              QStringLiteral("\"/>"));
    text.replace(QStringLiteral("</p></div><br>"), QStringLiteral("</p></div>"));
    text.prepend(notesStyle());
    // Done last, because line breaks made from newlines any earlier would end the mnemonic match
    // above too soon.
    text.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return text;
}

void LearnSheet::onShowNotes(bool show, bool)
{
    if (!show) {
        notesTip->setToolTip(tr("Click here to show the answer") + QLatin1Char(' ') +
                             tr("hotKey: space"));
        notesTip->show();
        notesText->clear();
        return;
    }
    notesTip->hide();
    // Dynamic properties survive notesText->clear(), so hiding and showing again reuses the text.
    // Both properties have to be reset when the item changes, or the previous item's notes would
    // appear.
    const QVariant cached = notesText->property("notes_html");
    QString text = cached.isValid() ? cached.toString() : assembleNotes();
    if (renderNotesFlag) {
        // Notes are rendered once per item; later reveals show them as they are.
        if (!notesText->property("notes_rendered").toBool())
            text = renderNotes(text);
        notesText->setHtml(text);
        notesText->setProperty("notes_rendered", true);
    }
    // If rendering was held back, the raw text is cached with notes_rendered unset, and the flag
    // going back to true lets the next reveal render it.
    notesText->setProperty("notes_html", text);
    renderNotesFlag = true;
}

/*
 * Builds the page around a book list and turns the list's selection into enabled or disabled
 * actions. Both enter() overloads choose which actions show, start the view and then run
 * updateActions(), which feeds the selection to onSelectedBookChanged(); later changes reach the
 * same slot by signal. The action slots ask the view for the selected book again instead of
 * keeping an id. Study mode is held in the "learn" property of the top-bar button and decides what
 * that button does after storing the current book.
 */
#include "vebooklistsheet.h"

#include "apppref.h"
#include "vebooklistview.h"
#include "vebooks.h"
#include "vechangebooksheetdelegate.h"
#include "vefavbook.h"
#include "vesheetmanager.h"
#include "vestatbardialog.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

namespace {

// "18px" -> 18; a text without a number gives 0.
int pixelsOf(QString size)
{
    size.remove(QStringLiteral("px"));
    return size.toInt();
}

} // namespace

VeBookListSheet::VeBookListSheet(QWidget *parent, const QString &parentBookId) : VeSheet(parent)
{
    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("bookListFrame"));
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setFrameStyle(0);
    auto *frameLayout = new QHBoxLayout(frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    m_view = new VeBookListView(frame);
    // Has to be set before enter() starts the view: start() picks the flat member list or the
    // kbase tree by it.
    m_view->m_parentBookId = parentBookId;
    frameLayout->addWidget(m_view);
    setCenterWidget(frame);
    connect(m_view, &VeBookListView::enterBook, this, &VeBookListSheet::enterBook);
    connect(m_view, &VeBookListView::showChildBooks, this, &VeBookListSheet::showChildBooks);
    connect(m_view, &VeBookListView::syncBookEnd, this, &VeBookListSheet::syncBookEnd);
    connect(m_view, &VeBookListView::selectedBookChanged, this,
            &VeBookListSheet::onSelectedBookChanged);

    m_openBook = addAction(tr("Open Book"), QStringLiteral("openBook"));
    connect(m_openBook, &QAction::triggered, m_view, &VeBookListView::onOpenBook);
    m_selBook = addAction(tr("Set Current Book"), QStringLiteral("selBook"));
    connect(m_selBook, &QAction::triggered, this, &VeBookListSheet::onSelectBook);
    m_showStatBar = addAction(tr("show statBar"), QStringLiteral("showStatBar"));
    connect(m_showStatBar, &QAction::triggered, this, &VeBookListSheet::onShowStatBar);
    m_addFavorite = addAction(tr("Add to Favorite"), QStringLiteral("addFavorite"));
    connect(m_addFavorite, &QAction::triggered, this, &VeBookListSheet::onAddFavorite);
    m_removeFavorite = addAction(tr("Remove Favorite"), QStringLiteral("removeFavorite"));
    connect(m_removeFavorite, &QAction::triggered, this, &VeBookListSheet::onRemoveFavorite);
    m_removeFavorite->setEnabled(true);
    // Shares its purpose with m_addFavorite: enter() shows one of the two, this one only for the
    // favourites list.
    m_removeFavorite->setVisible(false);
    m_learnBook = addAction(tr("Learn"), QStringLiteral("learnBook"));
    connect(m_learnBook, &QAction::triggered, this, &VeBookListSheet::onLearnBook);
    addToolbarSpacer();

    m_topBarBtn = new QPushButton(tr("Ok"), rightArea());
    m_topBarBtn->setObjectName(QStringLiteral("topBarBtn"));
    // A click on the button leaves the keyboard focus where it was, so the list can still be
    // steered by keys.
    m_topBarBtn->setFocusPolicy(Qt::NoFocus);
    m_topBarBtn->setEnabled(false);
    connect(m_topBarBtn, &QPushButton::clicked, this, &VeBookListSheet::onSelectBook);
    auto *rightLayout = new QHBoxLayout(rightArea());
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(m_topBarBtn);

    m_titleMenu = new QMenu(this);
    m_titleMenu->setObjectName(QStringLiteral("titleMenu"));
    m_allBooks = m_titleMenu->addAction(tr("All Books"));
    m_favoriteBooks = m_titleMenu->addAction(tr("Favarite Books"));
    m_usedBooks = m_titleMenu->addAction(tr("Used Books"));
    for (QAction *entry : {m_allBooks, m_favoriteBooks, m_usedBooks})
        connect(entry, &QAction::triggered, this, &VeBookListSheet::onChangeMenu);

    if (auto *topBar = findChild<QFrame *>(QStringLiteral("topbar"))) {
        if (topBar->layout())
            topBar->layout()->setSpacing(0);
    }
}

VeBookListSheet::~VeBookListSheet()
{
    // The rank chart is a window of its own, without parent.
    delete m_statBar;
}

// Every action starts disabled and waits for onSelectedBookChanged() to find a fitting selection.
// The object name is what action() searches for. The connection that clears the check is made
// first, so it runs before the slots the constructor connects afterwards.
QAction *VeBookListSheet::addAction(const QString &text, const QString &objectName)
{
    QAction *action = addBottomBarAction(text, objectName, false);
    action->setObjectName(objectName);
    action->setEnabled(false);
    // The bar's actions are commands: none stays pressed.
    connect(action, &QAction::triggered, action, [action] { action->setChecked(false); });
    return action;
}

QAction *VeBookListSheet::action(const QString &objectName) const
{
    for (QAction *a : bottomBar()->actions()) {
        if (a->objectName() == objectName)
            return a;
    }
    return nullptr;
}

// The size is a static member of the delegate, so setting it on one sheet changes every book list.
// "18px" is stored as 18, and a text that is no whole number as 0.
void VeBookListSheet::setKbaseFontSize(const QString &size)
{
    VeChangeBookSheetDelegate::m_kbaseFontSize = pixelsOf(size);
}

void VeBookListSheet::setDescFontSize(const QString &size)
{
    VeChangeBookSheetDelegate::m_descFontSize = pixelsOf(size);
}

// The order matters. The visibility of the favourite actions comes first because
// onSelectedBookChanged() reads it, the study flag precedes changeStateByLearnButton(), and the
// title can be taken only after start() has set it.
void VeBookListSheet::enter(int filter, bool forStudy)
{
    m_addFavorite->setVisible(filter != 1);
    m_removeFavorite->setVisible(filter == 1);
    // A member list (3) gets no title menu, since the menu switches between the three general list
    // types.
    if (filter != 3) {
        if (auto *title = findChild<QToolButton *>(QStringLiteral("title"))) {
            title->setMenu(m_titleMenu);
            title->setPopupMode(QToolButton::InstantPopup);
            // The skin gives a title with a menu room for its arrow.
            title->setProperty("withMenu", true);
        }
    }
    setStudyBtnOnTopBar(forStudy);
    m_view->start(filter);
    setTitle(m_view->m_title);
    changeStateByLearnButton();
    updateActions();
}

// Leaves the study flag as it is, so a caller that wants study mode sets it with
// setStudyBtnOnTopBar(). The order of the ids is kept.
void VeBookListSheet::enter(const QVector<QString> &bookIds, const QString &title)
{
    m_addFavorite->setVisible(true);
    m_removeFavorite->setVisible(false);
    std::vector<VeBook> books;
    for (const QString &id : bookIds) {
        VeBook book = VeBooks::instance()->bookById(id);
        // An id that yields a book without an id of its own is dropped: three ids with one unknown
        // give two rows.
        if (!book._id.isEmpty())
            books.push_back(book);
    }
    m_view->start(books, title);
    setTitle(m_view->m_title);
    changeStateByLearnButton();
    updateActions();
}

bool VeBookListSheet::forStudy() const
{
    // A property that was never set reads as false, which means the Ok mode.
    return m_topBarBtn->property("learn").toBool();
}

void VeBookListSheet::setStudyBtnOnTopBar(bool study)
{
    m_topBarBtn->setProperty("learn", study);
    m_topBarBtn->setText(study ? tr("Learn") : tr("Ok"));
}

// In study mode the top-bar button already learns, so the bottom bar offers "Set Current Book"
// instead; in Ok mode it is the other way round.
void VeBookListSheet::changeStateByLearnButton()
{
    const bool study = forStudy();
    m_learnBook->setVisible(!study);
    m_selBook->setVisible(study);
}

void VeBookListSheet::showEvent(QShowEvent *event)
{
    m_view->setFocus(Qt::OtherFocusReason);
    VeSheet::showEvent(event);
}

void VeBookListSheet::updateActions()
{
    // A new list starts without a selection: the actions follow it.
    bool hasSubBooks = false;
    const QString id = m_view->selectedBook(hasSubBooks);
    onSelectedBookChanged(id, hasSubBooks);
}

void VeBookListSheet::onSelectedBookChanged(const QString &bookId, bool hasSubBooks)
{
    // Only a book without sub-books can be learnt, made current or charted. A collection can still
    // be opened and marked as a favourite.
    const bool pickable = !hasSubBooks && !bookId.isEmpty();
    m_topBarBtn->setEnabled(pickable);
    m_openBook->setEnabled(!bookId.isEmpty());
    m_selBook->setEnabled(pickable && bookId != AppPref::instance()->currentBookId());
    m_learnBook->setEnabled(pickable);
    m_showStatBar->setEnabled(pickable);
    // The favourites are looked up only while the action is shown; a book already among them
    // leaves it disabled.
    if (m_addFavorite->isVisible())
        m_addFavorite->setEnabled(!bookId.isEmpty() && !VeFavBook::instance()->isFavorited(
                                                           AppPref::instance()->userId(), bookId));
    if (m_removeFavorite->isVisible())
        m_removeFavorite->setEnabled(m_openBook->isEnabled());
}

// Serves the top-bar button and the "Set Current Book" action, and is also called by
// onLearnBook(). Storing the id comes first in all cases; sender() then decides what follows.
void VeBookListSheet::onSelectBook()
{
    bool hasSubBooks = false;
    const QString id = m_view->selectedBook(hasSubBooks);
    if (id.isEmpty() || hasSubBooks)
        return;
    AppPref::instance()->setCurrentBookId(id);
    if (sender() != m_topBarBtn) {
        // The selection has not changed, so onSelectedBookChanged() will not run to disable the
        // action for the book that has just become current.
        m_selBook->setEnabled(false);
        return;
    }
    if (forStudy()) {
        emit learn();
        return;
    }
    // Ok closes this book list and every one beneath it.
    VeSheetManager *sheets = VeSheetManager::instance();
    // The search starts at index 0 and stops at the first sheet that is no book list: with lists
    // at 0 and 1 and another page at 2, keep is the page at 2. If all sheets are book lists, keep
    // is the last one looked at; with no sheets it stays null and nothing is closed.
    VeSheet *keep = nullptr;
    for (int i = 0; i < sheets->size(); ++i) {
        keep = sheets->at(i);
        if (!qobject_cast<VeBookListSheet *>(keep))
            break;
    }
    if (keep)
        sheets->closeTopSheets(keep);
}

void VeBookListSheet::onLearnBook()
{
    // A direct call leaves sender() as the Learn action, not the top-bar button. onSelectBook()
    // therefore returns after storing the book, and learn() is emitted once, from here.
    onSelectBook();
    emit learn();
}

void VeBookListSheet::onAddFavorite()
{
    bool hasSubBooks = false;
    const QString id = m_view->selectedBook(hasSubBooks);
    if (id.isEmpty())
        return;
    // The action is disabled and the signal sent only when add() reports success; otherwise the
    // book can be tried again.
    if (VeFavBook::instance()->add(AppPref::instance()->userId(), id)) {
        m_addFavorite->setEnabled(false);
        emit addFavorite(id);
    }
}

void VeBookListSheet::onRemoveFavorite()
{
    bool hasSubBooks = false;
    const QString id = m_view->selectedBook(hasSubBooks);
    if (id.isEmpty())
        return;
    // A sheet that lists the members of a book is not read again, because removing a favourite
    // does not change its rows.
    if (VeFavBook::instance()->remove(AppPref::instance()->userId(), id) &&
        m_view->m_parentBookId.isEmpty()) {
        m_view->refreshFavorite();
        updateActions();
    }
}

// Does nothing for a member list, and the view itself ignores the call unless it shows favourites.
void VeBookListSheet::onRefreshFavorite()
{
    if (m_view->m_parentBookId.isEmpty()) {
        m_view->refreshFavorite();
        updateActions();
    }
}

void VeBookListSheet::onShowStatBar()
{
    bool hasSubBooks = false;
    const QString id = m_view->selectedBook(hasSubBooks);
    if (id.isEmpty())
        return;
    // Created on first use and kept for later books; each call only hands it the new id.
    if (!m_statBar) {
        m_statBar =
            new VeStatBarDialog(Qt::WindowSystemMenuHint | Qt::MSWindowsFixedSizeDialogHint);
        // Closing must not delete the dialog, since m_statBar is used again here and deleted in
        // the destructor.
        m_statBar->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    m_statBar->changeBook(id);
}

void VeBookListSheet::onChangeMenu()
{
    QObject *from = sender();
    // "All Books" needs no test of its own: any sender but the other two leaves 0.
    int filter = 0;
    if (from == m_favoriteBooks)
        filter = 1;
    else if (from == m_usedBooks)
        filter = 2;
    AppPref *pref = AppPref::instance();
    pref->setValue(QStringLiteral("%1/booklist_filter").arg(pref->userId()), filter, false);
    // The sheet does not switch its own list; it stores the choice under the user's key and leaves
    // the change to the receiver.
    emit showMenu(filter, forStudy());
}

/*
 * Joins a catalogue view to a sheet page, with folder entry, Back and study requests passing
 * between them as signals. Entering a folder sets the title and moves the view's root. When the
 * view cannot go further up, it answers Back with returnToOrigin, which ends in onOK().
 */
#include "bookappsheet.h"

#include "apppref.h"
#include "bookappview.h"

BookAppSheet::BookAppSheet(QWidget *parent) : VeSheet(parent)
{
    m_view = new BookAppView(this);
    m_view->setObjectName(QStringLiteral("bookAppView"));
    setCenterWidget(m_view);
    connect(this, &BookAppSheet::goback, m_view, &BookAppView::onGoback);
    connect(m_view, &BookAppView::returnToOrigin, this, &BookAppSheet::onReturnToOrigin);
    connect(m_view, &BookAppView::enterSubApp, this, &BookAppSheet::onEnterApp);
    connect(m_view, &BookAppView::learnBook, this, &BookAppSheet::onLearnBook);
    connect(m_view, &BookAppView::enterAppShortCut, this, &BookAppSheet::enterAppShortCut);
    connect(m_view, &BookAppView::bookNotExist, this, &BookAppSheet::bookNotExist);
    showBottomBar(false);
}

void BookAppSheet::onEnterApp(const QModelIndex &folder)
{
    setTitle(folder.data(Qt::DisplayRole).toString());
    m_view->onEnterSubApp(folder);
}

void BookAppSheet::slotBackButtonClicked()
{
    // The view handles this signal before emit returns, so the title below is read from the folder
    // it has moved to.
    emit goback();
    setTitle(m_view->rootIndex().data(Qt::DisplayRole).toString());
}

void BookAppSheet::onReturnToOrigin()
{
    onOK();
}

void BookAppSheet::onLearnBook(const QString &bookId, int count)
{
    // An app with nothing left to learn has no book: the user's current book
    // stays as it is.
    if (!bookId.isEmpty())
        AppPref::instance()->setCurrentBookId(bookId);
    // Sent after the current book is set, so receivers already find the new one in the
    // preferences.
    emit learnBook(bookId, count);
}

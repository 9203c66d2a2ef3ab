/*
 * Keeps a label, a combo box and a Learn button in step with the current book id, which AppPref
 * holds. A change of the book list or of the user rebuilds the combo through refill; a pick in the
 * combo writes its id to AppPref through onBookChosen. Both paths end in updateName, which reads
 * the id back and sets the label and the state of the button.
 */
#include "currentbookstrip.h"

#include "apppref.h"
#include "vebooks.h"
#include "vecombobox.h"
#include "vekbases.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CurrentBookStrip::CurrentBookStrip(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("currentBookStrip"));
    auto *box = new QVBoxLayout(this);
    box->addStretch();
    m_name = new QLabel(this);
    m_name->setObjectName(QStringLiteral("bookName"));
    m_name->setAlignment(Qt::AlignCenter);
    box->addWidget(m_name);
    auto *row = new QHBoxLayout;
    row->addStretch();
    m_books = new VeComboBox(this);
    m_books->setObjectName(QStringLiteral("bookCombo"));
    m_books->setMinimumWidth(240);
    row->addWidget(m_books);
    m_learn = new QPushButton(tr("Learn"), this);
    m_learn->setObjectName(QStringLiteral("learnButton"));
    row->addWidget(m_learn);
    row->addStretch();
    box->addLayout(row);
    box->addStretch();

    connect(m_learn, &QPushButton::clicked, this, &CurrentBookStrip::learnClicked);
    connect(m_books, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CurrentBookStrip::onBookChosen);
    connect(VeBooks::instance(), &VeBooks::booksChanged, this, &CurrentBookStrip::refill);
    connect(AppPref::instance(), &AppPref::currentUserChanged, this, &CurrentBookStrip::refill);
    // Without this first call the strip would stay empty until the books or the user next change.
    refill();
}

void CurrentBookStrip::refill()
{
    // Clearing and adding items moves the combo's index. With signals on, onBookChosen would take
    // the first added item for a pick and overwrite the current book id.
    const QSignalBlocker block(m_books);
    m_books->clear();
    VeBooks *books = VeBooks::instance();
    // The list leaves out dictionary books and books still downloading.
    for (const VeKbase &kbase : VeKbases::instance()->kbaseList()) {
        for (const QString &id : books->bookIdList(kbase._id, {}, -1)) {
            const VeBook book = books->bookById(id);
            if (book._id.isEmpty())
                continue;
            m_books->addItem(book.full_name.isEmpty() ? book.name : book.full_name, id);
        }
    }
    // findData gives -1 for a book that is not listed: the combo then shows no selection and the
    // stored id stays as it is.
    m_books->setCurrentIndex(m_books->findData(AppPref::instance()->currentBookId()));
    updateName();
}

void CurrentBookStrip::onBookChosen(int index)
{
    // An index of -1 means no selection; passing it on would store an empty book id.
    if (index < 0)
        return;
    AppPref::instance()->setCurrentBookId(m_books->itemData(index).toString());
    updateName();
}

void CurrentBookStrip::updateName()
{
    const QString id = AppPref::instance()->currentBookId();
    const VeBook book = VeBooks::instance()->bookById(id);
    m_name->setText(id.isEmpty() || book._id.isEmpty()
                        ? tr("No book chosen")
                        : (book.full_name.isEmpty() ? book.name : book.full_name));
    // An id alone is not enough: its book record must be found as well.
    m_learn->setEnabled(!id.isEmpty() && !book._id.isEmpty());
}

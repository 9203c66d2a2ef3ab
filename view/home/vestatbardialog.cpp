/*
 * Puts the caption and the rank bars into one frame and keeps them in step when a book or a kbase
 * is chosen. A change resets the bars first, then takes caption and title from them and shows the
 * window. Showing makes the bars ask for counts again, and the answer reaches the caption later
 * through onLearnedCount.
 */
#include "vestatbardialog.h"

#include "uxskinitemmodel.h"
#include "uxwidgethelper.h"
#include "vestatwidget.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

VeStatBarDialog::VeStatBarDialog(Qt::WindowFlags flags) : UxDialog(flags)
{
    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("learnedCount"));
    m_bars = new VeStatWidget(this);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("veStatBarFrame"));
    auto *inner = new QVBoxLayout(frame);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(0);
    inner->addWidget(m_caption, 0, Qt::AlignRight);
    inner->addWidget(m_bars);
    layout->addWidget(frame);
    m_bars->setMinimumWidth(300);
    connect(UxSkinItemModel::instance(), &UxSkinItemModel::fontSizeChanged, this,
            &VeStatBarDialog::onFontSizeChanged);
    connect(m_bars, &VeStatWidget::learnedCountChanged, this, &VeStatBarDialog::onLearnedCount);
}

VeStatBarDialog::~VeStatBarDialog() = default;

void VeStatBarDialog::changeBook(const QString &bookId)
{
    // This call loads the book into the bars, so it comes before learnedCount() and book() are
    // read; otherwise caption and title would describe the previous book.
    m_bars->onBookStatChanged(bookId);
    m_caption->setText(tr("learned count: (%1)").arg(m_bars->learnedCount()));
    const VeBook &book = m_bars->book();
    widgetHelper()->setAllWindowTitle(
        tr("book:%1 graph").arg(book.full_name.isEmpty() ? book.name : book.full_name));
    show();
    adjustSizeV2();
}

void VeStatBarDialog::changeKbase(const QString &kbaseId)
{
    m_bars->onKbaseStatChanged(kbaseId);
    // Dots fill the caption until the kbase counts arrive.
    m_caption->setText(tr("learned count: (%1)").arg(QStringLiteral("...")));
    widgetHelper()->setAllWindowTitle(m_bars->currentKbaseName() + tr("graph"));
    show();
    adjustSizeV2();
}

void VeStatBarDialog::onLearnedCount(int count)
{
    m_caption->setText(tr("learned count: (%1)").arg(count));
}

void VeStatBarDialog::onFontSizeChanged()
{
    adjustSizeV2();
}

/*
 * Shows either a kbase or a book, never both: setting one clears the other. A change wakes the
 * counter thread and fills the rows with rank names alone; the counts come back later as a signal
 * and replace them. Each answer carries an id and is dropped unless it matches the current choice
 * and the widget is visible, so showing the widget asks again. Painting and sizeHint run the same
 * layout pass over the stored counts.
 */
#include "vestatwidget.h"

#include "vecloudwidget.h"

#include "learnprogressbar.h"
#include "vebooks.h"
#include "vedatasynccontroller.h"
#include "vejson.h"
#include "vekbases.h"
#include "veremindercontroller.h"
#include "verank.h"

#include <QFontMetrics>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>

#include <algorithm>

namespace {
// The drawing order from top to bottom. A rank missing here, such as -1, gets no row even when it
// has a count.
const int kOrder[] = {5, 4, 3, 2, 1, 0, -2};
const QColor kTextColor(48, 48, 48);
} // namespace

VeStatWidget::VeStatWidget(QWidget *parent) : QFrame(parent)
{
    initColors();
    setFont(QFont(QStringLiteral("Tahoma")));
    // In start-up order the first caller of the sync controller: it is made
    // while the home page is built, its own login receivers connected first.
    connect(VeDataSyncController::instance(), &VeDataSyncController::syncEnded, this, &VeStatWidget::onSyncEnded);
    VeReminderController *counter = VeReminderController::instance();
    connect(counter, &VeReminderController::bookRankCounts, this, &VeStatWidget::onBookRankCounts);
    connect(counter, &VeReminderController::kbaseRankCounts, this,
            &VeStatWidget::onKbaseRankCounts);
}

VeStatWidget::~VeStatWidget() = default;

// Also the fallback when the skin's colour text cannot be read. Rank 2 has no entry, so it is
// drawn in the default colour of scoreLevelColor.
void VeStatWidget::initColors()
{
    m_rankColors.clear();
    m_rankColors[5] = QColor(0, 192, 0);
    m_rankColors[4] = QColor(174, 192, 26);
    m_rankColors[3] = QColor(239, 186, 44);
    m_rankColors[1] = QColor(Qt::blue);
    m_rankColors[-2] = QColor(Qt::red);
    m_rankColors[0] = QColor(Qt::darkGray);
    shareRankColors();
}

// The study cloud draws its rank numbers in the same colours; the bars that
// set theirs last decide.
void VeStatWidget::shareRankColors() const
{
    QMap<int, QColor> colors;
    for (const auto &entry : m_rankColors)
        colors.insert(entry.first, entry.second);
    VeCloudWidget::setRankColors(colors);
}

QColor VeStatWidget::scoreLevelColor(int rank) const
{
    const auto it = m_rankColors.find(rank);
    return it != m_rankColors.end() ? it->second : QColor(192, 192, 0, 204);
}

QString VeStatWidget::frameColor() const
{
    return LearnProgressBar::colorText(m_frameColor);
}

void VeStatWidget::setFrameColor(const QString &text)
{
    if (text.isEmpty() || text == frameColor())
        return;
    if (LearnProgressBar::parseColor(text, m_frameColor))
        update();
}

// Takes a JSON object with ranks as keys and colour texts as values. It replaces the whole table:
// a rank left out, or one whose colour does not parse, falls to the default of scoreLevelColor.
// Text that is no JSON object brings back the built-in colours.
void VeStatWidget::setRankColor(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument doc = VeJson::parse(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        initColors();
        return;
    }
    m_rankColors.clear();
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const int rank = it.key().toInt();
        QColor colour;
        if (LearnProgressBar::parseColor(it.value().toString(), colour))
            m_rankColors[rank] = colour;
    }
    shareRankColors();
}

// Gives every rank of the kbase a named row before any count is known. A book takes its rank names
// from its own kbase, so m_book and m_kbaseId must be set before this is called.
void VeStatWidget::reset()
{
    m_rankCounts.clear();
    const QString kbase = m_book._id.isEmpty() ? m_kbaseId : m_book.kbid;
    const QMap<int, QString> names = VeKbases::instance()->rankNames(kbase);
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
        VeRankCountInfo info;
        info.name = it.value();
        m_rankCounts.insert(it.key(), info);
    }
}

// Asks for counts without resetting the rows, so the old bars stay on screen until the answer
// comes.
void VeStatWidget::request()
{
    VeReminderController *counter = VeReminderController::instance();
    if (!m_kbaseId.isEmpty()) {
        counter->wakeOne(VeReminderController::KbaseRanks);
    } else if (!m_book._id.isEmpty()) {
        // The book is queued before the wake: setBookId wakes nobody, and a pass started first
        // could run without this book.
        counter->setBookId(m_bookId);
        counter->wakeOne(VeReminderController::BookRanks);
    }
}

void VeStatWidget::onKbaseStatChanged(const QString &kbaseId)
{
    m_kbaseId = kbaseId;
    m_bookId.clear();
    m_book = VeBook();
    VeReminderController::instance()->wakeOne(VeReminderController::KbaseRanks);
    reset();
    updateGeometry();
    update();
}

// An unknown book starts no count, but its id stays in m_bookId, so onSyncEnded looks it up again
// after a sync.
void VeStatWidget::onBookStatChanged(const QString &bookId)
{
    m_bookId = bookId;
    m_kbaseId.clear();
    m_book = VeBooks::instance()->bookById(bookId);
    if (!m_book._id.isEmpty()) {
        VeReminderController::instance()->setBookId(bookId);
        VeReminderController::instance()->wakeOne(VeReminderController::BookRanks);
    }
    reset();
    updateGeometry();
    update();
}

void VeStatWidget::onKbaseRankCounts(const QString &kbaseId, const QVariant &counts)
{
    // The signal reaches every stat widget, whatever it shows, so the id decides. The test for an
    // empty id keeps a widget in book mode from accepting an answer without an id.
    if (kbaseId != m_kbaseId || m_kbaseId.isEmpty() || !isVisible())
        return;
    m_rankCounts = counts.value<RANK_COUNT_MAP>();
    updateGeometry();
    update();
    emit learnedCountChanged(learnedCount());
}

void VeStatWidget::onBookRankCounts(const QString &bookId, const QVariant &counts)
{
    // Compares with the loaded book rather than m_bookId, so a book that was not found takes no
    // counts.
    if (bookId != m_book._id || m_book._id.isEmpty() || !isVisible())
        return;
    m_rankCounts = counts.value<RANK_COUNT_MAP>();
    updateGeometry();
    update();
    emit learnedCountChanged(learnedCount());
}

// Runs the whole change again instead of only asking for counts, because the book and the rank
// names are read anew as well.
void VeStatWidget::onSyncEnded()
{
    if (!m_kbaseId.isEmpty())
        onKbaseStatChanged(m_kbaseId);
    else if (!m_bookId.isEmpty())
        onBookStatChanged(m_bookId);
}

void VeStatWidget::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    // Counts that came while hidden were dropped: ask again now.
    request();
}

// Sums the ranks above 0. With 3 at rank 5, 4 at rank 1, 10 at rank 0 and 2 at rank -2 the result
// is 7.
int VeStatWidget::learnedCount() const
{
    int sum = 0;
    for (auto it = m_rankCounts.cbegin(); it != m_rankCounts.cend(); ++it)
        if (it.key() > 0)
            sum += it.value().count;
    return sum;
}

QString VeStatWidget::currentKbaseName() const
{
    return VeKbases::instance()->kbaseById(m_kbaseId).name;
}

QList<VeStatWidget::Row> VeStatWidget::layoutRows(int W, int *contentHeight) const
{
    const QFontMetrics fm(font());
    const int lineHeight = std::max(fm.height(), 11);
    int labelWidth = 0;
    qint64 total = 0;
    for (auto it = m_rankCounts.cbegin(); it != m_rankCounts.cend(); ++it) {
        if (it.key() == -1)
            continue;
        labelWidth = std::max(labelWidth, fm.horizontalAdvance(it.value().name));
        // Rank -2 counts for the label width but not for the total that the bars are measured
        // against.
        if (it.key() != -2)
            total += it.value().count;
    }
    const int numberWidth = std::max(0, fm.horizontalAdvance(QString::number(total)));
    // Centres the 11 pixel bar in its line: a line of 17 gives an offset of 3, with 3 pixels left
    // below.
    const int barOffset = (lineHeight - 11) / 2;
    int top = m_topMargin;
    QList<Row> rows;
    for (int rank : kOrder) {
        const auto it = m_rankCounts.constFind(rank);
        if (it == m_rankCounts.cend())
            continue;
        // Rank 0 gets a row only for a book. For a kbase it is not drawn, yet its count is still
        // part of the total.
        if (rank == 0 && m_bookId.isEmpty())
            continue;
        Row row;
        row.rank = rank;
        row.name = it.value().name;
        row.count = it.value().count;
        row.nameRect = QRect(14, top, labelWidth, lineHeight);
        row.countRect = QRect(W - 15 - numberWidth, top, numberWidth + 1, lineHeight);
        // A QRect made from two points includes both corners. With W 400, labels 60 wide and
        // numbers 20 wide the bar runs from 80 to 359, and inner is 278, the width without one
        // pixel at each side. A count of 25 out of 100 then fills 69 pixels.
        row.barRect = QRect(QPoint(labelWidth + 20, top + barOffset),
                            QPoint(W - 21 - numberWidth, top + barOffset + 10));
        const int inner = row.barRect.right() - row.barRect.left() - 1;
        // 64 bits: a million krecords times a wide bar overflows an int.
        row.fillWidth = total != 0 && inner > 0 ? int(qint64(inner) * row.count / total) : 0;
        rows.append(row);
        top += lineHeight + m_vspacing;
    }
    // The spacing after the last row is included: two rows of 17 with margin 6 and spacing 8 give
    // 56.
    if (contentHeight)
        *contentHeight = top;
    return rows;
}

QSize VeStatWidget::sizeHint() const
{
    layoutRows(width(), &m_contentHeight);
    return QSize(0, m_contentHeight);
}

QSize VeStatWidget::minimumSizeHint() const
{
    return QSize(0, 139);
}

void VeStatWidget::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setFont(font());
    const QList<Row> rows = layoutRows(width(), &m_contentHeight);
    for (const Row &row : rows) {
        p.setPen(kTextColor);
        p.drawText(row.nameRect, Qt::AlignLeft | Qt::AlignVCenter, row.name);
        p.drawText(row.countRect, Qt::AlignRight | Qt::AlignVCenter, QString::number(row.count));
        // A pen of width 0 is cosmetic, drawn one pixel wide at any scale. Its width() is 0, so
        // the white fill below takes the full bar rectangle.
        const QPen pen(m_frameColor, 0);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(row.barRect);
        p.fillRect(row.barRect.adjusted(0, 0, -pen.width(), -pen.width()), Qt::white);
        // The colour goes on last, over the white. A share too small for one pixel rounds down to
        // 0 and leaves the bar white.
        if (row.fillWidth > 0)
            p.fillRect(QRect(row.barRect.left() + 1, row.barRect.top() + 1, row.fillWidth,
                             row.barRect.height() - 2),
                       scoreLevelColor(row.rank));
    }
}

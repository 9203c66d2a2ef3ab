/*
 * Shows a prompt text as a grid of equal cells, where a hidden character appears as an empty box
 * until it is revealed. setPrompt() reduces the HTML to plain text and rebuildCells() turns that
 * into the cell list all other methods work on. Painting stores each cell's rectangle, and the
 * mouse handlers look up those rectangles to find the cell that was hit. Reveals change only the
 * cells' flags and ask for a repaint.
 */
#include "reciteprompter.h"

#include "uxskinitemmodel.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRegExp>
#include <QTextOption>

RecitePrompter::RecitePrompter(QWidget *parent) : QLabel(parent)
{
    connect(this, &RecitePrompter::cellHitted, this, &RecitePrompter::onCellClicked);
    connect(UxSkinItemModel::instance(), &UxSkinItemModel::fontSizeChanged, this,
            &RecitePrompter::onFontSizeChanged);
}

RecitePrompter::~RecitePrompter() = default;

// Latin-1, the punctuation blocks and the half- and full-width forms are never hidden. The
// ideographic full stop U+3002 stays readable, for example, while the character U+4E2D becomes a
// box.
bool RecitePrompter::isAlwaysShown(QChar c)
{
    const ushort u = c.unicode();
    return u < 0x100 || (u >= 0x2000 && u <= 0x206F) || (u >= 0x2E00 && u <= 0x2E7F) ||
           (u >= 0x3000 && u <= 0x303F) || (u >= 0xFF00 && u <= 0xFFEF);
}

void RecitePrompter::setPrompt(const QString &prompt)
{
    // m_prompt holds the converted text, not the HTML. Passing that stored text back in skips the
    // conversion and only rebuilds the cells.
    if (prompt != m_prompt) {
        m_prompt = prompt;
        m_firstPending = true;
        auto pattern = [](const char *re) {
            return QRegExp(QLatin1String(re), Qt::CaseInsensitive, QRegExp::RegExp);
        };
        m_prompt.replace(pattern("<\\ {0,}\\/p>"), QStringLiteral("\n"));
        m_prompt.replace(pattern("<\\ {0,}\\/div>"), QStringLiteral("\n"));
        // Runs of line feeds are merged before <br> is converted, so nested closing tags give one
        // break while explicit blank lines survive: "a</p></div>b" becomes two lines, "a<br><br>b"
        // keeps an empty line between them.
        while (m_prompt.contains(QLatin1String("\n\n")))
            m_prompt.replace(QLatin1String("\n\n"), QLatin1String("\n"));
        m_prompt.replace(pattern("<br\\ {0,}\\/?>"), QStringLiteral("\n"));
        // Has to come last, since it would also remove the tags that the steps above turn into
        // line breaks.
        m_prompt.remove(pattern("<([^>]*)>"));
    }
    rebuildCells();
    updateGeometry();
    update();
}

void RecitePrompter::rebuildCells()
{
    // The skin's style sheet sets the font the cells are measured with.
    ensurePolished();
    // The cell size comes from the widest and the tallest character, plus 4 and 6 pixels. With a
    // widest box of 14 each cell is 18 wide. If nothing is printable the width stays 0, which the
    // painting and height code test before dividing by it.
    m_cells.clear();
    m_cellWidth = 0;
    m_cellHeight = 0;
    const QFontMetrics metrics(font());
    for (const QChar c : qAsConst(m_prompt)) {
        PrompterCell cell;
        cell.character = c;
        if (c == QLatin1Char('\n')) {
            cell.lineBreak = true;
        } else if (c.isPrint()) {
            const QRect box = metrics.boundingRect(c);
            m_cellWidth = qMax(m_cellWidth, box.width() + 4);
            m_cellHeight = qMax(m_cellHeight, box.height() + 6);
            cell.alwaysShown = isAlwaysShown(c);
        } else {
            // Other control characters get no cell, so a cell index is not always an index into
            // m_prompt.
            continue;
        }
        m_cells.append(cell);
    }
}

void RecitePrompter::setTopMargin(int margin)
{
    m_topMargin = margin;
    updateGeometry();
    update();
}

// The first call reveals two cells, one from each end; later calls add one at a time from the
// front. With four hideable cells the order is 0 and 3, then 1, then 2.
void RecitePrompter::showSomePrompt()
{
    if (m_firstPending) {
        firstShowPrompt();
    } else {
        for (PrompterCell &cell : m_cells) {
            if (cell.hideable() && !cell.shown) {
                cell.shown = true;
                break;
            }
        }
    }
    update();
}

void RecitePrompter::showAllPrompt(bool show)
{
    for (PrompterCell &cell : m_cells) {
        if (cell.hideable())
            cell.shown = show;
    }
    update();
    // Hiding everything arms the two-ended first reveal again; showing everything disarms it.
    m_firstPending = !show;
}

void RecitePrompter::firstShowPrompt()
{
    m_firstPending = false;
    for (PrompterCell &cell : m_cells) {
        if (cell.hideable() && !cell.shown) {
            cell.shown = true;
            break;
        }
    }
    // Searches from the end for a cell still hidden. With a single hideable cell the loop above
    // has already shown it, and nothing more happens here.
    for (int i = m_cells.size() - 1; i >= 0; --i) {
        PrompterCell &cell = m_cells[i];
        if (cell.hideable() && !cell.shown) {
            cell.shown = true;
            break;
        }
    }
}

void RecitePrompter::showCell(int first, int last)
{
    if (first < 0)
        return;
    // Reveals from the start of the text up to last, so no gap stays hidden before the cell that
    // was hit. An index past the end stops at the last cell.
    for (int i = 0; i <= last && i < m_cells.size(); ++i) {
        if (m_cells[i].hideable())
            m_cells[i].shown = true;
    }
}

// The first hit only gives the two-ended reveal, whichever cell was hit. Later hits open the text
// up to that cell.
void RecitePrompter::onCellClicked(int index)
{
    if (m_firstPending)
        firstShowPrompt();
    else
        showCell(0, index);
    update();
}

void RecitePrompter::onFontSizeChanged()
{
    setPrompt(m_prompt);
}

// Must wrap exactly as paintEvent() does, or the height given to the layout will not fit the drawn
// rows. With width 100 and cells of 18, available is 90, so a row takes 5 cells and 12 cells need
// 3 rows.
int RecitePrompter::lineCount(int width) const
{
    // Only called with a positive cell width.
    const int available = width - width % m_cellWidth;
    int lines = 1;
    int x = 0;
    for (const PrompterCell &cell : m_cells) {
        if (cell.lineBreak) {
            ++lines;
            x = 0;
            continue;
        }
        if (x + m_cellWidth > available) {
            ++lines;
            x = 0;
        }
        x += m_cellWidth;
    }
    return lines;
}

// The size without any wrapping: the longest line by the number of lines. "ab\ncde" asks for 3
// cells across and 2 rows.
QSize RecitePrompter::sizeHint() const
{
    if (m_cells.isEmpty())
        return QSize(0, 0);
    int breaks = 0;
    int run = 0;
    int longest = 0;
    for (const PrompterCell &cell : m_cells) {
        if (cell.lineBreak) {
            ++breaks;
            run = 0;
        } else {
            longest = qMax(longest, ++run);
        }
    }
    return QSize(qMax(0, m_cellWidth) * longest,
                 m_topMargin + qMax(0, m_cellHeight) * (breaks + 1) + 2);
}

int RecitePrompter::heightForWidth(int width) const
{
    if (m_cellWidth <= 0)
        return m_topMargin + 2;
    return m_topMargin + m_cellHeight * lineCount(width) + 2;
}

// Relies on the rectangles of the last paint, so a cell not painted yet cannot be hit. Characters
// that are always shown send no signal.
void RecitePrompter::hitTest(const QPoint &pos)
{
    if (!cellHitsEnabled)
        return;
    for (int i = 0; i < m_cells.size(); ++i) {
        if (m_cells.at(i).rect.contains(pos)) {
            if (!m_cells.at(i).alwaysShown)
                emit cellHitted(i);
            break;
        }
    }
}

void RecitePrompter::mousePressEvent(QMouseEvent *event)
{
    hitTest(event->pos());
    QLabel::mousePressEvent(event);
}

// Without mouse tracking, Qt sends move events only while a button is held, so dragging across the
// boxes reveals text as the pointer goes.
void RecitePrompter::mouseMoveEvent(QMouseEvent *event)
{
    hitTest(event->pos());
    QLabel::mouseMoveEvent(event);
}

void RecitePrompter::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    if (m_cellWidth <= 0)
        return;
    QPainter painter(this);
    const int available = width() - width() % m_cellWidth;
    int x = 0;
    int y = m_topMargin;
    const QTextOption option;
    for (PrompterCell &cell : m_cells) {
        if (cell.lineBreak) {
            y += m_cellHeight;
            x = 0;
            continue;
        }
        if (x + m_cellWidth > available) {
            y += m_cellHeight;
            x = 0;
        }
        if (cell.shown || cell.alwaysShown) {
            // The rectangle is stored for hitTest() as well as used for drawing, so a change to
            // the layout here also moves the clickable area.
            cell.rect = QRect(x, y - 2, m_cellWidth, m_cellHeight);
            painter.drawText(cell.rect, QString(cell.character), option);
        } else {
            // The box is drawn smaller than its cell, which leaves a gap between neighbouring
            // boxes.
            cell.rect = QRect(x + 1, y + 1, m_cellWidth - 2, m_cellHeight - 2);
            painter.drawRect(cell.rect);
        }
        x += m_cellWidth;
    }
}

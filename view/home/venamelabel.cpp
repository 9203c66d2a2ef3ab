#include "venamelabel.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QStringList>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

VeNameLabel::VeNameLabel(QWidget *parent) : QLabel(parent)
{
    // Names come from the server: shown as text, never as markup.
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void VeNameLabel::setName(const QString &name)
{
    m_name = name;
    updateGeometry();
    showFitting();
}

QString VeNameLabel::shownText(int width) const
{
    if (m_name.isEmpty() || width <= 0)
        return m_name;
    QTextLayout layout(m_name, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines << m_name.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    if (lines.size() <= 1)
        return m_name;
    // Broken between words only, the label wraps the name as the lines do.
    bool betweenWords = true;
    for (int i = 0; i + 1 < lines.size(); ++i)
        betweenWords = betweenWords && lines.at(i).endsWith(QLatin1Char(' '));
    if (lines.size() <= kLines && betweenWords)
        return m_name;
    QStringList shown;
    int taken = 0;
    for (int i = 0; i < lines.size() && i < kLines - 1; ++i) {
        shown << lines.at(i).trimmed();
        taken += int(lines.at(i).size());
    }
    const QString rest = m_name.mid(taken).trimmed();
    shown << (lines.size() <= kLines
                  ? rest
                  : QFontMetrics(font()).elidedText(rest, Qt::ElideRight, width));
    return shown.join(QLatin1Char('\n'));
}

int VeNameLabel::horizontalExtra() const
{
    const QMargins margins = contentsMargins();
    return margins.left() + margins.right() + 2 * margin();
}

int VeNameLabel::verticalExtra() const
{
    const QMargins margins = contentsMargins();
    return margins.top() + margins.bottom() + 2 * margin();
}

QSize VeNameLabel::sizeHint() const
{
    // The lines are laid out in fractions of a pixel: round the name's width up.
    const int width =
        int(std::ceil(QFontMetricsF(font()).horizontalAdvance(m_name))) + horizontalExtra();
    return {width, heightForWidth(width)};
}

QSize VeNameLabel::minimumSizeHint() const
{
    // The name's longest word, but no more than a few letters' room: the
    // rest of the banner comes first, and the name gives way with its
    // ellipsis.
    const QFontMetrics metrics(font());
    int word = 0;
    for (const QString &part : m_name.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        word = std::max(word, metrics.horizontalAdvance(part));
    const int width = std::min(word, 8 * metrics.averageCharWidth()) + horizontalExtra();
    return {width, heightForWidth(width)};
}

int VeNameLabel::heightForWidth(int width) const
{
    const int text = width - horizontalExtra();
    const QFontMetrics metrics(font());
    const QRect bounds = metrics.boundingRect(QRect(0, 0, std::max(text, 1), 1 << 16),
                                              int(alignment()) | Qt::TextWordWrap,
                                              shownText(text));
    return std::max(bounds.height(), metrics.height()) + verticalExtra();
}

void VeNameLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    showFitting();
}

void VeNameLabel::showEvent(QShowEvent *event)
{
    QLabel::showEvent(event);
    showFitting();
}

void VeNameLabel::showFitting()
{
    // Until it is shown the label has no width of its own to fit.
    const QString shown =
        isVisible() ? shownText(contentsRect().width() - 2 * margin()) : m_name;
    if (text() != shown)
        setText(shown);
    // A tooltip is rich text when it looks like markup: escape it.
    const QString tip = shown == m_name ? QString() : m_name.toHtmlEscaped();
    if (toolTip() != tip)
        setToolTip(tip);
}

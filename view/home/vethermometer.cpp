/*
 * Keeps the temperature as a whole number of tenths in the progress bar and its text in a child
 * label. setValue changes both and asks for a repaint; paintEvent then places the label, so
 * margins and size take effect there.
 */
#include "vethermometer.h"

#include <QCommonStyle>
#include <QLabel>
#include <QPalette>
#include <QVariant>

// QWidget::setStyle does not take ownership, so m_style keeps the style alive.
VeThermometer::VeThermometer(QWidget *parent)
    : QProgressBar(parent), m_style(new QCommonStyle)
{
    setStyle(m_style.get());
    // The common style paints from the palette: a warm fill in a pale tube.
    QPalette tube = palette();
    tube.setColor(QPalette::Highlight, QColor(240, 122, 74));
    tube.setColor(QPalette::Base, QColor(255, 255, 255, 90));
    tube.setColor(QPalette::Window, QColor(255, 255, 255, 90));
    setPalette(tube);
    setRange(300, 500);
    setTextVisible(false);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("lbhardvalue"));
}

VeThermometer::~VeThermometer()
{
    // The style must outlive its last use by this widget.
    setStyle(nullptr);
}

// Hides the int version of QProgressBar, so a call through a base pointer would leave the label
// unchanged. 36.5 is stored as 365.
void VeThermometer::setValue(double degrees)
{
    const int value = int(degrees * 10.0);
    setProperty("full", QVariant(value == maximum()));
    m_label->setText(QString::number(degrees, 'f', 1) + tr("'C"));
    m_label->adjustSize();
    QProgressBar::setValue(value);
    update();
}

QString VeThermometer::chunkMargin() const
{
    return QStringLiteral("%1,%2,%3,%4").arg(m_top).arg(m_right).arg(m_bottom).arg(m_left);
}

// Expects top, right, bottom and left separated by spaces; any other number of parts changes
// nothing.
void VeThermometer::setChunkMargin(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 4)
        return;
    m_top = parts[0].toInt();
    m_right = parts[1].toInt();
    m_bottom = parts[2].toInt();
    m_left = parts[3].toInt();
    update();
}

void VeThermometer::paintEvent(QPaintEvent *event)
{
    QProgressBar::paintEvent(event);
    const QRect contents = contentsRect();
    const int span = maximum() - minimum();
    // Before the first value the bar reads one below its minimum, so it is raised to 300. At 400,
    // with a width of 220, side margins of 10 and a label 40 wide, x is 100 + 10 - 20 = 90.
    const int v = value() < minimum() ? minimum() : value();
    const int x = contents.left() +
                  (v - minimum()) * (contents.width() - m_right - m_left) / (span ? span : 1) +
                  m_left - m_label->frameGeometry().width() / 2;
    // Kept inside the bar, so the value is never cut at either end.
    m_label->move(qBound(0, x, qMax(0, width() - m_label->frameGeometry().width())), m_top);
}

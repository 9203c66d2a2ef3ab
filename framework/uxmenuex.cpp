/*
 * Lets QMenu paint the whole menu first, then paints over each visible marked action with its
 * family name, drawn in that font.
 */
#include "uxmenuex.h"

#include <QAction>
#include <QPainter>

const QString UxMenuEx::FontMenu = QStringLiteral("$$FontMenu$$");

void UxMenuEx::paintEvent(QPaintEvent *event)
{
    QMenu::paintEvent(event);
    QPainter painter(this);
    for (QAction *action : actions()) {
        if (!action->isVisible() || action->text() != FontMenu)
            continue;
        // The left 20 pixels stay free for the check mark.
        const QRect rect = actionGeometry(action).adjusted(20, 2, -2, -2);
        // Covers the marker text QMenu has just drawn, which would otherwise show behind the
        // sample.
        painter.fillRect(rect, painter.background());
        const QFont saved = painter.font();
        QFont sample(action->data().toString());
        painter.setFont(sample);
        painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         action->data().toString());
        painter.setFont(saved);
    }
}

/*
 * Collects log lines in m_buffer and redraws the view from it on a timer. onNewLog appends a line
 * and starts the timer; onMoveBottom draws the whole buffer, scrolls to its end and stops the
 * timer. Clearing empties buffer and view together, or the next redraw would bring the old lines
 * back.
 */
#include "velogsheet.h"

#include "apppref.h"
#include "velog.h"
#include "vesessioncontroller.h"

#include <QAction>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>

VeLogSheet::VeLogSheet(QWidget *parent) : VeSheet(parent)
{
    setTitle(tr("log view"));
    m_view = new QTextEdit(this);
    m_view->setObjectName(QStringLiteral("logView"));
    m_view->setFocusPolicy(Qt::StrongFocus);
    m_view->setReadOnly(true);
    m_clear = addBottomBarAction(tr("Clear Log"), QString(), false);
    connect(m_clear, &QAction::triggered, this, &VeLogSheet::onClearLog);
    setCenterWidget(m_view);
    connect(VeLog::instance(), &VeLog::newLog, this, &VeLogSheet::onNewLog, Qt::QueuedConnection);
    m_view->setPlainText(VeLog::instance()->lastLog(100));
    m_timer = new QTimer(this);
    m_timer->setInterval(200);
    connect(m_timer, &QTimer::timeout, this, &VeLogSheet::onMoveBottom);
    connect(VeSessionController::instance(), &VeSessionController::loginSucceed, this,
            &VeLogSheet::onLoginSucceed);
    m_fixedBackText = false;
}

VeLogSheet::~VeLogSheet() = default;

void VeLogSheet::onOK()
{
    VeSheet::onOK();
}

void VeLogSheet::onNewLog(const QString &line)
{
    // The size is tested before the append, so the buffer may pass the limit by one line: at 61440
    // characters the line is still added, at 61441 the old text goes first.
    if (m_buffer.size() > kBufferLimit)
        m_buffer.clear();
    m_buffer += line;
    // Starting a running timer restarts its 200 ms: lines at 0, 150 and 300 ms give one redraw at
    // about 500 ms.
    m_timer->start();
}

void VeLogSheet::onMoveBottom()
{
    m_view->setHtml(m_buffer);
    if (m_view->isVisible()) {
        m_view->moveCursor(QTextCursor::End);
        m_view->ensureCursorVisible();
    }
    m_timer->stop();
}

void VeLogSheet::onClearLog()
{
    m_buffer.clear();
    m_view->clear();
}

void VeLogSheet::onLoginSucceed()
{
    const QString userId = AppPref::instance()->userId();
    if (userId != m_lastUserId) {
        m_lastUserId = userId;
        m_view->setPlainText(QString());
    }
}

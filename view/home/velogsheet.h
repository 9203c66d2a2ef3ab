#pragma once

#include "vesheet.h"

class QAction;
class QTextEdit;
class QTimer;

// The diagnostic page of log lines as they are written: the lines gather in
// a bounded buffer and the view is redrawn once per burst.
class VeLogSheet : public VeSheet
{
    Q_OBJECT
public:
    explicit VeLogSheet(QWidget *parent = nullptr);
    ~VeLogSheet() override;

    void onOK() override;

    QTextEdit *view() const { return m_view; }
    QString buffer() const { return m_buffer; }
    QTimer *refreshTimer() const { return m_timer; }
    QAction *clearAction() const { return m_clear; }

    // Past this many characters the buffer is emptied before the next line.
    static const int kBufferLimit = 61440;

private slots:
    void onNewLog(const QString &line);
    void onLoginSucceed();
    void onMoveBottom();
    void onClearLog();

private:
    QTextEdit *m_view;
    QAction *m_clear;
    QString m_lastUserId;
    QTimer *m_timer;
    QString m_buffer;
};

#pragma once

#include "task_item.h"

#include <QFrame>
#include <QStringList>
#include <QVariant>

#include <vector>

class Ui_veusertasksfm;
class UxSkin;

// The home page's reminder line: nothing studied, today's plan done, or the
// new items and reviews still to do, with a Review button. A click on the
// texts opens the remind dialog.
class VeUserRemind : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(QString remindColors READ remindColors WRITE setRemindColors)
public:
    explicit VeUserRemind(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~VeUserRemind() override;

    void loadData();
    void reset();
    int reviewCount(const QString &kbaseId) const;
    std::vector<QString> reviewKbaseIds() const;
    int state() const { return m_state; }
    int reviewTotal() const { return m_reviewTotal; }
    int newTotal() const { return m_newTotal; }
    QString remindColors() const;
    void setRemindColors(const QString &text);
    Ui_veusertasksfm *form() const { return ui; }

signals:
    void reviewKbase(const QString &kbaseId);

public slots:
    void initPanel();
    void onUpdatePanel();
    void onTaskInfoChanged(const QVariant &tasks);

private slots:
    void showRemindDlg();
    void onReviewKbase(const QString &kbaseId);
    void onReviewKbase();

private:
    Ui_veusertasksfm *ui;
    int m_reviewTotal = 0;
    int m_newTotal = 0;
    int m_state = 0;
    TASKMAP m_tasks;
    QStringList m_remindColors;
};

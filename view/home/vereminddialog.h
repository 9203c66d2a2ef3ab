#pragma once

#include "task_item.h"
#include "uxdialog.h"

#include <QMap>

#include <vector>

class QVBoxLayout;

// Today's task of every kbase, with a Study and a Review button per kbase.
// Made on each request and deleted when it closes.
class VeRemindDialog : public UxDialog
{
    Q_OBJECT
public:
    explicit VeRemindDialog(Qt::WindowFlags flags = Qt::WindowFlags());
    ~VeRemindDialog() override;

    void drawRemindItem(const TASKMAP &tasks);
    void drawEmptyTip();
    // The first of the books that still has unlearned items; "" when none.
    static QString bookIdForLearn(const std::vector<QString> &bookIds, const QString &kbaseId);
    const QMap<int, int> &studyCounts() const { return m_studyCounts; }

signals:
    void reviewKbase(const QString &kbaseId);
    void learnBookByNum(int mode, int count, const QString &bookId);

public slots:
    void hideRemind();
    void onReviewKbase(int kbaseLocalId);
    void onStudyKbaseDlg(int kbaseLocalId);

private:
    void initRemindDlg();

    QVBoxLayout *m_itemsLayout = nullptr;
    QMap<int, int> m_studyCounts;
};

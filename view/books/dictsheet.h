#pragma once

#include "vesheet.h"

class DictView;
class QAction;
class QListWidgetItem;

// The "Dict" sheet: the dictionary view with "remember" and "Clear Cache".
class DictSheet : public VeSheet
{
    Q_OBJECT

public:
    explicit DictSheet(QWidget *parent = nullptr);

    DictView *view() const { return m_view; }
    QAction *rememberAction() const { return m_remember; }
    QAction *clearCacheAction() const { return m_clearCache; }

    // Resets the sheet before a showing.
    void start();
    void onOK() override;

signals:
    // Leaving the sheet after a rank change or "remember".
    void dictFinished();

public slots:
    void onStudy();
    void emptyHisRec();
    void onItemChanged(QListWidgetItem *item);
    void slotUpdateButtonUi(bool enabled);

private:
    DictView *m_view = nullptr;
    QAction *m_remember = nullptr;
    QAction *m_clearCache = nullptr;
};

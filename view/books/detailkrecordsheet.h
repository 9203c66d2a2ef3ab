#pragma once

#include "vesheet.h"

#include <QList>
#include <QMap>
#include <QVector>

struct VeKrecord;
class QLabel;
class QShortcut;
class QVBoxLayout;

// One card of a book at a time, in the question panel of its type in the
// detail form. Opened from a book's card list it browses the whole book
// (first / previous / next / last, hot keys, the position n/m); opened from
// a picture it shows that one card on that picture, browsing off.
class DetailKrecordSheet : public VeSheet
{
    Q_OBJECT

public:
    explicit DetailKrecordSheet(QWidget *parent = nullptr);

    void enter(const QString &bookId, int krecordId, int subIndex, bool browse);
    void switchTo(int position, int subIndex);
    void setHotKeyActionEnabled(bool enabled);

    int current() const { return m_current; }
    QWidget *currentPanel() const { return m_currentPanel; }
    QLabel *progressLabel() const { return m_progress; }
    QList<QAction *> navigationActions() const { return {m_first, m_previous, m_next, m_last}; }
    QList<QShortcut *> hotKeys() const { return m_shortcuts; }

    void onOK() override;

public slots:
    void onToFirstItem();
    void onToPreItem();
    void onToNextItem();
    void onToLastItem();
    void slotHotKeyAction();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QAction *addNavigation(const QString &text, const char *objectName, const QString &keyHint,
                           void (DetailKrecordSheet::*slot)());
    void initHotKey();
    void clearHotKeys();
    QWidget *getMatchedQPanel(const VeKrecord &krecord);
    void updateContent(const VeKrecord &krecord, int subIndex);
    // Puts the panel into the centre area in place of the current one; with
    // nullptr the centre stays empty.
    void showPanel(QWidget *panel);
    void updateProgress();
    void updateUI();
    void forwardPageKey(int key);

    bool m_browse = false;
    int m_current = -1;
    QString m_bookId;
    QWidget *m_currentPanel = nullptr;
    QLabel *m_progress = nullptr;
    QAction *m_first = nullptr;
    QAction *m_previous = nullptr;
    QAction *m_next = nullptr;
    QAction *m_last = nullptr;
    QVector<int> m_ids;
    QList<QShortcut *> m_shortcuts;
    QMap<int, QWidget *> m_panels;
    QVBoxLayout *m_panelLayout = nullptr;
};

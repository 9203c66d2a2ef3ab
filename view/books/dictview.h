/*
 * Declares the dictionary widget that DictSheet embeds. The sheet drives it through onClear, learn
 * and onClearHistory, and hears back through two signals and the dynamic property "rankChanged".
 * Construction does not report the history state, so an owner connects first and then calls
 * onUpdateUiState.
 */
#pragma once

#include "vekrecord.h"

#include <QFrame>

class HistoryListWidget;
class QAction;
class QListWidgetItem;
class QMenu;
class QTimer;
class QuestionBase;
class Ui_dictView;

// The dictionary: the word field with its history popup, the matching
// headwords with their ranks, and the record of the chosen word.
class DictView : public QFrame
{
    Q_OBJECT

public:
    explicit DictView(QWidget *parent = nullptr);
    ~DictView() override;

    Ui_dictView *form() const { return ui; }
    HistoryListWidget *historyWidget() const { return m_history; }
    QuestionBase *questionPanel() const { return m_panel; }
    QMenu *studyLevelMenu() const { return m_menu; }
    bool exactMatch() const { return m_exactMatch; }

    void showTip(bool show);
    void setKrecord(const VeKrecord &record);
    void showWord(const QString &id);
    void historyWidgetPosition();
    void initStudyLevelMenu();
    static QString tipText();

signals:
    // The item is null when the list has no current row. Also sent when the current row's rank
    // changes.
    void currentItemChange(QListWidgetItem *item);
    void sglUpdateButtonUi(bool enabled);

public slots:
    void onClear();
    void learn();
    void onClearHistory();
    void onUpdateUiState();
    void onMenuTriggered(QAction *action);
    void slotSelectedHisItem(QListWidgetItem *item);
    void onTextChanged(const QString &text);
    void onItemSelected();
    void onSearch();
    void onSelectWord();
    void onHistoryWidget();
    void hilightWord();
    void slotPopupMenu(QListWidgetItem *item);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    Ui_dictView *ui = nullptr;
    HistoryListWidget *m_history = nullptr;
    // Null until setKrecord gets the first record with content; reused from then on.
    QuestionBase *m_panel = nullptr;
    // Owned by DictDelegate and shared per kbase; this view must not delete it.
    QMenu *m_menu = nullptr;
    QTimer *m_searchTimer = nullptr;
    QTimer *m_selectionTimer = nullptr;
    // Set by a search whose first match equals the text, or by selecting a row.
    bool m_exactMatch = false;
};

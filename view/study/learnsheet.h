#pragma once

#include "questiontype.h"
#include "vesheet.h"

#include <QMap>
#include <QPointer>
#include <QVector>

struct VeKrecord;
class QButtonGroup;
class QFrame;
class QLabel;
class QProgressBar;
class QScrollArea;
class QSplitter;
class QTabWidget;
class QTextEdit;
class QTimer;
class QToolButton;
class StudyOptionSheet;
class UxMessageBox;
class VeCloudWidget;
class VeComboBox;
class VeLearnController;
class VeLearnFinishDialog;
class VeLearnTimer;
class VeScrollAdWidget;

// The text a cloud entry shows for an item: 2 its notes1, 1 its first
// meaning, otherwise nothing; an empty result falls back to the question.
QString cloudText(const VeKrecord &item, int kind);

// The full-window study screen: one krecord at a time in its question panel,
// the clock, rank, bars and counters, the four answer buttons, and the notes
// and item cloud below. It drives the study controller and the study clock.
class LearnSheet : public VeSheet
{
    Q_OBJECT
public:
    explicit LearnSheet(QWidget *parent = nullptr);
    ~LearnSheet() override;

    void setOptionSheet(StudyOptionSheet *sheet);

    void onOK() override;
    void onCancel() override;

    // Read by tests and the skins.
    int state() const { return uiState; }
    bool isAnswerVisible() const { return answerVisible; }
    QWidget *currentQuestionPanel() const { return currentPanel; }
    QButtonGroup *buttons() const { return answerButtons; }
    QTimer *pauseTimerObject() const { return pauseTimer; }
    QTabWidget *tabs() const { return notesTabs; }
    VeCloudWidget *cloudWidget() const { return cloud; }
    VeComboBox *rankComboBox() const { return rankCombo; }
    QLabel *lastLearned() const { return lastLearnedLabel; }
    QSplitter *learnSplitter() const { return splitter; }
    static VeLearnFinishDialog *finishDialog();
    static QString notesStyle();

    bool itemNeedShowAnswer(const VeKrecord &item, int level);

signals:
    void learnFinished();

public slots:
    void start(int mode, int count, int reviewCount, const QString &bookId, const QString &kbaseId);

protected:
    bool eventFilter(QObject *object, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

protected slots:
    void onLearnButtonClicked(int id);
    void onKbaseIdChanged(const QString &kbid);
    void onMarkAs(int index);
    void onManualFinished(bool right);
    void onSplitterMoved();
    void onFinishBtnClicked();
    void onAllLearned();
    void onMsgClicked(int button) override;
    void onFinish(int more);

private slots:
    void moveNext();
    void onKrecordVisible(int first, int count);
    void onCloudSelectionChanged(int index);
    void onRemoveKrecord(int index);
    void onLearnTimerChanged(uint secs);
    void onShowNotes(bool show, bool unused);
    void onAnswerDidDisappear();
    void onAnswerDidAppear();
    void onItemCountChanged(int n);

private:
    void createUi();
    void onStart();
    void resetItem();
    void updateItem();
    void updateTitle(const VeKrecord &item);
    void updateLastLearned();
    void updateCloudKind(const VeKrecord &item, int level);
    void updateUiForCurrentQuestion(const VeKrecord &item);
    QWidget *getMatchedQPanel(const VeKrecord &item);
    void changeUiState(int state);
    void goNext();
    void setAnswerInputEnabled(bool enabled);
    // Ends the run: the page goes to the save thread, which is waited for.
    // True when the run changed something.
    bool endRun();
    void reportFailedSave();
    QString renderNotes(QString text) const;
    QString assembleNotes() const;

    QLabel *titleLabel = nullptr;
    QLabel *learnedCountLabel = nullptr;
    QLabel *totalCountLabel = nullptr;
    QFrame *countFrame = nullptr;
    QLabel *hourLabel = nullptr;
    QLabel *minuteLabel = nullptr;
    QLabel *secondLabel = nullptr;
    QToolButton *finishButton = nullptr;
    VeComboBox *rankCombo = nullptr;
    QLabel *lastLearnedLabel = nullptr;
    QProgressBar *levelBar = nullptr;
    QProgressBar *difficultyBar = nullptr;
    QButtonGroup *answerButtons = nullptr;
    QTabWidget *notesTabs = nullptr;
    QScrollArea *cloudScrollArea = nullptr;
    VeCloudWidget *cloud = nullptr;
    QTextEdit *notesText = nullptr;
    QLabel *notesTip = nullptr;
    StudyOptionSheet *optionSheet = nullptr;
    VeLearnController *controller = nullptr;
    QSplitter *splitter = nullptr;
    QFrame *questionFrame = nullptr;
    QWidget *currentPanel = nullptr;
    QMap<VE_QUESTION_TYPE, QWidget *> panels;
    VeScrollAdWidget *ticker = nullptr;
    bool answerVisible = false;
    VeLearnTimer *learnTimer = nullptr;
    bool showCloudTab = true;
    QString bookId;
    bool renderNotesFlag = true;
    int uiState = 0;
    QVector<int> autoShownIndexes;
    QTimer *pauseTimer = nullptr;
    int pauseYes = 1000;
    int pauseNo = -1;
    bool revealByButton = false;
    bool inputHeld = false;
    bool saveFailureShown = false;
    bool runOpen = false; // from start to the first exit
    QPointer<UxMessageBox> finishQuestion;
};

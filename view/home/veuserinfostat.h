#pragma once

#include <QFrame>
#include <QPointer>

class Ui_Form;
class VeChangeKbaseDialog;
class VeStatBarDialog;

// The home page's study statistics: level, study times, learned and finished
// counts and the rank bars of one chosen kbase, which it makes AppPref's
// current kbase. Under 480 pixels wide the bars move into a dialog.
class VeUserinfoStat : public QFrame
{
    Q_OBJECT
public:
    explicit VeUserinfoStat(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~VeUserinfoStat() override;

    QString getKbaseId() const { return m_kbaseId; }
    void initKbaseId();
    static QString formatStudyTime(unsigned int seconds, int precision);
    Ui_Form *form() const { return ui; }
    VeChangeKbaseDialog *kbaseDialog() const { return m_kbaseDialog; }
    VeStatBarDialog *chartDialog() const { return m_chartDialog; }

signals:
    void showTrendDialog();

public slots:
    void initPanel();
    void onLearnInfoChanged(int todaySeconds, int totalSeconds, int learnedCount,
                            int finishedCount);

protected:
    void resizeEvent(QResizeEvent *event) override;

protected slots:
    void doShowKbaseDialog();
    void doShowColorBarDialog();
    void doShowTrendDialog();
    void onKbaseChanged(const QString &kbaseId);
    void onKbaseChangedFromDlg(const QString &kbaseId);
    void onStatBarDlgClosed();
    void onCurrentBookChanged();
    void onLearnedCount(int count);

private:
    void setKbaseButton();
    void drawOrderCase();
    void drawStudyTime(int todaySeconds, int totalSeconds);
    void drawLearndInfo(int learned, int finished);

    Ui_Form *ui;
    QString m_kbaseId;
    VeChangeKbaseDialog *m_kbaseDialog = nullptr;
    VeStatBarDialog *m_chartDialog = nullptr;
};

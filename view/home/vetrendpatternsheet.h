#pragma once

#include "choice_time_trend.h"
#include "vesheet.h"

class QButtonGroup;
class QFrame;
class QPushButton;
class Ui_vetrendpatternsheet;
class UxQwtPlot;
class VeChangeKbaseDialog;

// "Learn history": one kbase's study time or counts over one of seven ranges.
// The range and the kind are remembered per user; the kbase may be changed
// here without changing the home page's.
class VeTrendPatternSheet : public VeSheet
{
    Q_OBJECT
public:
    explicit VeTrendPatternSheet(QWidget *parent = nullptr);
    ~VeTrendPatternSheet() override;

    // Charts kbaseId (the default kbase when empty).
    void start(const QString &kbaseId);

    UxQwtPlot *plot() const { return m_plot; }
    Ui_vetrendpatternsheet *form() const { return ui; }
    VeChangeKbaseDialog *kbaseDialog() const { return m_kbaseDialog; }
    QString kbaseId() const { return m_kbaseId; }
    int range() const { return m_range; }
    int setting() const { return m_setting; }

    // The stored choices of the current user; a value outside the chart's
    // ranges reads as 1.
    static int getCurUserTimeIndex();
    static int getCurUserSettingIndex();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

protected slots:
    void onTimeBtnClicked(int id);
    void onSettingBtnClicked(int id);
    void onLegendBtnClicked(int id);
    void doShowKbaseDialog();
    void onKbaseChanged(const QString &kbaseId);
    void onKbaseChangedFromDlg(const QString &kbaseId);

private:
    void initKbaseId();
    void setKbaseButton();
    void startQwtPlot();
    void resizePlot();
    void setCurButtonIndexByFocus();
    QList<QPushButton *> rangeButtonList() const;
    void clearDefaultButton();
    void setDefaultTimeButton(CHOICE_TIME_TREND range);
    static void setCurUserTimeIndex(const int &index);
    static void setCurUserSettingIndex(const int &index);

    QString m_kbaseId;
    int m_setting = 0;
    int m_range = 0;
    QButtonGroup *m_rangeButtons = nullptr;
    QButtonGroup *m_settingButtons = nullptr;
    UxQwtPlot *m_plot = nullptr;
    VeChangeKbaseDialog *m_kbaseDialog = nullptr;
    Ui_vetrendpatternsheet *ui = nullptr;
    QButtonGroup *m_legendButtons = nullptr;
};

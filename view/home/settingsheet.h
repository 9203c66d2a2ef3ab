#pragma once

#include "veuserpref.h"

#include <QFrame>

class QButtonGroup;
class Ui_settingSheet;

// The settings page's form: the current user's study preferences, each
// written at once, the skin choice, the update button and the about block.
class SettingSheet : public QFrame
{
    Q_OBJECT
public:
    explicit SettingSheet(QWidget *parent = nullptr);
    ~SettingSheet() override;

    // Shows the current user's preferences; clears changed.
    void start();
    // A preference was written since the last start().
    bool changed() const { return m_changed; }
    Ui_settingSheet *form() const { return ui; }

signals:
    void viewLicense();
    void doProductUpdate();

private slots:
    void setFirstStudyAnswer(int value);
    void setQTypeNum(int value);
    void setStudyItemOrderNum(int value);
    void setStudyPatternNum(int value);
    void onSetCurrentSkinPath(int index);
    void onSkinIndexChanged(int index);
    void onSetPauseSchemeForYes(int index);
    void onSetPauseSchemeForNo(int index);

private:
    void initSkin();
    void initAnswerShowType();
    void initPauseScheme();
    void initButtonState(const VeUserPref &pref);
    // False while the controls are being set.
    bool writing();

    Ui_settingSheet *ui;
    QButtonGroup *qtypeGroup;
    QButtonGroup *orderGroup;
    QButtonGroup *patternGroup;
    QString userId;
    bool m_changed = false;
    bool m_skinConnected = false;
};

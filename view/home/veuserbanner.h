#pragma once

#include "veuser.h"

#include <QFrame>
#include <QStringList>

class Ui_userbasicfm;

// The top strip of the home page: the user's picture, name with a Logout
// link, group and grade, the hard-index thermometer and the web-site links.
class VeUserBanner : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(QString logoutColors READ logoutColors WRITE setLogoutColors)
public:
    explicit VeUserBanner(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~VeUserBanner() override;

    // The current user's record; the main window reads its group.
    VeUser user;

    int drawGender();
    void drawUserRoles();
    void drawHardIndex();
    QString logoutColors() const;
    void setLogoutColors(const QString &text);
    Ui_userbasicfm *form() const { return ui; }

signals:
    void logoutFromUserinfo();

public slots:
    void initPanel();

protected slots:
    void logout();
    void updateLocalUser();
    void upudateLogout();

private:
    Ui_userbasicfm *ui;
    QStringList m_logoutColors;
};

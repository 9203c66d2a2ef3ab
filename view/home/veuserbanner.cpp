/*
 * Fills the banner's widgets from the singletons that hold the user id, the user records, the
 * gender and the study load. updateLocalUser copies the record into the public field user, which
 * drawUserRoles then reads, so it has to run first; drawGender and drawHardIndex ask AppPref for
 * the id themselves. The constructor draws once, initPanel draws it all again, and a skin change
 * redraws just the picture.
 */
#include "veuserbanner.h"

#include "apppref.h"
#include "ui_veuserbanner.h"
#include "uxmainwindow.h"
#include "uxskin.h"
#include "uxskinitemmodel.h"
#include "vememstat.h"
#include "veuserinfos.h"
#include "veusers.h"

#include <QPixmap>
#include <QUrl>

VeUserBanner::VeUserBanner(QWidget *parent, Qt::WindowFlags flags)
    : QFrame(parent, flags), ui(new Ui_userbasicfm),
      m_logoutColors{QStringLiteral("white"), QStringLiteral("#b2c4a4")}
{
    ui->setupUi(this);
    // Names come from the server: shown as text, never as markup.
    ui->lbvip->setTextFormat(Qt::PlainText);
    // In a narrow window the gaps and the thermometer give way before the
    // name does (VeNameLabel wraps it, and shortens one too long for its two
    // lines).
    ui->horizontalSpacer->changeSize(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    ui->horizontalSpacer_2->changeSize(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    updateLocalUser();
    drawGender();
    drawUserRoles();
    drawHardIndex();
    connect(ui->lblogout, &QLabel::linkActivated, this, &VeUserBanner::logout);
    // The form's text holds placeholders, which are swapped here; SITE_HOST gets just the host
    // part that QUrl takes out of the address.
    QString site = ui->siteUrl->text();
    const QString address = UxMainWindow::officialWebsite();
    site.replace(QLatin1String("SITE_URL"), address);
    site.replace(QLatin1String("SITE_HOST"), QUrl(address).host());
    site.replace(QLatin1String("app_key"), AppPref::instance()->product_key());
    ui->siteUrl->setText(site);
    upudateLogout();
    // The picture is a skin's: it follows the skin, also the one made
    // current after the banner was built.
    connect(UxSkinItemModel::instance(), &UxSkinItemModel::skinChanged, this,
            [this] { drawGender(); });
}

VeUserBanner::~VeUserBanner()
{
    // Frees the form helper alone; the widgets it points to are children of this frame and go with
    // it.
    delete ui;
}

void VeUserBanner::initPanel()
{
    updateLocalUser();
    drawGender();
    drawUserRoles();
    drawHardIndex();
}

void VeUserBanner::updateLocalUser()
{
    user = VeUsers::instance()->localUser(AppPref::instance()->userId());
}

int VeUserBanner::drawGender()
{
    const int gender = VeUserinfos::instance()->genderById(AppPref::instance()->userId());
    const QString name = gender == 1   ? QStringLiteral("male_50.png")
                         : gender == 2 ? QStringLiteral("female_50.png")
                                       : QStringLiteral("unknown_50.png");
    ui->lbheadimg->setPixmap(QPixmap(UxSkinItemModel::instance()->priorSkinPath(name)));
    return gender;
}

void VeUserBanner::drawUserRoles()
{
    const QString grade = VeUsers::instance()->vipNameByindex(user.vip);
    QString text;
    QString tip;
    // Group 3 shows just the grade, group 4 just the group name. Other groups show the name and,
    // if there is a grade, dots with the full text in the tooltip: "Staff" with grade "Gold" gives
    // "Staff..." and "Staff, Gold".
    if (user.grpid == 3) {
        text = grade;
    } else if (user.grpid == 4) {
        text = user.groupName;
    } else {
        text = user.groupName;
        if (!grade.isEmpty()) {
            tip = user.groupName + QStringLiteral(", ") + grade;
            text += QStringLiteral("...");
        }
    }
    // Stands after the group cases so that it overrides the label they chose.
    if (user.id == AppPref::visitorId())
        text = tr("visitor");
    ui->lbvip->setWordWrap(true);
    ui->lbvip->setText(text);
    // A tooltip is rich text when it looks like markup: escape it.
    ui->lbvip->setToolTip(tip.isEmpty() ? QString() : tip.toHtmlEscaped());
    ui->lbuname->setName(user.username);
}

void VeUserBanner::drawHardIndex()
{
    const QPair<double, uint> hard = VeMemStat::instance()->hardDegree(AppPref::instance()->userId());
    // The index is capped at 50 and rounded to one decimal, and bar and tooltip get the same
    // figure: 63.27 with 5400 seconds gives 50.0 and 1.5 hours.
    const QString value = QString::number(qMin(hard.first, 50.0), 'f', 1);
    const QString hours = QString::number(hard.second / 3600.0, 'f', 1);
    ui->pbhardindex->setValue(value.toDouble());
    ui->pbhardindex->setToolTip(tr("Hard index:") + value + QStringLiteral(" ,") + hours +
                                tr("hours per day"));
}

void VeUserBanner::upudateLogout()
{
    // The first colour is for the brackets, the second for the link.
    ui->lblogout->setText(
        QStringLiteral("<span style=\"color:%1;\">(<a href=\"#\" style=\"color:%2;\">%3</a>)</span>")
            .arg(m_logoutColors.value(0), m_logoutColors.value(1), tr("Logout")));
}

QString VeUserBanner::logoutColors() const
{
    return m_logoutColors.join(QLatin1Char(','));
}

void VeUserBanner::setLogoutColors(const QString &text)
{
    if (text.isEmpty())
        return;
    const QStringList parts = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    // upudateLogout reads both colours by position, so a text without exactly two non-empty parts
    // is ignored and the old pair stays.
    if (parts.size() != 2)
        return;
    m_logoutColors = parts;
    upudateLogout();
}

void VeUserBanner::logout()
{
    emit logoutFromUserinfo();
}

/*
 * Loads one user's study preferences into the form and writes each change straight back through
 * VeUserPrefs. The constructor fills the combo boxes before it connects them, so the filling
 * writes nothing; start() then fixes the user id and loads the values. Setting a combo box signals
 * just as a user's choice does, so the "init" property marks the loading and writing() turns such
 * signals away. The skin takes another path: it goes to the main window and does not count as a
 * changed preference.
 */
#include "settingsheet.h"

#include "apppref.h"
#include "ui_settingsheet.h"
#include "uxmainwindow.h"
#include "uxskin.h"
#include "uxskinitemmodel.h"
#include "ve.h"
#include "veapplication.h"
#include "veuserprefs.h"

#include <QButtonGroup>
#include <QSignalBlocker>

namespace {

// Null when there is no application object or it has no main window; the callers test for it.
UxMainWindow *mainWindow()
{
    VeApplication *app = VeApplication::veInstance();
    return app ? app->mainWindow() : nullptr;
}

// Numbers the buttons by their place in the list, and that number is the value stored in the
// preferences. The order in the constructor is therefore part of the data format: rb_mul_q, second
// in its list, is stored as 1.
QButtonGroup *radioGroup(QObject *owner, const QList<QAbstractButton *> &buttons)
{
    auto *group = new QButtonGroup(owner);
    for (int i = 0; i < buttons.size(); ++i)
        group->addButton(buttons.at(i), i);
    return group;
}

// A stored value without a button, such as 7 in a group of three, selects button 0. The group must
// not be empty.
void checkOrFirst(QButtonGroup *group, int id)
{
    QAbstractButton *button = group->button(id);
    if (!button)
        button = group->button(0);
    button->setChecked(true);
}

} // namespace

SettingSheet::SettingSheet(QWidget *parent) : QFrame(parent), ui(new Ui_settingSheet)
{
    ui->setupUi(this);
    initSkin();
    initAnswerShowType();
    initPauseScheme();
    Ve::initNoFocus(this);
    ui->scrollArea->viewport()->setAutoFillBackground(false);
    qtypeGroup = radioGroup(this, {ui->rb_autoset, ui->rb_mul_q, ui->rb_form_qa});
    orderGroup = radioGroup(
        this, {ui->rb_auto_seq, ui->rb_hardeasy_seq, ui->rb_easyhard_seq, ui->rb_random_seq});
    patternGroup =
        radioGroup(this, {ui->rb_auto_review, ui->rb_quick_review, ui->rb_longterm_review});

    AppPref *pref = AppPref::instance();
    ui->product_name->setText(pref->appName());
    ui->product_code->setText(pref->appKey());
    ui->version->setText(pref->appVersion());

    // currentIndexChanged has more than one overload in Qt 5, so the int one is picked by name.
    const auto indexChanged = QOverload<int>::of(&QComboBox::currentIndexChanged);
    connect(ui->answerShowType_comboBox, indexChanged, this, &SettingSheet::setFirstStudyAnswer);
    // idClicked comes from clicks only, so checkOrFirst() does not set off a write through the
    // radio groups.
    connect(qtypeGroup, &QButtonGroup::idClicked, this, &SettingSheet::setQTypeNum);
    connect(orderGroup, &QButtonGroup::idClicked, this, &SettingSheet::setStudyItemOrderNum);
    connect(patternGroup, &QButtonGroup::idClicked, this, &SettingSheet::setStudyPatternNum);
    connect(ui->view_license, &QPushButton::clicked, this, &SettingSheet::viewLicense);
    connect(ui->updateButton, &QPushButton::clicked, this, &SettingSheet::doProductUpdate);
    connect(ui->skin_comboBox, indexChanged, this, &SettingSheet::onSetCurrentSkinPath);
    connect(ui->yes_comboBox, indexChanged, this, &SettingSheet::onSetPauseSchemeForYes);
    connect(ui->no_comboBox, indexChanged, this, &SettingSheet::onSetPauseSchemeForNo);
}

SettingSheet::~SettingSheet()
{
    delete ui;
}

void SettingSheet::initSkin()
{
    // Entry 0 is the randomized choice and moves the skins down by one; onSetCurrentSkinPath()
    // takes this back with index - 1.
    ui->skin_comboBox->addItem(QCoreApplication::translate("UxMainWindow", "randomized skin"));
    UxSkinItemModel *model = UxSkinItemModel::instance();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (UxSkin *skin = model->skin(row))
            ui->skin_comboBox->addItem(skin->name(QStringLiteral("zh_CN")));
    }
}

void SettingSheet::initAnswerShowType()
{
    // The entry's index is what is loaded and saved, so these three must keep their order.
    ui->answerShowType_comboBox->addItem(tr("Auto"), 0);
    ui->answerShowType_comboBox->addItem(tr("Show"), 1);
    ui->answerShowType_comboBox->addItem(tr("Hide"), 2);
}

// The entry index doubles as the number of seconds, with 0 for no pause. "Manually" has to stay
// last, since loading and saving both find it as count() - 1.
void SettingSheet::initPauseScheme()
{
    const QString second = tr("Second");
    ui->yes_comboBox->addItem(tr("Immediately"));
    for (int i = 1; i <= 3; ++i)
        ui->yes_comboBox->addItem(QString::number(i) + second, i);
    ui->no_comboBox->addItem(tr("Immediately"));
    for (int i = 1; i <= 5; ++i)
        ui->no_comboBox->addItem(QString::number(i) + second, i);
    ui->no_comboBox->addItem(tr("Manually"), -1);
}

void SettingSheet::start()
{
    UxMainWindow *window = mainWindow();
    // The flag keeps repeated starts from connecting twice. If there is no window yet, the next
    // start() tries again.
    if (window && !m_skinConnected) {
        connect(window, &UxMainWindow::skinIndexChanged, this, &SettingSheet::onSkinIndexChanged);
        m_skinConnected = true;
    }
    // Kept for the setters, so that a later write goes to the user whose values are on show.
    userId = AppPref::instance()->userId();
    initButtonState(VeUserPrefs::instance()->userPrefById(userId));
}

void SettingSheet::initButtonState(const VeUserPref &pref)
{
    setProperty("init", true);
    ui->answerShowType_comboBox->setCurrentIndex(pref.show_new_answer);
    checkOrFirst(qtypeGroup, pref.def_qtype);
    checkOrFirst(orderGroup, pref.review_order);
    checkOrFirst(patternGroup, pref.review_pattern);
    {
        // Blocked because onSetCurrentSkinPath() does not ask writing(); without this, loading the
        // form would change the skin.
        const QSignalBlocker blocker(ui->skin_comboBox);
        UxMainWindow *window = mainWindow();
        ui->skin_comboBox->setCurrentIndex(window ? window->skinIndex() : 0);
    }

    const int yesCount = ui->yes_comboBox->count();
    const int yes = pref.pause_yes;
    // Milliseconds become an entry: 2000 selects entry 2, while 7000 lies past the four entries
    // and falls back to entry 1, one second.
    ui->yes_comboBox->setCurrentIndex(yes <= -1000 || yes / 1000 >= yesCount ? 1 : yes / 1000);

    const int noCount = ui->no_comboBox->count();
    int no = pref.pause_no;
    // Values above 999 are milliseconds, smaller ones are taken as the entry itself: 3000 and 3
    // both select entry 3. A negative value or one past five seconds, such as 8000, selects
    // "Manually".
    if (no > 999)
        no /= 1000;
    ui->no_comboBox->setCurrentIndex(no < 0 || no >= noCount - 1 ? noCount - 1 : no);

    setProperty("init", false);
    m_changed = false;
}

// Tests and marks in one call: outside loading it also sets m_changed, so call it only where a
// preference is really written.
bool SettingSheet::writing()
{
    if (property("init").toBool())
        return false;
    m_changed = true;
    return true;
}

void SettingSheet::setFirstStudyAnswer(int value)
{
    if (writing())
        VeUserPrefs::instance()->setFirstStudyAnswer(value, userId);
}

void SettingSheet::setQTypeNum(int value)
{
    if (writing())
        VeUserPrefs::instance()->setDisplayQTypeNum(value, userId);
}

void SettingSheet::setStudyItemOrderNum(int value)
{
    if (writing())
        VeUserPrefs::instance()->setStudyItemOrderNum(value, userId);
}

void SettingSheet::setStudyPatternNum(int value)
{
    if (writing())
        VeUserPrefs::instance()->setStudyPatternNum(value, userId);
}

void SettingSheet::onSetPauseSchemeForYes(int index)
{
    if (writing())
        VeUserPrefs::instance()->setPauseScheme(true, index * 1000, userId);
}

void SettingSheet::onSetPauseSchemeForNo(int index)
{
    if (writing()) {
        // The last entry is saved as -1, the others in milliseconds: entry 5 gives 5000.
        const int ms = index == ui->no_comboBox->count() - 1 ? -1 : index * 1000;
        VeUserPrefs::instance()->setPauseScheme(false, ms, userId);
    }
}

void SettingSheet::onSetCurrentSkinPath(int index)
{
    // Stays empty for the randomized entry and for a row without a skin.
    QString folder;
    if (index > 0) {
        if (UxSkin *skin = UxSkinItemModel::instance()->skin(index - 1))
            folder = skin->dir();
    }
    if (UxMainWindow *window = mainWindow())
        window->changeSkin(folder);
}

void SettingSheet::onSkinIndexChanged(int index)
{
    // The window has already changed its skin; the blocker keeps this update from calling
    // changeSkin() again.
    const QSignalBlocker blocker(ui->skin_comboBox);
    ui->skin_comboBox->setCurrentIndex(index);
}

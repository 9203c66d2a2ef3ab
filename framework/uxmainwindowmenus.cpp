// The Settings menu of UxMainWindow: skin, font and help.
#include "uxmainwindow.h"

#include "uxmenuex.h"
#include "uxskin.h"
#include "uxskinitemmodel.h"
#include "uxtitlebar.h"
#include "uxtitlebarwidget.h"
#include "uxwidgethelper.h"
#include "veapplication.h"
#include "vefontdialog.h"
#include "vepref.h"
#include "verandom.h"
#include "writelog.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>

namespace {

// Gives null when there is no application instance; the two helpers below and initSkinMenu() test
// for that.
VePref *pref()
{
    VeApplication *app = VeApplication::veInstance();
    return app ? app->pref() : nullptr;
}

// Without a settings object the caller gets its fallback: skin_randomized then reads as true and
// last_skin as empty.
QVariant prefValue(const QString &key, const QVariant &fallback = QVariant())
{
    VePref *p = pref();
    return p ? p->value(key, fallback) : fallback;
}

// Without a settings object the write is dropped silently, so a choice still takes effect but is
// not remembered.
void setPrefValue(const QString &key, const QVariant &value)
{
    if (VePref *p = pref())
        p->setValue(key, value, false);
}

} // namespace

// Builds the Settings menu, hands it to the title bar and then fills the skin part. m_helper,
// m_skinGroup and m_fontSizeGroup have to be set beforehand, because this method and the init
// methods use them without a check.
void UxMainWindow::setCustomTitleButtonMenu()
{
    if (!m_menuBar)
        m_menuBar = new QMenuBar(nullptr);
    m_settingsMenu = m_menuBar->addMenu(tr("Settings"));
    m_settingsMenu->setObjectName(QStringLiteral("settingsMenu"));

    // QMenu::addMenu(QMenu *) takes no ownership, so the submenus created without a parent are
    // held only through the window's members.
    m_skinMenu = new QMenu(tr("Skin"));
    m_skinMenu->setObjectName(QStringLiteral("skinMenu"));
    m_settingsMenu->addMenu(m_skinMenu);
    connect(m_skinMenu, &QMenu::aboutToShow, this, &UxMainWindow::on_menuSkinAboutToShow);

    // Creates m_fontMenu on the first call, so it has to run before that menu is added.
    initFontMenu();
    m_settingsMenu->addMenu(m_fontMenu);
    m_settingsMenu->addSeparator();

    m_helpMenu = new QMenu(tr("Help"));
    m_helpMenu->setObjectName(QStringLiteral("helpMenu"));
    initHelpMenu();
    m_settingsMenu->addMenu(m_helpMenu);
    m_settingsMenu->addSeparator();

    QAction *exitAction = m_settingsMenu->addAction(tr("Exit"));
    connect(exitAction, &QAction::triggered, this, &UxMainWindow::onExit);

    if (UxTitleBarWidget *bar = m_helper->titleBarWidget())
        bar->titleBar()->setMenuButtonMenu(m_settingsMenu);
#ifdef Q_OS_MACOS
    // Only the Mac has an application menu bar; elsewhere a menu bar without a
    // parent would open as a window of its own.
    m_menuBar->show();
#endif
    // Passing false does more than fill the menu: a skin is chosen from the settings and made
    // current.
    initSkinMenu(false);
}

// Picks a row at random and returns that skin's folder. An empty string means that the list is
// empty or the row gave no skin; changeSkin() stops on it.
QString UxMainWindow::randomSkinFolder()
{
    UxSkinItemModel *model = UxSkinItemModel::instance();
    const int count = model->rowCount();
    if (count <= 0)
        return QString();
    // The native skin is the last row and is never drawn; with no other skin
    // the only one there is stays.
    const int row = count > 1 ? VeRandom::bounded(count - 1) : 0;
    UxSkin *skin = model->skin(row);
    return skin ? skin->dir() : QString();
}

// Rebuilds the skin menu from the model and marks the chosen skin. With markOnly set the entry is
// just checked; otherwise the skin is first made current, with the stored font size and family
// written into its address.
void UxMainWindow::initSkinMenu(bool markOnly)
{
    // Clearing deletes the actions the menu owns, which also takes them out of m_skinGroup, so the
    // group is numbered from 0 again.
    m_skinMenu->clear();
    UxSkinItemModel *model = UxSkinItemModel::instance();
    const bool randomized = prefValue(QStringLiteral("skin_randomized"), true).toBool();
    const QString lastSkin = prefValue(QStringLiteral("last_skin")).toString();
    const int count = model->rowCount();

    QString chosen;
    // Random mode draws a new skin only if a last skin is stored. With none stored, row 0 is taken
    // even in random mode, so a first run (skin_randomized defaulting to true, last_skin empty)
    // starts on the first skin.
    if (randomized && !lastSkin.isEmpty()) {
        if (UxSkin *drawn = model->skin(randomSkinFolder()))
            chosen = drawn->dirName();
    } else if (lastSkin.isEmpty()) {
        if (UxSkin *first = model->skin(0))
            chosen = first->dirName();
    } else {
        chosen = lastSkin;
    }

    // Added first and without data: this gives it index 0 in the group, the value skinIndex()
    // returns for random mode, and its empty data makes changeSkin() draw a skin.
    QAction *random = m_skinMenu->addAction(tr("randomized skin"));
    random->setCheckable(true);
    m_skinGroup->addAction(random);
    connect(random, &QAction::triggered, this, &UxMainWindow::on_changeSkin);

    for (int row = 0; row < count; ++row) {
        UxSkin *skin = model->skin(row);
        if (!skin)
            continue;
        QAction *action = m_skinMenu->addAction(skin->name(QStringLiteral("zh_CN")));
        // on_changeSkin() reads this folder back when the entry is triggered.
        action->setData(skin->dir());
        action->setCheckable(true);
        m_skinGroup->addAction(action);
        connect(action, &QAction::triggered, this, &UxMainWindow::on_changeSkin);
        // The stored name is the folder's own name, matched whole: "blue" must
        // not also pick "darkblue".
        if (chosen.isEmpty() || skin->dirName() != chosen)
            continue;
        if (markOnly) {
            action->setChecked(true);
            continue;
        }
        if (VePref *p = pref())
            p->setCurrentSkinPath(skin->dir());
        // Starts from the bare folder; the two setters below then add the stored font settings to
        // this same string.
        QString url = skin->dir();
        UxSkin::setFontSizeLevelToUrl(url, prefValue(QStringLiteral("last_font_size"), 0).toInt());
        UxSkin::setFontFamilyToUrl(url, prefValue(QStringLiteral("last_font_family")).toString());
        // A false result still counts as success when this skin is already current with exactly
        // this address.
        const bool current =
            model->setCurrentSkin(url) || (model->currentSkin() == skin && skin->url() == url);
        if (current) {
            action->setChecked(true);
        } else {
            WriteLog(QStringLiteral("%s(%d) : %s %08x"), "uxmainwindow", 694,
                     QDateTime::currentDateTime()
                         .toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"))
                         .toUtf8()
                         .constData(),
                     0);
            WriteLog(QStringLiteral("cannot switch to the skin ") + url);
        }
    }
}

// Gives the position in m_skinGroup, not the model row: 0 for random mode, otherwise row + 1, so
// the skin in row 2 gives 3. It is also 0 when there is no current skin or the model does not list
// it.
int UxMainWindow::skinIndex() const
{
    if (prefValue(QStringLiteral("skin_randomized"), true).toBool())
        return 0;
    UxSkinItemModel *model = UxSkinItemModel::instance();
    const UxSkin *current = model->currentSkin();
    if (!current)
        return 0;
    for (int row = 0; row < model->rowCount(); ++row) {
        const UxSkin *skin = model->skin(row);
        if (skin && skin->dir() == current->dir())
            return row + 1;
    }
    return 0;
}

// Sets the check mark again each time the menu opens, as the current skin can change without the
// menu. setChecked() does not emit triggered(), so on_changeSkin() is not run by this.
void UxMainWindow::on_menuSkinAboutToShow()
{
    const QList<QAction *> actions = m_skinGroup->actions();
    const int index = skinIndex();
    if (index >= 0 && index < actions.size())
        actions.at(index)->setChecked(true);
}

void UxMainWindow::on_changeSkin()
{
    auto *action = qobject_cast<QAction *>(sender());
    // The random entry has no data, so it arrives as an empty folder, which changeSkin() takes as
    // a request to draw one.
    changeSkin(action ? action->data().toString() : QString());
    // Has to follow changeSkin(), which stores the skin_randomized value that skinIndex() reads.
    // The signal goes out even if changeSkin() returned early.
    emit skinIndexChanged(skinIndex());
}

// Switches to the skin in the given folder, or to a drawn one if the folder is empty, and stores
// the outcome.
void UxMainWindow::changeSkin(const QString &folder)
{
    const bool randomized = folder.isEmpty();
    const QString target = randomized ? randomSkinFolder() : folder;
    UxSkinItemModel *model = UxSkinItemModel::instance();
    UxSkin *skin = target.isEmpty() ? nullptr : model->skin(target);
    // A folder that is not a listed skin changes nothing, stored choice included.
    if (!skin)
        return;
    const QString url = skin->url();
    model->setCurrentSkin(url);
    // The stored font settings are replaced by those in the new skin's own address, so they follow
    // the skin rather than the previous choice.
    setPrefValue(QStringLiteral("last_font_size"), UxSkin::fontSizeLevelFromUrl(url));
    setPrefValue(QStringLiteral("last_font_family"), UxSkin::fontFamilyFromUrl(url));
    setPrefValue(QStringLiteral("skin_randomized"), randomized);
}

void UxMainWindow::initFontMenu()
{
    // The menu, its recent-font entries and the two font commands are made once; later calls keep
    // them.
    if (!m_fontMenu) {
        m_fontMenu = new UxMenuEx(tr("Font"));
        m_fontMenu->setObjectName(QStringLiteral("fontMenu"));
        connect(m_fontMenu, &QMenu::aboutToShow, this,
                &UxMainWindow::on_menuSkinFontFamilyAboutToShow);
        // Looping by reference fills m_recentFontActions itself. The entries stay hidden until
        // on_menuSkinFontFamilyAboutToShow() gives them a family.
        for (QAction *&recent : m_recentFontActions) {
            recent = new QAction(this);
            recent->setVisible(false);
            recent->setCheckable(true);
            connect(recent, &QAction::triggered, this,
                    &UxMainWindow::on_chooseSkinRecentFontFamily);
            m_fontMenu->addAction(recent);
        }
        m_recentFontSeparator = m_fontMenu->addSeparator();
        QAction *choose = m_fontMenu->addAction(tr("Choose Font..."));
        connect(choose, &QAction::triggered, this, &UxMainWindow::on_chooseSkinFontFamily);
        QAction *restore = m_fontMenu->addAction(tr("Restore Default"));
        connect(restore, &QAction::triggered, this, &UxMainWindow::on_restoreSkinFontFamily);
    }
    m_fontMenu->addSeparator();
    const QString sizes[] = {tr("Extra Large"), tr("Large"), tr("Normal"), tr("Samll"),
                             tr("Extra Small")};
    // Levels count from 1 but the array from 0: level 3 is sizes[2], "Normal". The level goes into
    // the action's data, where the size slot and the check-mark code look for it.
    for (int level = 1; level <= 5; ++level) {
        QAction *action = m_fontMenu->addAction(sizes[level - 1]);
        action->setData(level);
        action->setCheckable(true);
        m_fontSizeGroup->addAction(action);
        connect(action, &QAction::triggered, this, &UxMainWindow::on_changeSkinFontSizeLevel);
    }
}

// Expects m_helpMenu to exist already; unlike initFontMenu() it does not create its menu.
void UxMainWindow::initHelpMenu()
{
    QAction *website = m_helpMenu->addAction(tr("Official Website"));
    connect(website, &QAction::triggered, this, &UxMainWindow::on_openServer);
    QAction *about = m_helpMenu->addAction(tr("About"));
    connect(about, &QAction::triggered, this, &UxMainWindow::on_aboutPage);
}

// Before initFontMenu() has run, the list holds five null pointers.
QList<QAction *> UxMainWindow::recentFontActions() const
{
    QList<QAction *> list;
    for (QAction *action : m_recentFontActions)
        list << action;
    return list;
}

// Brings the font menu up to date just before it opens. With two recent families, entries 0 and 1
// are shown, 2 to 4 are hidden and the separator is visible; with none, the separator is hidden
// too.
void UxMainWindow::on_menuSkinFontFamilyAboutToShow()
{
    UxSkinItemModel *model = UxSkinItemModel::instance();
    const QString current = UxSkin::fontFamilyFromUrl(model->currentSkinUrl());
    const int n = qMin(5, m_recentFontFamilies.size());
    for (int i = 0; i < 5; ++i) {
        QAction *action = m_recentFontActions[i];
        if (i < n) {
            // The text is only the marker that UxMenuEx::paintEvent() looks for; the name the user
            // sees is painted from the data set on the next line.
            action->setText(UxMenuEx::FontMenu);
            action->setData(m_recentFontFamilies.at(i));
            action->setVisible(true);
            action->setChecked(m_recentFontFamilies.at(i) == current);
        } else {
            action->setVisible(false);
        }
    }
    if (const UxSkin *skin = model->currentSkin()) {
        const int level = skin->fontSizeLevel();
        for (QAction *action : m_fontMenu->actions()) {
            // The group test comes first because other entries carry a family name or nothing as
            // data, not a level.
            if (action->actionGroup() == m_fontSizeGroup && action->data().toInt() == level)
                action->setChecked(true);
        }
    }
    m_recentFontSeparator->setVisible(n > 0);
}

void UxMainWindow::switchCurrentSkinUrl(const QString &url)
{
    UxSkinItemModel::instance()->setCurrentSkin(url);
}

void UxMainWindow::on_changeSkinFontSizeLevel()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    const int level = action->data().toInt();
    // Stored before the address is looked at, so the level is kept even when there is no current
    // skin address to change.
    setPrefValue(QStringLiteral("last_font_size"), level);
    UxSkinItemModel *model = UxSkinItemModel::instance();
    QString url = model->currentSkinUrl();
    if (!url.isEmpty()) {
        UxSkin::setFontSizeLevelToUrl(url, level);
        switchCurrentSkinUrl(url);
    }
    // Sent whether or not an address was switched.
    model->emitFontSizeChanged();
}

// Stores the family and, if a skin address is set, switches to the same address with the family
// changed. An empty family is stored as well, so callers that mean "cancelled" must stop before
// this.
void UxMainWindow::setFamily(const QString &family)
{
    setPrefValue(QStringLiteral("last_font_family"), family);
    QString url = UxSkinItemModel::instance()->currentSkinUrl();
    if (url.isEmpty())
        return;
    UxSkin::setFontFamilyToUrl(url, family);
    switchCurrentSkinUrl(url);
}

QString UxMainWindow::chooseFontFamily(const QString &current)
{
    bool ok = false;
    // An empty result is how on_chooseSkinFontFamily() recognises a cancelled dialog.
    const QString family = VeFontDialog::getFont(&ok, current);
    return ok ? family : QString();
}

void UxMainWindow::on_chooseSkinFontFamily()
{
    const QString current =
        UxSkin::fontFamilyFromUrl(UxSkinItemModel::instance()->currentSkinUrl());
    const QString family = chooseFontFamily(current);
    // A cancelled chooser changes nothing.
    if (family.isEmpty())
        return;
    // Removing the family first moves a repeated choice to the front instead of listing it twice:
    // A,B,C,D,E with C chosen becomes C,A,B,D,E. A new F gives F,A,B,C,D and drops E.
    m_recentFontFamilies.removeAll(family);
    m_recentFontFamilies.prepend(family);
    while (m_recentFontFamilies.size() > 5)
        m_recentFontFamilies.removeLast();
    setFamily(family);
}

// Applies the family without moving it to the front of the recent list.
void UxMainWindow::on_chooseSkinRecentFontFamily()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    setFamily(action->data().toString());
}

void UxMainWindow::on_changeSkinFontFamily()
{
    auto *action = qobject_cast<QAction *>(sender());
    setFamily(action ? action->data().toString() : QString());
}

void UxMainWindow::on_restoreSkinFontFamily()
{
    // Level 3 is the "Normal" entry of the font menu.
    setPrefValue(QStringLiteral("last_font_size"), 3);
    setPrefValue(QStringLiteral("last_font_family"), QString());
    // Switching to the bare folder, instead of editing the current address, leaves out the size
    // and family added to it earlier.
    if (UxSkin *skin = UxSkinItemModel::instance()->currentSkin())
        switchCurrentSkinUrl(skin->dir());
}

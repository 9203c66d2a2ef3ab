/*
 * Keeps the skins found under one root folder as a flat, one-column list and switches between
 * them. setSkinRootDir() fills the list, and index() puts the skin's pointer into the model index,
 * where data() and setData() read it back. Both setCurrentSkin() forms end in setData() with the
 * check-state role, which rebuilds the skin and then either stores and announces the choice or
 * returns to the old skin. The list must be filled before a skin can be chosen.
 */
#include "uxskinitemmodel.h"

#include "uxskin.h"
#include "veapplication.h"
#include "vepref.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {
UxSkinItemModel *s_model = nullptr;

// Clearing the pointer after the delete keeps instance() from handing out a freed model.
void destroyModel()
{
    delete s_model;
    s_model = nullptr;
}

VePref *pref()
{
    VeApplication *app = VeApplication::veInstance();
    return app ? app->pref() : nullptr;
}
} // namespace

UxSkinItemModel *UxSkinItemModel::instance()
{
    if (!s_model) {
        s_model = new UxSkinItemModel;
        // Gone with the application object, together with every listed skin.
        qAddPostRoutine(destroyModel);
    }
    return s_model;
}

UxSkinItemModel::UxSkinItemModel() : QAbstractItemModel(nullptr) {}

// m_skins and m_retired never share an object, because setSkinRootDir() retires a skin just when
// the new list lacks it, so nothing is deleted twice.
UxSkinItemModel::~UxSkinItemModel()
{
    qDeleteAll(m_skins);
    m_skins.clear();
    qDeleteAll(m_retired);
    m_retired.clear();
    m_currentSkin = nullptr;
}

void UxSkinItemModel::setSkinRootDir(const QString &root)
{
    // A refill keeps the current skin object itself: every window holds it
    // (UxWidgetHelper::skin()), so it is never deleted while the program runs.
    // When the new root lists its folder again, the object takes that entry's
    // place, with its whole state (url, properties, built style sheet), and the
    // windows made afterwards read the same look the screen already shows.
    UxSkin *kept = m_currentSkin;

    beginResetModel();
    m_skinRootDir = root;
    UxSkin::setSkinRootDir(root);
    // Taken out first so that qDeleteAll() spares it; with no current skin this removes nothing.
    m_skins.removeAll(kept);
    qDeleteAll(m_skins);
    m_skins.clear();
    m_currentSkin = nullptr;

    const QString keptDir = kept ? kept->dir() : QString();
    bool keptListed = false;
    // Gives the object for one folder. The keptListed flag lets the kept skin enter the list once
    // at most, since a second entry would later be deleted twice.
    auto entry = [&](const QString &path) {
        if (kept && !keptListed && QDir::cleanPath(path) == keptDir) {
            keptListed = true;
            return kept;
        }
        return new UxSkin(path);
    };
    UxSkin *native = nullptr;
    // Folders come sorted by name without regard to case, and the loop rearranges them: app_x,
    // blue, default, native and red give the rows default, blue, red, native.
    const QFileInfoList folders =
        QDir(root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &folder : folders) {
        const QString name = folder.fileName();
        const QString head = name.left(4);
        if (head == QLatin1String("app_") || head == QLatin1String("com_"))
            continue;
        const QString path = QDir::cleanPath(folder.absoluteFilePath());
        if (name == QLatin1String("native")) {
            if (!native)
                native = entry(path);
            continue;
        }
        if (path.endsWith(QLatin1String("default")))
            m_skins.prepend(entry(path));
        else
            m_skins.append(entry(path));
    }
    // Without a native folder the list still ends with a skin made from an empty path, so a filled
    // list has at least one row.
    if (!native)
        native = entry(QString());
    m_skins.append(native);

    if (keptListed)
        m_currentSkin = kept;
    else if (kept)
        m_retired.append(kept);
    endResetModel();
}

UxSkin *UxSkinItemModel::skin(int row) const
{
    if (row < 0 || row >= m_skins.size())
        return nullptr;
    return m_skins.at(row);
}

// Matches by the folder that dirFromUrl() takes from the url, not by the whole url.
UxSkin *UxSkinItemModel::skin(const QString &url) const
{
    const QString folder = UxSkin::dirFromUrl(url);
    for (UxSkin *s : m_skins) {
        if (s && s->dir() == folder)
            return s;
    }
    return nullptr;
}

bool UxSkinItemModel::setCurrentSkin(UxSkin *skin)
{
    const int row = m_skins.indexOf(skin);
    if (!skin || row < 0)
        return false;
    return setData(index(row, 0), QVariant(), Qt::CheckStateRole);
}

// The skin gets the new url before the switch because reload() takes none. False also comes back
// when the url is already current, and then nothing is rebuilt or emitted.
bool UxSkinItemModel::setCurrentSkin(const QString &url)
{
    UxSkin *found = skin(url);
    if (!found)
        return false;
    if (m_currentSkin && m_currentSkin->url() == url)
        return false;
    const QString previousUrl = found->url();
    found->setUrl(url);
    const bool ok = setCurrentSkin(found);
    // The current skin failed to rebuild with its new fonts: it keeps the url
    // that matches what the screen shows.
    if (!ok && found == m_currentSkin)
        found->setUrl(previousUrl);
    return ok;
}

QString UxSkinItemModel::currentSkinDir() const
{
    return m_currentSkin ? m_currentSkin->dir() : QString();
}

QString UxSkinItemModel::currentSkinUrl() const
{
    return m_currentSkin ? m_currentSkin->url() : QString();
}

QString UxSkinItemModel::priorSkinPath(const QString &relativePath) const
{
    return m_currentSkin ? m_currentSkin->priorPath(relativePath) : QString();
}

void UxSkinItemModel::emitFontSizeChanged()
{
    emit fontSizeChanged();
}

QModelIndex UxSkinItemModel::index(int row, int column, const QModelIndex &) const
{
    UxSkin *s = skin(row);
    if (!s)
        return QModelIndex();
    return createIndex(row, column, s);
}

QModelIndex UxSkinItemModel::parent(const QModelIndex &) const
{
    return QModelIndex();
}

int UxSkinItemModel::rowCount(const QModelIndex &) const
{
    return m_skins.size();
}

int UxSkinItemModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant UxSkinItemModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || role != Qt::CheckStateRole)
        return QVariant();
    const UxSkin *s = static_cast<UxSkin *>(index.internalPointer());
    return s == m_currentSkin ? Qt::Checked : Qt::Unchecked;
}

// The value is ignored: a check-state call means make this row current. Other roles emit the
// before and after signals but switch nothing and return false. Choosing the current skin again
// rebuilds it, which is how a changed url takes effect.
bool UxSkinItemModel::setData(const QModelIndex &index, const QVariant &, int role)
{
    if (!index.isValid())
        return false;
    UxSkin *oldSkin = m_currentSkin;
    UxSkin *newSkin = static_cast<UxSkin *>(index.internalPointer());
    emit skinChangeBefore(oldSkin, newSkin);

    bool result = false;
    if (role == Qt::CheckStateRole) {
        emit skinAboutToChange(m_currentSkin);
        if (m_currentSkin) {
            const int oldRow = m_skins.indexOf(m_currentSkin);
            // Set before reload() so that code asking the model for the current skin during the
            // rebuild gets the new one; the failure branch puts the old one back.
            m_currentSkin = newSkin;
            result = newSkin->reload();
            if (result) {
                const QModelIndex oldIndex = this->index(oldRow, 0);
                emit dataChanged(oldIndex, oldIndex);
            }
        } else {
            m_currentSkin = newSkin;
            result = newSkin->reload();
        }
        if (result) {
            VePref *p = pref();
            if (p)
                p->setCurrentSkinPath(m_currentSkin->dir());
            emit dataChanged(index, index);
            emit skinChanged(m_currentSkin);
            if (p)
                p->setValue(QStringLiteral("last_skin"), m_currentSkin->dirName());
        } else {
            // The application still shows the previous skin: it stays current,
            // so what the program believes matches what the screen shows.
            m_currentSkin = oldSkin;
        }
    }
    emit skinChangeAfter(oldSkin, newSkin);
    return result;
}

Qt::ItemFlags UxSkinItemModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
}

#pragma once

#include <QAbstractItemModel>
#include <QList>
#include <QString>

class UxSkin;

// The process-wide list of installed skins and the holder of the current one.
// Switching rebuilds and applies the chosen skin, stores the choice and tells
// the windows through skinChanged.
class UxSkinItemModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    static UxSkinItemModel *instance();
    ~UxSkinItemModel() override;

    void setSkinRootDir(const QString &root);
    QString skinRootDir() const { return m_skinRootDir; }

    UxSkin *skin(int row) const;
    UxSkin *skin(const QString &url) const;
    UxSkin *currentSkin() const { return m_currentSkin; }

    bool setCurrentSkin(UxSkin *skin);
    bool setCurrentSkin(const QString &url);
    QString currentSkinDir() const;
    QString currentSkinUrl() const;
    QString priorSkinPath(const QString &relativePath) const;
    void emitFontSizeChanged();

    QModelIndex index(int row, int column,
                      const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    void skinChanged(UxSkin *skin);
    void skinAboutToChange(UxSkin *skin);
    void skinChangeBefore(UxSkin *oldSkin, UxSkin *newSkin);
    void skinChangeAfter(UxSkin *oldSkin, UxSkin *newSkin);
    void fontSizeChanged();

private:
    UxSkinItemModel();

    QString m_skinRootDir;
    QList<UxSkin *> m_skins;
    UxSkin *m_currentSkin = nullptr;
    // A current skin whose folder a refill no longer lists: windows still hold
    // it, so it lives as long as the model.
    QList<UxSkin *> m_retired;
};

#pragma once

#include <QMap>
#include <QPixmap>
#include <QSize>
#include <QStyledItemDelegate>

class QMenu;
class UxSkin;

// Paints a row's learning-rank picture (role 33) and owns one rank menu per
// kbase; the dictionary's result list and the krecord list share it.
class DictDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static DictDelegate *instance();

    static int setAligentment(int alignment);
    static void initRankMenu(const QString &kbid);
    static QMenu *rankMenu(const QString &kbid);
    static void updateMenuItemByRank(QMenu *menu, int rank);
    static void initMap(const QMap<int, QPixmap> &pixmaps);
    static QSize iconSize();

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

public slots:
    void onSkinChanged(UxSkin *skin);

private:
    explicit DictDelegate(QObject *parent = nullptr);
};

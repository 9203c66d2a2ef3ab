#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QVector>

class VeSheet;

// The stack of shown sheets, index 0 on top. Sheets never call it: their show
// and hide events arrive through signals. A sheet that is deleted while covered
// simply drops out, before its children go (they may ask for the stack while
// they are deleted, and must not meet it half destroyed).
class VeSheetManager : public QObject
{
    Q_OBJECT
public:
    static VeSheetManager *instance();
    ~VeSheetManager() override;

    int size() const;
    VeSheet *at(int position) const;
    void closeTopSheets(VeSheet *sheet);
    void mainWindowSizeChanged(const QSize &size);

public slots:
    void slotShowEvent(VeSheet *sheet);
    void slotHideEvent(VeSheet *sheet);
    void slotDestroying(VeSheet *sheet);

private:
    VeSheetManager();
    void prune() const;
    int indexOf(VeSheet *sheet) const;

    mutable QVector<QPointer<VeSheet>> m_stack;
};

#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QVector>

class VeSheet;

// The stack of shown sheets, index 0 on top. Sheets never call it: their show
// and hide events arrive through signals. The stack keeps guarded pointers, so a
// sheet that is deleted while covered simply drops out.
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

private:
    VeSheetManager();
    void prune() const;
    int indexOf(VeSheet *sheet) const;

    mutable QVector<QPointer<VeSheet>> m_stack;
};

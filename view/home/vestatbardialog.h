#pragma once

#include "uxdialog.h"

class QLabel;
class VeStatWidget;

// The rank chart of one book or one kbase: the rank-count bars under a
// caption with the learned count. Made once by its owner and reused.
class VeStatBarDialog : public UxDialog
{
    Q_OBJECT
public:
    explicit VeStatBarDialog(Qt::WindowFlags flags = Qt::WindowFlags());
    ~VeStatBarDialog() override;

    void changeBook(const QString &bookId);
    void changeKbase(const QString &kbaseId);

    QLabel *caption() const { return m_caption; }
    VeStatWidget *bars() const { return m_bars; }

protected slots:
    void onFontSizeChanged();
    void onLearnedCount(int count);

private:
    QLabel *m_caption = nullptr;
    VeStatWidget *m_bars = nullptr;
};

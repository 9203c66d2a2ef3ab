#pragma once

#include "vesheet.h"

#include <QModelIndex>
#include <QString>
#include <QVector>

class BookAppView;

// A full-window page over one catalogue folder: walks into nested folders
// and back up with the Back button; going back from the folder it was opened
// on closes it.
class BookAppSheet : public VeSheet
{
    Q_OBJECT
public:
    explicit BookAppSheet(QWidget *parent = nullptr);

    BookAppView *view() const { return m_view; }

signals:
    void goback();
    void bookNotExist(const QString &bookId);
    void learnBook(const QString &bookId, int count);
    void enterAppShortCut(const QVector<QString> &bookIds, const QString &title);

public slots:
    void slotBackButtonClicked() override;
    void onReturnToOrigin();
    void onLearnBook(const QString &bookId, int count);
    void onEnterApp(const QModelIndex &folder);

private:
    BookAppView *m_view = nullptr;
};

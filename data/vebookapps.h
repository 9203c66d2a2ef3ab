#pragma once

#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVector>

#include <functional>

// The table class of the book-app catalogue: apps and folders ("bookapps"),
// the books of each app in study order ("bookapp_books", counted from 0) and
// the children of each folder in display order ("bookapp_folders_bookapps",
// counted from 1). The server's catalogue replaces the stored one whole.
class VeBookapps : public QObject
{
    Q_OBJECT
public:
    static VeBookapps *instance();

    // Replaces the stored catalogue by these app records; false when a delete
    // or a write failed (the caller's transaction then takes it all back).
    bool update(QList<QVariant> &apps);
    // The catalogue changed: the related-books cache is dropped and the
    // catalogue's view is asked to rebuild, on the GUI thread.
    void updateApp();
    bool removeLocal();
    // Maps with "id", "name", "type", "session_count" and "shortcut".
    QVector<QMap<QString, QVariant>> getApps(const QString &parentId);
    QVector<QString> getRelatedBooks(const QString &appId);
    void reloadAllRelatedBooks();

    // Installed by the catalogue model; run queued on the GUI thread.
    using AppsChangedHook = std::function<void()>;
    void setAppsChangedHook(AppsChangedHook hook);

private:
    VeBookapps() = default;
    void dropCache();

    QMutex m_mutex;
    QMap<QString, QVector<QString>> m_related;
    bool m_loaded = false;
    AppsChangedHook m_hook;
};

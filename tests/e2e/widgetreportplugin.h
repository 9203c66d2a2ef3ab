#pragma once

#include <QGenericPlugin>

// Loaded into the real program only by the end-to-end walk, through
// QT_QPA_GENERIC_PLUGINS=widgetreport. It adds nothing to the program: on a
// request file it writes what is on screen (every visible widget's object
// name, class, text, state and global geometry) to a JSON file the walk
// reads to find where to click.
class WidgetReportPlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "widgetreport.json")
public:
    QObject *create(const QString &key, const QString &parameters) override;
};

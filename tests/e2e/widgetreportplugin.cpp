#include "widgetreportplugin.h"

#include "widgetreporter.h"


QObject *WidgetReportPlugin::create(const QString &key, const QString &)
{
    if (key.compare(QLatin1String("widgetreport"), Qt::CaseInsensitive) != 0)
        return nullptr;
    const QString dir = qEnvironmentVariable("VELMORA_WIDGET_REPORT_DIR");
    if (dir.isEmpty())
        return nullptr;
    // Qt owns what a generic plugin makes and deletes it with the application.
    return new WidgetReporter(dir);
}

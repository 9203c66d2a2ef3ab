#include "widgetreportplugin.h"

#include "widgetreporter.h"

#include <QCoreApplication>

QObject *WidgetReportPlugin::create(const QString &key, const QString &)
{
    if (key.compare(QLatin1String("widgetreport"), Qt::CaseInsensitive) != 0)
        return nullptr;
    const QString dir = qEnvironmentVariable("VELMORA_WIDGET_REPORT_DIR");
    if (dir.isEmpty())
        return nullptr;
    return new WidgetReporter(dir, QCoreApplication::instance());
}

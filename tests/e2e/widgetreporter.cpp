/*
 * Lets another process follow the program's widgets through files in one directory. Two paths run
 * side by side on the event loop: a timer answers requests with a snapshot of the visible widgets,
 * and an event filter on the application object logs changes as they happen. The snapshot is built
 * from the live widgets alone, so it does not depend on the log.
 */
#include "widgetreporter.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPointer>
#include <QProgressBar>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>

WidgetReporter::WidgetReporter(const QString &dir, QObject *parent)
    : QObject(parent), m_dir(dir), m_timer(new QTimer(this)),
      m_events(new QFile(dir + QStringLiteral("/events.log"), this))
{
    // Started before the filter goes in, because each log line reads this clock.
    m_clock.start();
    // If the log cannot be opened, no filter is installed and logEvent is never reached, while
    // reports still work. Append keeps the lines of earlier runs, whose times also count from
    // zero.
    if (m_events->open(QIODevice::WriteOnly | QIODevice::Append))
        QCoreApplication::instance()->installEventFilter(this);
    m_timer->setInterval(50);
    connect(m_timer, &QTimer::timeout, this, &WidgetReporter::poll);
    m_timer->start();
}

// Only the existence of the request matters; its content is not read.
void WidgetReporter::poll()
{
    const QString request = m_dir + QStringLiteral("/request");
    if (!QFile::exists(request))
        return;
    const QString out = m_dir + QStringLiteral("/report.json");
    QFile part(out + QStringLiteral(".part"));
    if (part.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        part.write(report());
        part.close();
        // QFile::rename does not replace an existing file, so the old report has to go first. For
        // a moment there is no report.json at all.
        QFile::remove(out);
        part.rename(out);
    }
    // Removed last, so a report that was written is in place by the time the request vanishes. It
    // also goes when the part file could not be opened; otherwise each tick would try again.
    QFile::remove(request);
}

void WidgetReporter::logEvent(const char *what, QObject *widget)
{
    const QByteArray line = QByteArray::number(m_clock.elapsed()) + ' ' + what + ' ' +
                            widget->objectName().toUtf8() + ' ' +
                            widget->metaObject()->className() + '\n';
    m_events->write(line);
    // Flushed line by line, so that a reader sees the event at once and a later crash does not
    // lose it.
    m_events->flush();
}

bool WidgetReporter::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // Every event of the application's main thread passes here, so the rest is turned away early.
    // The widget test also makes the static_cast below valid.
    if (!watched->isWidgetType() ||
        (type != QEvent::Show && type != QEvent::Hide && type != QEvent::EnabledChange))
        return QObject::eventFilter(watched, event);
    auto *widget = static_cast<QWidget *>(watched);
    if (!widget->objectName().isEmpty()) {
        // EnabledChange does not say which way it went; it is sent after the change, so isEnabled
        // gives the new state.
        logEvent(type == QEvent::Show   ? "show"
                 : type == QEvent::Hide ? "hide"
                 : widget->isEnabled()  ? "enabled"
                                        : "disabled",
                 widget);
    }
    // Outside the name check on purpose: a widget shown without a name has no line yet and gets
    // its first one from here.
    if (type == QEvent::Show) {
        // A box is often named just after it was shown: log it again under
        // its new name once the code that showed it has run.
        QPointer<QWidget> later(widget);
        // Compared later to avoid doubles: shown as "" and then named "box" gives one line, "a"
        // renamed to "b" gives two, and an unchanged name gives no second line.
        const QString shownAs = widget->objectName();
        QTimer::singleShot(0, this, [this, later, shownAs] {
            if (later && later->isVisible() && !later->objectName().isEmpty() &&
                later->objectName() != shownAs)
                logEvent("show", later);
        });
    }
    return QObject::eventFilter(watched, event);
}

// The first matching class wins, so a label that is itself a window reports its text and not its
// title. Other widgets that are not windows give an empty string.
static QString widgetText(QWidget *w)
{
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        return b->text();
    if (auto *l = qobject_cast<QLabel *>(w))
        return l->text();
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    if (auto *c = qobject_cast<QComboBox *>(w))
        return c->currentText();
    if (auto *t = qobject_cast<QTextEdit *>(w))
        return t->toPlainText();
    if (auto *p = qobject_cast<QProgressBar *>(w))
        return p->text();
    if (w->isWindow())
        return w->windowTitle();
    return QString();
}

// Runs from the widget's own class up to QObject, for example QPushButton, QAbstractButton,
// QWidget, QObject, so a reader can also match by base class.
static QJsonArray classChain(const QMetaObject *meta)
{
    QJsonArray chain;
    for (; meta; meta = meta->superClass())
        chain.append(QString::fromLatin1(meta->className()));
    return chain;
}

QByteArray WidgetReporter::report()
{
    QJsonArray widgets;
    QWidget *focus = QApplication::focusWidget();
    QWidget *active = QApplication::activeWindow();
    QWidget *modal = QApplication::activeModalWidget();
    for (QWidget *w : QApplication::allWidgets()) {
        // True only when the ancestors are shown as well, but a widget covered by another window
        // still counts as visible.
        if (!w->isVisible())
            continue;
        QJsonObject o;
        o.insert(QStringLiteral("name"), w->objectName());
        o.insert(QStringLiteral("classes"), classChain(w->metaObject()));
        o.insert(QStringLiteral("text"), widgetText(w));
        o.insert(QStringLiteral("enabled"), w->isEnabled());
        o.insert(QStringLiteral("focus"), w == focus);
        o.insert(QStringLiteral("window"), w->window()->objectName());
        o.insert(QStringLiteral("parent"), w->parentWidget() ? w->parentWidget()->objectName() : QString());
        // These keys, like value, maximum and rows below, exist only for the classes they fit; a
        // missing key is not a false or a zero.
        if (auto *b = qobject_cast<QAbstractButton *>(w)) {
            o.insert(QStringLiteral("checkable"), b->isCheckable());
            o.insert(QStringLiteral("checked"), b->isChecked());
        }
        if (auto *p = qobject_cast<QProgressBar *>(w)) {
            o.insert(QStringLiteral("value"), p->value());
            o.insert(QStringLiteral("maximum"), p->maximum());
        }
        // Counts the rows directly under the view's root, so a tree reports its top level without
        // the children.
        if (auto *v = qobject_cast<QAbstractItemView *>(w); v && v->model())
            o.insert(QStringLiteral("rows"), v->model()->rowCount(v->rootIndex()));
        const QPoint topLeft = w->mapToGlobal(QPoint(0, 0));
        // The part of the widget its ancestors do not clip away.
        const QRect visible = w->visibleRegion().boundingRect();
        // Position and full size come first, then the size of what shows: a button 100 wide with
        // 40 cut off by a scroll area has w 100 and visibleW 60. The offset of the visible part is
        // not reported.
        o.insert(QStringLiteral("x"), topLeft.x());
        o.insert(QStringLiteral("y"), topLeft.y());
        o.insert(QStringLiteral("w"), w->width());
        o.insert(QStringLiteral("h"), w->height());
        o.insert(QStringLiteral("visibleW"), visible.width());
        o.insert(QStringLiteral("visibleH"), visible.height());
        widgets.append(o);
    }
    QJsonObject root;
    root.insert(QStringLiteral("widgets"), widgets);
    // Empty both when no window of the program is active and when the active one has no name;
    // modal works the same way.
    root.insert(QStringLiteral("activeWindow"), active ? active->objectName() : QString());
    root.insert(QStringLiteral("modal"), modal ? modal->objectName() : QString());
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

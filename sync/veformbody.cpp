/*
 * Builds a form body piece by piece: the text and number overloads turn their value into bytes and
 * leave encoding and joining to the QByteArray one.
 */
#include "veformbody.h"

#include <QUrl>

VeFormBody &VeFormBody::add(const QString &key, const QByteArray &utf8Value)
{
    if (!m_bytes.isEmpty())
        m_bytes += '&';
    m_bytes += QUrl::toPercentEncoding(key);
    m_bytes += '=';
    m_bytes += utf8Value.toPercentEncoding();
    return *this;
}

VeFormBody &VeFormBody::add(const QString &key, const QString &value)
{
    return add(key, value.toUtf8());
}

VeFormBody &VeFormBody::add(const QString &key, qint64 value)
{
    return add(key, QByteArray::number(value));
}

#pragma once

#include <QByteArray>
#include <QString>

// A form body of key=value pairs joined by "&". Every key and every value is
// percent-encoded on its own (only letters, digits and "-._~" stay as they
// are), so a value holding "&", "=" or "+" arrives as that value and can never
// add a field. VeSession::postData sends the bytes unchanged.
class VeFormBody
{
public:
    VeFormBody() = default;
    // Continues a body that is already encoded (for example a job's header).
    explicit VeFormBody(const QByteArray &encoded) : m_bytes(encoded) {}

    VeFormBody &add(const QString &key, const QString &value);
    VeFormBody &add(const QString &key, const QByteArray &utf8Value);
    VeFormBody &add(const QString &key, qint64 value);

    QByteArray toByteArray() const { return m_bytes; }
    bool isEmpty() const { return m_bytes.isEmpty(); }

private:
    QByteArray m_bytes;
};

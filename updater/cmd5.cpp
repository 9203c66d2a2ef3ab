/*
 * Computes the MD5 once, in the constructor, and afterwards only hands out the stored hex text.
 */
#include "cmd5.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <cstring>

CMD5::CMD5(const char *data, unsigned length) : m_data(data), m_length(length)
{
    // Null data with a length leaves the object invalid; null with length 0 hashes as empty input.
    if (!data && length)
        return;
    const QByteArray digest = QCryptographicHash::hash(
        QByteArray::fromRawData(data ? data : "", int(length)), QCryptographicHash::Md5);
    std::memcpy(m_digest, digest.constData(), sizeof m_digest);
    const QByteArray hex = digest.toHex();
    std::memcpy(m_hexDigest, hex.constData(), 32);
    m_hexDigest[32] = '\0';
    m_valid = true;
}

CMD5::~CMD5() = default;

const char *CMD5::getMD5Digest() const
{
    return m_valid ? m_hexDigest : nullptr;
}

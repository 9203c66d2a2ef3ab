#pragma once

// The MD5 digest of a buffer as 32 lower-case hex digits.
class CMD5
{
public:
    CMD5(const char *data, unsigned length);
    virtual ~CMD5();

    // The hex digest, or null when none was computed.
    const char *getMD5Digest() const;

private:
    bool m_valid = false;
    unsigned char m_digest[16] = {};
    char m_hexDigest[33] = {};
    const char *m_data = nullptr;
    unsigned m_length = 0;
};

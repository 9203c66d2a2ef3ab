#include "caracrypt.h"

#include <cstring>
#include <vector>

namespace {

// Register start values (also used for a register that a key leaves at zero).
constexpr quint32 kStartR1 = 0x6A09E667u;
constexpr quint32 kStartR2 = 0xBB67AE85u;
constexpr quint32 kStartR3 = 0x3C6EF372u;
// Feedback taps, XORed in before the shift when the low bit is 1.
constexpr quint32 kFeedbackR1 = 0x80000062u;
constexpr quint32 kFeedbackR2 = 0x40000020u;
constexpr quint32 kFeedbackR3 = 0x10000002u;
// After a shift with low bit 0 the register is ANDed with its mask, after a
// shift with low bit 1 ORed with its mask: the registers run as 32, 31 and 29
// bit registers.
constexpr quint32 kAndMaskR1 = 0x7FFFFFFFu;
constexpr quint32 kAndMaskR2 = 0x3FFFFFFFu;
constexpr quint32 kAndMaskR3 = 0x0FFFFFFFu;
constexpr quint32 kOrMaskR1 = 0x80000000u;
constexpr quint32 kOrMaskR2 = 0xC0000000u;
constexpr quint32 kOrMaskR3 = 0xF0000000u;

constexpr int kKeyLength = 12;

// The key for a null pointer, put together at run time rather than kept as
// one literal.
const char *builtInKey()
{
    static char key[kKeyLength + 1] = {0};
    if (key[0] == 0) {
        static const unsigned char parts[kKeyLength] = {0x1f, 0x0c, 0x04, 0x0a, 0x0b, 0x16,
                                                        0x06, 0x48, 0x0d, 0x0a, 0x1f, 0x57};
        for (int i = 0; i < kKeyLength; ++i)
            key[i] = static_cast<char>(parts[i] ^ 0x69);
    }
    return key;
}

void loadRegister(quint32 &reg, const char *chars)
{
    for (int i = 0; i < 4; ++i) {
        // Widened as a signed character: a high character fills the upper bits.
        const qint32 widened = static_cast<signed char>(chars[i]);
        reg = (reg << 8) | static_cast<quint32>(widened);
    }
}

} // namespace

CARACrypt::CARACrypt()
    : m_r1(kStartR1), m_r2(kStartR2), m_r3(kStartR3), m_feedbackR1(kFeedbackR1),
      m_feedbackR2(kFeedbackR2), m_feedbackR3(kFeedbackR3), m_andMaskR1(kAndMaskR1),
      m_andMaskR2(kAndMaskR2), m_andMaskR3(kAndMaskR3), m_orMaskR1(kOrMaskR1),
      m_orMaskR2(kOrMaskR2), m_orMaskR3(kOrMaskR3)
{
}

CARACrypt::~CARACrypt() = default;

void CARACrypt::SetKey(const char *key)
{
    m_key = key;
    const char *source = key;
    // An empty key could never be extended to twelve characters.
    if (!source || !*source)
        source = builtInKey();
    const size_t length = strlen(source);
    std::vector<char> buffer(length + 20 + kKeyLength, 0);
    memcpy(buffer.data(), source, length);
    size_t next = 0;
    while (strlen(buffer.data()) < size_t(kKeyLength))
        buffer[strlen(buffer.data())] = buffer[next++];

    m_r1 = m_r2 = m_r3 = 0;
    loadRegister(m_r1, buffer.data());
    loadRegister(m_r2, buffer.data() + 4);
    loadRegister(m_r3, buffer.data() + 8);
    if (m_r1 == 0)
        m_r1 = kStartR1;
    if (m_r2 == 0)
        m_r2 = kStartR2;
    if (m_r3 == 0)
        m_r3 = kStartR3;
}

const char *CARACrypt::GetKey()
{
    return m_key;
}

void CARACrypt::TransformChar(unsigned char &byte)
{
    quint32 out2 = m_r2 & 1u;
    quint32 out3 = m_r3 & 1u;
    unsigned char keystream = 0;
    for (int i = 0; i < 8; ++i) {
        if (m_r1 & 1u) {
            m_r1 = ((m_r1 ^ m_feedbackR1) >> 1) | m_orMaskR1;
            if (m_r2 & 1u) {
                m_r2 = ((m_r2 ^ m_feedbackR2) >> 1) | m_orMaskR2;
                out2 = 1;
            } else {
                m_r2 = (m_r2 >> 1) & m_andMaskR2;
                out2 = 0;
            }
        } else {
            m_r1 = (m_r1 >> 1) & m_andMaskR1;
            if (m_r3 & 1u) {
                m_r3 = ((m_r3 ^ m_feedbackR3) >> 1) | m_orMaskR3;
                out3 = 1;
            } else {
                m_r3 = (m_r3 >> 1) & m_andMaskR3;
                out3 = 0;
            }
        }
        keystream = static_cast<unsigned char>((keystream << 1) | ((out2 ^ out3) & 1u));
    }
    // Equal bytes would give zero: leave the byte as it is, which undoes itself.
    if (byte != keystream)
        byte = static_cast<unsigned char>(byte ^ keystream);
}

void CARACrypt::TransformString(const char *key, char *text)
{
    SetKey(key);
    for (char *p = text; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        TransformChar(c);
        *p = static_cast<char>(c);
    }
}

QByteArray bin2HexString(const char *data, int length)
{
    if (!data || length <= 0)
        return QByteArray();
    return QByteArray(data, length).toHex();
}

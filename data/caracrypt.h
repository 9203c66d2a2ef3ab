#pragma once

#include <QByteArray>

// A small symmetric byte-stream cipher of three 32-bit shift registers: the
// first register clocks one of the other two, whose low bits make the
// keystream. The same call enciphers and deciphers; an enciphered byte is
// never zero, so enciphered text stays a zero-terminated string.
class CARACrypt
{
public:
    CARACrypt();
    virtual ~CARACrypt();

    // Keys the cipher with key, then transforms the zero-terminated text in place.
    virtual void TransformString(const char *key, char *text);
    // Loads the registers from key (a null key takes the built-in one).
    virtual void SetKey(const char *key);
    virtual const char *GetKey();
    virtual void TransformChar(unsigned char &byte);

private:
    quint32 m_r1;
    quint32 m_r2;
    quint32 m_r3;
    quint32 m_feedbackR1;
    quint32 m_feedbackR2;
    quint32 m_feedbackR3;
    quint32 m_andMaskR1;
    quint32 m_andMaskR2;
    quint32 m_andMaskR3;
    quint32 m_orMaskR1;
    quint32 m_orMaskR2;
    quint32 m_orMaskR3;
    const char *m_key = nullptr;
};

// Two lower-case hexadecimal digits per byte; empty when length <= 0.
QByteArray bin2HexString(const char *data, int length);

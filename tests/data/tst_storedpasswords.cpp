/*
 * Follows a password from the cipher to the settings and back: CARACrypt changes the bytes,
 * AppPref wraps them as hex text and files them under a user or an origin. The AppPref instance
 * and its secret store switch are shared by all tests here, so initTestCase() turns the store off
 * first, and the tests that change the user, the key or the switch put them back at their end.
 */
#include "apppref.h"
#include "caracrypt.h"
#include "verandom.h"
#include "vetestmain.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <cstring>
#include <vector>

namespace {

// The cipher works in place and gets no length, so it runs on a copy with a zero byte added as the
// end mark. The result is cut by the input's length, so a zero byte made by the cipher stays
// visible to the caller. A second run with the same key gives the text back.
QByteArray transform(const char *key, QByteArray text)
{
    std::vector<char> buffer(size_t(text.size()) + 1, 0);
    memcpy(buffer.data(), text.constData(), size_t(text.size()));
    CARACrypt crypt;
    crypt.TransformString(key, buffer.data());
    return QByteArray(buffer.data(), text.size());
}

} // namespace

class TestStoredPasswords : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A machine without a desktop session: the secret store cannot answer.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        // storedSettings() looks for the password in the settings themselves, so it must not go to
        // the secret store.
        AppPref::setSecretStoreEnabled(false);
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("plain") << QStringLiteral("s3cret!") << QStringLiteral("s3cret!");
        QTest::newRow("latin-1") << QStringLiteral("p\u00e4ss\u00ff\u00e9")
                                 << QStringLiteral("p\u00e4ss\u00ff\u00e9");
        // A character beyond Latin-1 becomes one "?", so the length stays 3 and the stored text
        // has 6 digits.
        QTest::newRow("outside latin-1") << QStringLiteral("x\u4e2dy") << QStringLiteral("x?y");
        const QString longText = QString(1500, QChar(0xe9));
        // Encoding keeps the first 1023 characters, which makes 2046 hex digits.
        QTest::newRow("1500 characters") << longText << longText.left(1023);
    }

    void roundTrip()
    {
        QFETCH(QString, password);
        QFETCH(QString, expected);
        const QByteArray key = AppPref::defaultPasswordKey();
        const QString stored = AppPref::encodePassword(password, key);
        QCOMPARE(stored.size(), 2 * expected.size());
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]*$")).match(stored).hasMatch());
        // Nothing random goes into the stored text; storedSettings() relies on this when it
        // compares against a fresh encoding.
        QCOMPARE(AppPref::encodePassword(password, key), stored);
        QCOMPARE(AppPref::decodePassword(stored, key), expected);
        QCOMPARE(AppPref::decodePassword(stored.toUpper(), key), expected);
        // An empty password is left out because both sides would be empty.
        if (!password.isEmpty())
            QVERIFY(stored != QString::fromLatin1(password.toLatin1().toHex()));
    }

    void otherKeyReadsOtherText()
    {
        const QString stored = AppPref::encodePassword(QStringLiteral("hunter2"), "first-key");
        QVERIFY(AppPref::decodePassword(stored, "second-key") != QStringLiteral("hunter2"));
    }

    void tooLongStoredValueReadsEmpty()
    {
        // 2048 digits stand for 1024 bytes, one more than encoding ever writes. Such a value is
        // refused whole, not cut to 1023.
        QCOMPARE(
            AppPref::decodePassword(QString(2048, QLatin1Char('a')), AppPref::defaultPasswordKey()),
            QString());
    }

    void noZeroByte()
    {
        // The fixed seed makes a failing round, reported by its number, come out the same on the
        // next run.
        VeRandom::seed(7);
        for (int round = 0; round < 300; ++round) {
            QByteArray key;
            const int keyLength = VeRandom::bounded(1, 20);
            // Key and text are passed as C strings, so neither may hold a zero byte. The lengths
            // fall on both sides of the 12 characters the cipher uses.
            for (int i = 0; i < keyLength; ++i)
                key.append(char(VeRandom::bounded(1, 256)));
            QByteArray text;
            for (int i = 0; i < 64; ++i)
                text.append(char(VeRandom::bounded(1, 256)));
            // A zero byte in the output would end the string early on the way back, and the rest
            // would stay enciphered.
            const QByteArray out = transform(key.constData(), text);
            QVERIFY2(!out.contains('\0'), qPrintable(QString::number(round)));
            QCOMPARE(transform(key.constData(), out), text);
        }
    }

    void keyExtension()
    {
        const QByteArray text("the same text in each case");
        // A short key is repeated up to 12 characters: "abc" four times, "abcde" twice and then
        // "ab". A longer key counts with its first 12 only.
        QCOMPARE(transform("abc", text), transform("abcabcabcabc", text));
        QCOMPARE(transform("abcde", text), transform("abcdeabcdeab", text));
        QCOMPARE(transform("abcdefghijklXYZ", text), transform("abcdefghijkl", text));
        QVERIFY(transform("abcdefghijkX", text) != transform("abcdefghijkl", text));
        // A null or empty key takes the built-in one instead of looping.
        QCOMPARE(transform("", text), transform(nullptr, text));
        CARACrypt crypt;
        const char *key = "kept";
        crypt.SetKey(key);
        // GetKey() returns the key as it was set, not the repeated form.
        QCOMPARE(crypt.GetKey(), key);
    }

    void bin2Hex()
    {
        // Each byte gives two digits: 0x01 keeps its leading zero, and bytes above 0x7f must not
        // be widened as negative numbers. A length of zero or less gives an empty result.
        QCOMPARE(bin2HexString("\x01\xab\xff", 3), QByteArray("01abff"));
        QCOMPARE(bin2HexString("abc", 0), QByteArray());
        QCOMPARE(bin2HexString("abc", -1), QByteArray());
    }

    void storedSettings()
    {
        AppPref *pref = AppPref::instance();
        // Without a user there is no name to file the password under, so nothing may be written.
        pref->setUserId(QString());
        pref->setUserPassword(QStringLiteral("nobody"));
        QVERIFY(!pref->hasKey(QStringLiteral("password_")));

        const QString user = QStringLiteral("0123456789abcdef01234567");
        pref->setUserId(user);
        pref->setUserPassword(QStringLiteral("letmein"));
        const QString stored = pref->value(QStringLiteral("password_") + user).toString();
        QCOMPARE(stored,
                 AppPref::encodePassword(QStringLiteral("letmein"), AppPref::defaultPasswordKey()));
        QCOMPARE(pref->userPassword(), QStringLiteral("letmein"));

        const QString origin = QStringLiteral("http://127.0.0.1:8619");
        pref->setHttpsPassword(origin, QStringLiteral("basic-auth"));
        QVERIFY(pref->hasKey(AppPref::authSettingKey(origin, "auth_password")));
        // The origin contains slashes, but the setting name made from it must not.
        QVERIFY(!AppPref::authSettingKey(origin, "auth_password").contains(QLatin1Char('/')));
        QCOMPARE(pref->httpsPassword(origin), QStringLiteral("basic-auth"));
        // The port belongs to the origin, so the same host on another port has no password.
        QCOMPARE(pref->httpsPassword(QStringLiteral("http://127.0.0.1:8620")), QString());
        QCOMPARE(pref->userPassword(user), QStringLiteral("letmein"));
        QCOMPARE(pref->userPassword(QStringLiteral("0123456789abcdef0123ffff")), QString());

        // The settings file that holds them is the owner's alone.
        const QFileInfo store(pref->storeFileName());
        // A missing file reports no permissions at all and would pass the next check.
        QVERIFY(store.exists());
        QCOMPARE(store.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                        QFileDevice::WriteGroup | QFileDevice::WriteOther),
                 QFileDevice::Permissions());

        // An empty key setting means the default key.
        pref->setValue(QStringLiteral("pswd_key"), QString());
        QCOMPARE(pref->userPassword(), QStringLiteral("letmein"));
        pref->setValue(QStringLiteral("pswd_key"), QStringLiteral("new-key"));
        // Changing the key does not encipher stored passwords again: the old text reads wrongly
        // until the password is set anew.
        QVERIFY(pref->userPassword() != QStringLiteral("letmein"));
        pref->setUserPassword(QStringLiteral("letmein"));
        QCOMPARE(pref->userPassword(), QStringLiteral("letmein"));
        // Puts the default key and the empty user back for the tests that follow.
        pref->removeGroupValue(QStringLiteral("pswd_key"));
        pref->setUserId(QString());
    }

    void secretStoreFallsBack()
    {
        // With the store enabled but no session to answer, the enciphered
        // setting is used and reading back does not hang.
        AppPref::setSecretStoreEnabled(true);
        AppPref *pref = AppPref::instance();
        const QString user = QStringLiteral("fedcba9876543210fedcba98");
        pref->setUserId(user);
        pref->setUserPassword(QStringLiteral("fallback"));
        // Reads the setting directly, since userPassword() alone would not show where the password
        // was kept.
        QVERIFY(!pref->value(QStringLiteral("password_") + user).toString().isEmpty());
        QCOMPARE(pref->userPassword(), QStringLiteral("fallback"));
        AppPref::setSecretStoreEnabled(false);
        pref->setUserId(QString());
    }
};

VE_TEST_MAIN(TestStoredPasswords)
#include "tst_storedpasswords.moc"

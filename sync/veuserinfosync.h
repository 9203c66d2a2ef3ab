#pragma once

#include "vedatasync.h"

// Types 8 and 9: the user's account data. Type 8 sends the preferences and
// stores the user record, then goes on as type 9, which exchanges the
// extended user data (favourite and used books, kbases, hard ranks,
// evaluation books, the current book, exam results and estimates). Each reply
// is applied whole, in one transaction, or not at all.
class VeUserInfoSync : public VeDataSync
{
    Q_OBJECT
public:
    explicit VeUserInfoSync(int type, QObject *parent = nullptr);

    void doSync() override;
    void restart() override;

    int step() const { return m_step; }

    QByteArray userInfoBody(const QString &uid) const;
    QByteArray extendInfoBody(const QString &uid) const;

private:
    void getUserBaseInfoByDynamic();
    void treatUserBaseInfo();
    void getUserExtendInfoByDynamic();
    void treatUserExtendInfo();
    bool applyExtendInfo(const QVariantMap &reply, const QString &uid);

    int m_step = 0;
};

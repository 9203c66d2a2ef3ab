/*
 * Loads the velmora row whose ve_id is the client id and keeps it in m_data. An id of 0 stands for
 * not loaded, so velmora() queries again on each call until a row is found, and the two id getters
 * go through it.
 */
#include "vevelmora.h"

#include "apppref.h"
#include "vedatabase.h"

#include <QSqlQuery>

VeVelmora *VeVelmora::instance()
{
    static VeVelmora velmora;
    return &velmora;
}

VelmoraData *VeVelmora::velmora()
{
    if (m_data.id == 0)
        getData();
    // Points into the singleton, so callers share this data and must not delete it.
    return &m_data;
}

QString VeVelmora::rootAppId()
{
    return velmora()->bookapp_id;
}

QString VeVelmora::defaultKbaseId()
{
    return velmora()->kbid;
}

void VeVelmora::getData()
{
    QSqlQuery query(VeDatabase::database());
    query.prepare(QStringLiteral(
        "SELECT id, name, kbid, app_key, bkid, bookapp_id, version FROM velmora WHERE ve_id=?"));
    query.addBindValue(AppPref::instance()->clientId());
    if (!query.exec() || !query.next())
        return;
    m_data.id = query.value(0).toInt();
    m_data.name = query.value(1).toString();
    m_data.kbid = query.value(2).toString();
    m_data.app_key = query.value(3).toString();
    m_data.bkid = query.value(4).toString();
    m_data.bookapp_id = query.value(5).toString();
    m_data.version = query.value(6).toInt();
}

/*
 * Loads translations and the skin for the running application. The translators are owned and taken
 * out again at destruction, whereas the main window and the settings object are plain pointers
 * that it never deletes.
 */
#include "veapplication.h"

#include "uxskin.h"
#include "uxwidgetposmanager.h"

#include <QDir>
#include <QFileInfo>
#include <QTranslator>

VeApplication::VeApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    // Qt 5 reads every source text as UTF-8; there is no codec to set.
}

VeApplication::~VeApplication()
{
    for (QTranslator *t : qAsConst(m_translators)) {
        removeTranslator(t);
        delete t;
    }
}

VeApplication *VeApplication::veInstance()
{
    return qobject_cast<VeApplication *>(QCoreApplication::instance());
}

QStringList VeApplication::installTranslators(const QString &folder, const QString &language)
{
    QStringList installed;
    const QFileInfoList files = QDir(folder).entryInfoList(
        QStringList{QStringLiteral("*.qm")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &file : files) {
        const QString base = file.baseName();
        // The split is at the first underscore: app_zh_CN.qm matches zh_CN, but my_app_de.qm
        // yields app_de and does not match de.
        const int us = base.indexOf(QLatin1Char('_'));
        if (us < 0)
            continue;
        if (base.mid(us + 1) != language)
            continue;
        auto *translator = new QTranslator(this);
        translator->load(file.absoluteFilePath());
        installTranslator(translator);
        m_translators.append(translator);
        installed.append(file.absoluteFilePath());
    }
    return installed;
}

void VeApplication::initSkin(const QString &path)
{
    UxSkin skin(path);
    // The skin is reloaded before it is handed over because setSkin reads the shadow widths from
    // it at once.
    skin.reload();
    UxWidgetPosManager::instance()->setSkin(skin);
}

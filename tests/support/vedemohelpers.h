#pragma once

// What the hand-run demos share: settings of their own (so a demo run leaves
// the user's alone), their command-line values and the skin they show.

#include "uxskin.h"
#include "uxskinitemmodel.h"
#include "veapplication.h"
#include "vepref.h"

#include <QStringList>
#include <QTemporaryDir>

inline QString veDemoArgument(const QStringList &args, const QString &name)
{
    const int at = args.indexOf(name);
    return at > 0 && at + 1 < args.size() ? args.at(at + 1) : QString();
}

struct VeDemoPrefs
{
    explicit VeDemoPrefs(VeApplication &app)
    {
        app.setPref(&pref);
        pref.setValue(QStringLiteral("disable_css_cache"), true);
    }
    QTemporaryDir home;
    const bool homeSet = qputenv("HOME", home.path().toLocal8Bit());
    VePref pref;
};

// Makes the skin FOLDER below ROOT current; call it after the main window's
// start-up, which makes the stored skin current.
inline void veDemoUseSkin(const QString &root, const QString &folder, const char *program)
{
    UxSkinItemModel *model = UxSkinItemModel::instance();
    UxSkin *skin = model->skin(root + QLatin1Char('/') + folder);
    if (skin != model->currentSkin() && !model->setCurrentSkin(skin))
        qWarning("%s: skin %s not found under %s", program, qPrintable(folder), qPrintable(root));
}

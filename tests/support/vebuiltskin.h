#pragma once

// The skins built beside the programs, for tests that draw or read skin
// pictures: makes one of them (default: "default") the current skin.

#include "uxskinitemmodel.h"

#include <QString>

#ifdef VELMORA_OUTPUT_DIR
inline bool veUseBuiltSkin(const QString &folder = QStringLiteral("default"))
{
    const QString root = QStringLiteral(VELMORA_OUTPUT_DIR "/skin");
    UxSkinItemModel *model = UxSkinItemModel::instance();
    model->setSkinRootDir(root);
    return model->setCurrentSkin(model->skin(root + QLatin1Char('/') + folder));
}
#endif

#pragma once

#include "uxskin.h"
#include "uxskinitemmodel.h"
#include "vetestworld.h"

#include <QString>

// Three skins for the window tests, below one root of the test world:
// "default" draws its own frame and title bar, "plain" leaves the frame to the
// window system, "native" is the native skin.
struct UxSkinFixture
{
    UxSkin *framed = nullptr;
    UxSkin *plain = nullptr;
    UxSkin *native = nullptr;

    void build()
    {
        VeTestWorld *world = VeTestWorld::instance();
        const QString root = world->newFolder(QStringLiteral("skins"));
        // The shared folder is searched first, so it holds the main sheet.
        world->writeFile(root + QStringLiteral("/default/common/skin.css"),
                         "/*<--\nsystitlebar=false\n-->*/\nQFrame{}\n");
        world->writeFile(root + QStringLiteral("/plain/skin.css"),
                         "/*<--\nsystitlebar=true\n-->*/\n");
        world->makeTree(root, {QStringLiteral("native")});
        UxSkin::setSkinRootDir(root);
        UxSkinItemModel *model = UxSkinItemModel::instance();
        model->setSkinRootDir(root);
        for (int row = 0; row < model->rowCount(); ++row) {
            UxSkin *skin = model->skin(row);
            if (skin->dirName() == QLatin1String("default"))
                framed = skin;
            else if (skin->dirName() == QLatin1String("plain"))
                plain = skin;
            else if (skin->isNative())
                native = skin;
        }
    }

    static bool use(UxSkin *skin) { return UxSkinItemModel::instance()->setCurrentSkin(skin); }
};

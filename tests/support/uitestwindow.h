#pragma once

// A main window for the dialog, message box and main window tests: a sheet
// area as central widget, the dialog frame, two fixture skins (one framed)
// and the native skin, and a settings object of its own.

#include "uxmainwindow.h"
#include "uxskin.h"
#include "uxskinitemmodel.h"
#include "veapplication.h"
#include "vepref.h"
#include "vesheet.h"
#include "vetestworld.h"

#include <QVBoxLayout>

class UiTestWindow : public UxMainWindow
{
public:
    explicit UiTestWindow(bool withInitialize = false)
    {
        auto *area = new QWidget(this);
        area->setObjectName(QStringLiteral("sheetArea"));
        auto *layout = new QVBoxLayout(area);
        layout->setContentsMargins(3, 3, 3, 3);
        home = new VeSheet(area);
        home->setObjectName(QStringLiteral("home"));
        layout->addWidget(home);
        setCentralWidget(area);
        VeApplication::veInstance()->setMainWindow(this);
        initDlgFrame();
        if (withInitialize)
            initialize();
    }
    ~UiTestWindow() override { VeApplication::veInstance()->setMainWindow(nullptr); }

    int quits = 0;
    int helpTopics = 0;
    QStringList openedUrls;
    QStringList scriptedFamilies;
    VeSheet *home = nullptr;

    using UxMainWindow::changeEvent;
    using UxMainWindow::closeEvent;
    using UxMainWindow::keyPressEvent;

protected:
    void quitApplication() override { ++quits; }
    void on_helptopics() override { ++helpTopics; }
    void openUrl(const QString &url) override { openedUrls << url; }
    QString chooseFontFamily(const QString &) override
    {
        return scriptedFamilies.isEmpty() ? QString() : scriptedFamilies.takeFirst();
    }
};

namespace UiTest {

// A skin root with the given folders; each skin is framed (own title bar).
inline QString buildSkinRoot(const QString &name, const QStringList &folders)
{
    VeTestWorld *w = VeTestWorld::instance();
    const QString root = w->newFolder(name);
    for (const QString &f : folders) {
        const QByteArray header = "/*<--\nname=" + f.toUtf8() + "\nname_zh_CN=" + f.toUtf8() +
                                  "\nsystitlebar=false\n-->*/\n";
        w->writeFile(root + QLatin1Char('/') + f + QStringLiteral("/skin.css"),
                     header + "QWidget#" + f.toUtf8() + "{}\n");
        // The shared folder names the skin before it is ever loaded.
        w->writeFile(root + QLatin1Char('/') + f + QStringLiteral("/common/skin.css"), header);
    }
    return root;
}

inline VePref *setUpPref(QObject *owner)
{
    auto *pref = new VePref(owner);
    VeApplication::veInstance()->setPref(pref);
    pref->setValue(QStringLiteral("disable_css_cache"), true);
    return pref;
}

inline UxSkinItemModel *model()
{
    return UxSkinItemModel::instance();
}

// Makes the skin of that row current with its own plain url.
inline bool useSkin(int row)
{
    UxSkin *skin = model()->skin(row);
    return skin && (model()->currentSkin() == skin || model()->setCurrentSkin(skin));
}

} // namespace UiTest

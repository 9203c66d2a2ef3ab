#pragma once

// What the hand-run demos share: settings of their own (so a demo run leaves
// the user's alone), their command-line values and the skin they show.

#include "uxmainwindow.h"
#include "uxskin.h"
#include "uxskinitemmodel.h"
#include "veapplication.h"
#include "vepref.h"

#include <QCoreApplication>
#include <QDir>
#include <QStackedLayout>
#include <QStringList>
#include <QTemporaryDir>

inline QString veDemoArgument(const QStringList &args, const QString &name)
{
    const int at = args.indexOf(name);
    return at > 0 && at + 1 < args.size() ? args.at(at + 1) : QString();
}

// The command line of a demo that saves pictures ("--out DIR") or stays on one
// screen for scripts/screenshot ("--screen NAME"), in a skin ("--skin FOLDER",
// "default" when not given).
struct VeDemoCommandLine
{
    explicit VeDemoCommandLine(const QStringList &args)
        : folder(veDemoArgument(args, QStringLiteral("--skin"))),
          out(veDemoArgument(args, QStringLiteral("--out"))),
          screen(veDemoArgument(args, QStringLiteral("--screen")))
    {
        if (folder.isEmpty())
            folder = QStringLiteral("default");
    }
    // False, after the usage line, when neither is given; makes DIR otherwise.
    bool ready(const char *usage) const
    {
        if (out.isEmpty() && screen.isEmpty()) {
            qWarning("usage: %s", usage);
            return false;
        }
        if (!out.isEmpty())
            QDir().mkpath(out);
        return true;
    }

    QString folder;
    QString out;
    QString screen;
};

// Lets queued work (layouts, skin rules, timers at zero) run before a picture.
inline void veDemoSettle()
{
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
}

// Makes PREF the application's settings, with style sheets read afresh at
// every start so that a skin being edited shows as it is.
inline void veDemoSetPref(VeApplication &app, VePref *pref)
{
    app.setPref(pref);
    pref->setValue(QStringLiteral("disable_css_cache"), true);
}

// Installs the English translations of "--lang DIR" when it is given; returns DIR.
inline QString veDemoLanguage(VeApplication &app, const QStringList &args)
{
    const QString lang = veDemoArgument(args, QStringLiteral("--lang"));
    if (!lang.isEmpty())
        app.installTranslators(lang, QStringLiteral("en"));
    return lang;
}

struct VeDemoPrefs
{
    explicit VeDemoPrefs(VeApplication &app) { veDemoSetPref(app, &pref); }
    QTemporaryDir home;
    const bool homeSet = qputenv("HOME", home.path().toLocal8Bit());
    VePref pref;
};

// A demo's main window: the application's while it lives, with a stacked area
// in the middle for its sheets. A subclass adds them, then calls
// initDlgFrame() and initialize().
class VeDemoMainWindow : public UxMainWindow
{
public:
    VeDemoMainWindow()
    {
        VeApplication::veInstance()->setMainWindow(this);
        area = new QWidget(this);
        stack = new QStackedLayout(area);
        setCentralWidget(area);
    }
    ~VeDemoMainWindow() override { VeApplication::veInstance()->setMainWindow(nullptr); }

protected:
    QWidget *area = nullptr;
    QStackedLayout *stack = nullptr;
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

// The skin a demo shows: "--skins ROOT" (DEFAULTROOT when not given) and
// "--skin FOLDER" ("default" when not given).
struct VeDemoSkin
{
    explicit VeDemoSkin(const QStringList &args, const QString &defaultRoot = QString())
        : root(veDemoArgument(args, QStringLiteral("--skins"))),
          folder(veDemoArgument(args, QStringLiteral("--skin")))
    {
        if (root.isEmpty())
            root = defaultRoot;
        if (folder.isEmpty())
            folder = QStringLiteral("default");
    }
    // Makes ROOT the folder skins are read from; call it before the main window is made.
    void setRoot() const { UxSkinItemModel::instance()->setSkinRootDir(root); }
    // See veDemoUseSkin().
    void use(const char *program) const { veDemoUseSkin(root, folder, program); }

    QString root;
    QString folder;
};

// The pictures a demo saves: OUT/FOLDER_NAME.png of a widget, once the events
// of the step before are handled; nothing is saved without OUT.
struct VeDemoShots
{
    QString out;
    QString folder;
    const char *program;

    void shoot(QWidget *widget, const QString &name) const
    {
        veDemoSettle();
        if (out.isEmpty())
            return;
        const QString path = QStringLiteral("%1/%2_%3.png").arg(out, folder, name);
        if (!widget->grab().save(path))
            qWarning("%s: cannot write %s", program, qPrintable(path));
    }
};

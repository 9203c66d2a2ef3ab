// Skin build and apply with a main window's worth of widgets alive. The
// baseline is reading the cached style sheet's bytes, so the cached build
// reads as a small multiple of plain file I/O.
#include "uxskin.h"
#include "veapplication.h"
#include "vepref.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

namespace {

VePref *g_pref = nullptr;

QString skinUrl()
{
    return QStringLiteral(VELMORA_OUTPUT_DIR) + QStringLiteral("/skin/default");
}

// About the widgets of the main window with its home page and toolbar.
QMainWindow *makeWindow()
{
    auto *w = new QMainWindow;
    w->setObjectName(QStringLiteral("mainwindow"));
    auto *central = new QFrame;
    central->setObjectName(QStringLiteral("VeSheet"));
    auto *layout = new QVBoxLayout(central);
    for (int i = 0; i < 40; ++i) {
        layout->addWidget(new QLabel(QStringLiteral("label %1").arg(i)));
        layout->addWidget(new QPushButton(QStringLiteral("button %1").arg(i)));
        if (i % 4 == 0) {
            layout->addWidget(new QLineEdit);
            layout->addWidget(new QComboBox);
            layout->addWidget(new QCheckBox(QStringLiteral("check")));
        }
    }
    auto *bar = new QToolBar;
    for (int i = 0; i < 10; ++i)
        bar->addAction(QStringLiteral("action %1").arg(i))->setCheckable(true);
    layout->addWidget(bar);
    w->setCentralWidget(central);
    w->resize(528, 700);
    w->show();
    QCoreApplication::processEvents();
    return w;
}

void setCache(bool on)
{
    g_pref->setValue(QStringLiteral("disable_css_cache"), !on);
}

void BM_ReadCacheFileBaseline(benchmark::State &state)
{
    setCache(true);
    UxSkin skin(skinUrl());
    skin.init(); // makes sure the file exists
    const QString path = skin.cacheFilename();
    for (auto _ : state) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        benchmark::DoNotOptimize(f.readAll());
    }
}
BENCHMARK(BM_ReadCacheFileBaseline)->Unit(benchmark::kMicrosecond);

void BM_BuildUncached(benchmark::State &state)
{
    setCache(false);
    for (auto _ : state) {
        UxSkin skin(skinUrl());
        skin.init();
        benchmark::DoNotOptimize(skin.styleSheet());
    }
}
BENCHMARK(BM_BuildUncached)->Unit(benchmark::kMicrosecond);

void BM_BuildCached(benchmark::State &state)
{
    setCache(true);
    UxSkin(skinUrl()).init();
    for (auto _ : state) {
        UxSkin skin(skinUrl());
        skin.init();
        if (!skin.isFromCache())
            state.SkipWithError("cache not used");
        benchmark::DoNotOptimize(skin.styleSheet());
    }
}
BENCHMARK(BM_BuildCached)->Unit(benchmark::kMicrosecond);

void reloadWithWindow(benchmark::State &state, bool cached)
{
    setCache(cached);
    QMainWindow *w = makeWindow();
    int level = 1;
    for (auto _ : state) {
        // A new font level each round, as the font menu does, so that every
        // apply is a real change of the application's style sheet.
        QString url = skinUrl();
        UxSkin::setFontSizeLevelToUrl(url, level);
        level = level % 5 + 1;
        UxSkin skin(url);
        skin.reload();
        QCoreApplication::processEvents();
    }
    delete w;
}

void BM_ReloadWithWindowCached(benchmark::State &state)
{
    reloadWithWindow(state, true);
}
BENCHMARK(BM_ReloadWithWindowCached)->Unit(benchmark::kMillisecond);

void BM_ReloadWithWindowUncached(benchmark::State &state)
{
    reloadWithWindow(state, false);
}
BENCHMARK(BM_ReloadWithWindowUncached)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    VeApplication app(argc, argv);
    VePref pref;
    app.setPref(&pref);
    g_pref = &pref;
    // The cache lives below the data folder; the program's data setup makes it.
    QDir().mkpath(pref.appDataDir() + QStringLiteral("/cache"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

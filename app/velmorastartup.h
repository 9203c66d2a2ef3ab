#pragma once

class MainWindow;
class QtSingleApplication;

// The steps of the program's start and end that main runs around its window,
// apart so that tests and benchmarks can run them in-process.
namespace VelmoraStartup {

// What the application object needs first: the settings, the language
// ("zh"), the skins' folder and the translators.
void setUpApplication(QtSingleApplication &app);

// True when the window opens at its first-run size: no stored placement, or
// a geometry without a state.
bool needsFirstSize();
// Gives the window its first-run size, 320 x 520, when needsFirstSize().
void applyFirstSize(MainWindow *window);

// Opens the current user's database. False only when a user is set and the
// database cannot be opened (the database has said why); with no user yet
// there is nothing to open and start-up goes on. The check that reads the
// whole file runs on a worker thread meanwhile: confirmUserDatabase() takes
// its verdict once the window is up, before anything is written.
bool openUserDatabase();
// False when that check found the file damaged and no fresh one took its
// place (the database has told the user and asked).
bool confirmUserDatabase();

// What the sync thread has to tell the user (it cannot reach the server)
// comes up as the program's own skinned box over the window.
void installSyncWarnings();

// Builds the main window with what it needs made before it: the update
// window's factory, the sync controller (its login receivers run before the
// window's, which may ask for a sync at once) with its warnings, and the
// settings sheet's user-info sync. The window shows the navigation unless
// the user logged out in the last run.
MainWindow *createMainWindow();

// The end of a run, in order: the counter thread, the sync thread, the save
// thread, the thumbnail thread, the speaker, the downloader and the session
// stop; then the window (null when there is none), fonts, the temporary
// folder, the network manager and the database.
void shutDown(MainWindow *window);

} // namespace VelmoraStartup

// The start-up benchmark's baseline: a bare Qt program that shows one empty
// window of the main window's first size.

#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(320, 520);
    window.show();
    return app.exec();
}

// The reference of the start figure: the least a Qt Widgets program shows, with the program's Qt.

#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    QLabel label(QStringLiteral("Orvanta"), &window);
    window.show();
    return application.exec();
}

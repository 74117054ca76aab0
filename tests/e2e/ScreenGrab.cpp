// zor-screengrab FILE.png [X Y WIDTH HEIGHT]: saves what the X display shows (all of it, or the
// rectangle given) as a PNG file. The window tests and the screenshot script take their pictures
// with it, so that they need no image tools besides the program's own Qt.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 2 && argc != 6) {
    std::fputs("usage: zor-screengrab FILE.png [X Y WIDTH HEIGHT]\n", stderr);
    return 2;
  }
  QGuiApplication application(argc, argv);
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) {
    std::fputs("zor-screengrab: no screen\n", stderr);
    return 1;
  }
  QPixmap picture = argc == 6 ? screen->grabWindow(0, std::atoi(argv[2]), std::atoi(argv[3]),
                                                   std::atoi(argv[4]), std::atoi(argv[5]))
                              : screen->grabWindow(0);
  if (picture.isNull() || !picture.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "zor-screengrab: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}

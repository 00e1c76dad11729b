// The yardstick for start-up: a bare Qt WebEngine window loading one small page.
#include <QApplication>
#include <QUrl>
#include <QWebEngineView>

int main(int argc, char** argv) {
  QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication application(argc, argv);
  QWebEngineView view;
  view.resize(1760, 980);
  view.setHtml(QStringLiteral("<!doctype html><html><head><title>bare</title></head>"
                              "<body><p>A bare window.</p></body></html>"),
               QUrl(QStringLiteral("about:blank")));
  view.show();
  return QApplication::exec();
}

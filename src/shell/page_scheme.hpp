#pragma once
// Serves the embedded page under app://localhost/.

#include "shell/embedded_files.hpp"

#include <QWebEngineUrlSchemeHandler>

namespace vesparo::shell {

inline constexpr char PAGE_SCHEME[] = "app";
inline constexpr char PAGE_HOST[] = "localhost";

// Must run before the QApplication exists.
void register_page_scheme();

class PageSchemeHandler final : public QWebEngineUrlSchemeHandler {
 public:
  PageSchemeHandler(const EmbeddedFiles& files, QObject* parent = nullptr)
      : QWebEngineUrlSchemeHandler(parent), files_(files) {}

  void requestStarted(QWebEngineUrlRequestJob* job) override;

 private:
  const EmbeddedFiles& files_;
};

}  // namespace vesparo::shell

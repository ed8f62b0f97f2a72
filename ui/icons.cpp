#include "ui/icons.h"

#include <QPixmap>

namespace vobix {
namespace {

#include "ui/icons/toolbar.xpm"
#include "ui/icons/vobix_viewer_16.xpm"
#include "ui/icons/vobix_viewer_32.xpm"

constexpr int kImageWidth = 16;
constexpr int kImageHeight = 15;
constexpr int kImageCount = 7;

}  // namespace

QIcon AppIcon() {
  QIcon icon;
  icon.addPixmap(QPixmap(kVobixViewer32));
  icon.addPixmap(QPixmap(kVobixViewer16));
  return icon;
}

QIcon BuiltInToolbarIcon(int index) {
  if (index < 0 || index >= kImageCount) return QIcon();
  static_assert(kImageWidth * kImageCount == 112);
  const QPixmap strip(kToolbarStrip);
  return QIcon(strip.copy(index * kImageWidth, 0, kImageWidth, kImageHeight));
}

QIcon ToolbarIcon(const char* themeName, int builtInIndex) {
  const QIcon fallback = BuiltInToolbarIcon(builtInIndex);
  if (themeName == nullptr || *themeName == '\0') return fallback;
  return QIcon::fromTheme(QString::fromLatin1(themeName), fallback);
}

}  // namespace vobix

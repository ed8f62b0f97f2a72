/*
 * Checks that integer settings written through QSettingsProfileStore can be read back, that the
 * caller's default stands in for unusable entries, and that a failed write is reported. The first
 * test uses the default store, which main points at a temporary configuration folder; the others
 * name a file of their own in a TempDir.
 */
#include <gtest/gtest.h>

#include <QString>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/qt/qsettings_profile_store.h"
#include "tests/platform/temp_dir.h"

namespace vobix {
namespace {

using vobix::testing::TempDir;
using vobix::testing::WriteText;

// The per-user configuration folder of this test process (set in main).
std::string g_configHome;

// A file that cannot be opened reads as empty text.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(QSettingsProfileStore, NativeStoreOfTarnwickVobixViewer) {
  QSettingsProfileStore store;
  // Relies on the fresh configuration folder: nothing is stored yet, so the default comes back.
  EXPECT_EQ(store.GetProfileInt("Vobix! Viewer", "StartupX", 341), 341);
  ASSERT_TRUE(store.WriteProfileInt("Vobix! Viewer", "StartupX", 512));
  ASSERT_TRUE(store.WriteProfileInt("Vobix! Viewer", "StartupY", 100));
  EXPECT_EQ(QSettingsProfileStore().GetProfileInt("Vobix! Viewer", "StartupX", 341), 512);
  EXPECT_EQ(QSettingsProfileStore().GetProfileInt("Vobix! Viewer", "StartupY", 345), 100);
  // Read while store is still alive, so the values must already be on disk and not wait for its
  // destructor.
  const std::string text = ReadText(g_configHome + "/Tarnwick/Vobix! Viewer.conf");
  EXPECT_NE(text.find("StartupX=512"), std::string::npos) << text;
}

TEST(QSettingsProfileStore, DefaultsForMissingOrNonIntegerEntries) {
  TempDir dir;
  const std::string file = dir / "settings.ini";
  // The section name is percent-encoded in the file: %21 is '!' and %20 the space.
  ASSERT_TRUE(WriteText(file, "[Vobix%21%20Viewer]\nStartupX=wide\nStartupY=-7\n"));
  QSettingsProfileStore store(QString::fromStdString(file));
  EXPECT_EQ(store.GetProfileInt("Vobix! Viewer", "StartupX", 341), 341);
  EXPECT_EQ(store.GetProfileInt("Vobix! Viewer", "StartupY", 345), -7) << "no range test";
  EXPECT_EQ(store.GetProfileInt("Other", "StartupY", 9), 9);
}

TEST(QSettingsProfileStore, WriteThatCannotBeStoredFails) {
  TempDir dir;
  // The settings file's folder would have to be made where a file is.
  ASSERT_TRUE(WriteText(dir / "plain", "x"));
  QSettingsProfileStore store(QString::fromStdString(dir / "plain/settings.ini"));
  EXPECT_FALSE(store.WriteProfileInt("Vobix! Viewer", "StartupX", 1));
  EXPECT_EQ(store.GetProfileInt("Vobix! Viewer", "StartupX", 341), 341);
}

}  // namespace
}  // namespace vobix

// config is declared before the tests run and so outlasts them; its folder is removed when main
// returns.
int main(int argc, char** argv) {
  // QSettings takes the configuration folder once, at its first use.
  vobix::testing::TempDir config;
  vobix::g_configHome = config.path();
  ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
  // Lets the tests run without a display, yet leaves a platform chosen by the caller in place.
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

#pragma once

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/main_window.h"
#include "app/vobix_viewer_app.h"
#include "tests/app/app_test_access.h"
#include "platform/posix/library_loader.h"
#include "platform/message_sink.h"
#include "platform/profile_store.h"
#include "platform/posix/registry.h"
#include "tests/platform/temp_dir.h"
#include "tools/notedb_writer/notedb_writer.h"

namespace vobix::testing {

class FakeProfileStore final : public ProfileStore {
 public:
  int GetProfileInt(std::string_view section, std::string_view entry, int defaultValue) override {
    const auto it = values.find(Key(section, entry));
    return it == values.end() ? defaultValue : it->second;
  }
  bool WriteProfileInt(std::string_view section, std::string_view entry, int value) override {
    const std::string key = Key(section, entry);
    writes.push_back(key);
    if (failing.count(key) != 0) return false;
    values[key] = value;
    return true;
  }
  static std::string Key(std::string_view section, std::string_view entry) {
    return std::string(section) + "/" + std::string(entry);
  }

  std::map<std::string, int> values;
  std::set<std::string> failing;
  std::vector<std::string> writes;
};

class CountingWindow final : public MainWindow {
 public:
  void RepaintNow() override { ++repaints; }
  int repaints = 0;
};

struct UserSpec {
  std::string name;
  bool hasNoteFile;
};

// A machine in a temporary folder: the registry file, the viewer's home with
// a copy of the stand-in InstAide.dll and its users file, user directories
// with note files, and the application object over them.
class AppWorld {
 public:
  static constexpr const char* kDir = "Vobix";
  static constexpr const char* kFile = "VobixDB.pdb";

  explicit AppWorld(const char* library = VOBIX_TEST_INSTAIDE)
      : registry({dir / "HKEY_LOCAL_MACHINE.reg"}),
        app(AppPlatform{registry, profile, loader, messages}) {
    std::filesystem::create_directories(home());
    std::filesystem::copy_file(library, home() + "InstAide.dll");
    app.SetMainWindow(&window);
    // No users file of the machine's own user gets in the way.
    const std::string config = dir / "config";
    vobix::testing::SetEnv("XDG_CONFIG_HOME", &config);
    // Changes are acted on at once unless a test asks for settling.
    profile.values[FakeProfileStore::Key("Watch", "SettleMs")] = 0;
    app.SetSettleInterval(0);
  }

  [[nodiscard]] std::string home() const { return dir / "home/"; }
  [[nodiscard]] std::string userDir(const std::string& name) const { return dir / ("users/" + name); }
  [[nodiscard]] std::string noteFile(const std::string& name) const {
    return userDir(name) + "/" + kDir + "/" + kFile;
  }

  // Writes the registry file; a value left out (nullopt) is not written, a
  // key with no values at all (both maps empty) is left out with it.
  struct Values {
    std::optional<std::string> lastSyncPath, viewerHomePath, vobixDirectory, vobixFile;
  };
  void writeRegistry(const Values& v) {
    std::string text = "Windows Registry Editor Version 5.00\n\n";
    text += "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarnwick\\Vobix! Viewer]\n";
    if (v.viewerHomePath) text += "\"VobixViewerHomePath\"=\"" + *v.viewerHomePath + "\"\n";
    text += "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarnwick\\Vobix!]\n";
    if (v.lastSyncPath) text += "\"LastSyncPath\"=\"" + *v.lastSyncPath + "\"\n";
    if (v.vobixDirectory) text += "\"VobixDirectory\"=\"" + *v.vobixDirectory + "\"\n";
    if (v.vobixFile) text += "\"VobixFile\"=\"" + *v.vobixFile + "\"\n";
    WriteText(dir / "HKEY_LOCAL_MACHINE.reg", text);
  }
  // The usual registry: last sync by `lastSyncUser`.
  void writeRegistryFor(const std::string& lastSyncUser) {
    writeRegistry({noteFile(lastSyncUser), home(), kDir, kFile});
  }

  // The users file; note files are made for the users that have one.
  void writeUsers(const std::vector<UserSpec>& users) {
    std::string text;
    for (const UserSpec& u : users) {
      text += u.name + "\t" + userDir(u.name) + "\n";
      std::filesystem::create_directories(userDir(u.name));
      if (u.hasNoteFile) writeNotes(noteFile(u.name), {1});
    }
    WriteText(home() + "InstAide.users", text);
  }

  // A note file with one simple note per record id, stamped with mtime.
  static void writeNotes(const std::string& path, const std::vector<int>& recordIds,
                         long long mtime = kT0, int version = 32) {
    writer::NoteDb db;
    for (int id : recordIds) {
      db.record(writer::Record(id).body(writer::Body(static_cast<std::uint16_t>(version))
                                            .line(1, 2, 3, static_cast<std::uint8_t>(id))));
    }
    writeDb(path, db, mtime);
  }
  static bool writeDb(const std::string& path, const writer::NoteDb& db, long long mtime = kT0) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    return db.writeTo(path) && SetMtime(path, mtime, 0);
  }

  [[nodiscard]] std::vector<std::int32_t> recordIds() const {
    std::vector<std::int32_t> ids;
    for (const auto& note : CVobixViewerAppTestAccess::Database(app).m_notes) ids.push_back(note->m_nRecordId);
    return ids;
  }
  [[nodiscard]] std::vector<std::string> userNames() const {
    std::vector<std::string> names;
    for (const auto& user : app.Users()) names.push_back(user->GetName());
    return names;
  }

  static constexpr long long kT0 = 1700000000;

  TempDir dir;
  RegFileRegistry registry;
  FakeProfileStore profile;
  DlLibraryLoader loader;
  CollectingMessageSink messages;
  CountingWindow window;
  CVobixViewerApp app;
};

}  // namespace vobix::testing

#pragma once

#include <QApplication>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "tests/app/app_world.h"
#include "ui/main_frame.h"

namespace vobix::testing {

// A machine with handheld users and their note files, the application object
// started over it, and the main frame shown and active.
class FrameWorld {
 public:
  // Users in the library's order, each with note files of these record ids
  // (empty: no note file); the registry names `lastSync` as the last HotSync.
  void Start(const std::vector<std::pair<std::string, std::vector<int>>>& users,
             const std::string& lastSync) {
    std::vector<UserSpec> specs;
    for (const auto& [name, ids] : users) specs.push_back({name, !ids.empty()});
    world.writeUsers(specs);
    for (const auto& [name, ids] : users) {
      if (!ids.empty()) AppWorld::writeNotes(world.noteFile(name), ids);
    }
    world.writeRegistryFor(lastSync);
    world.app.InitInstanceBeforeWindow();
    frame = std::make_unique<CMainFrame>(world.app);
    world.app.SetMainWindow(frame.get());
    frame->LoadFrame();
    frame->show();
    frame->activateWindow();
    ok = QTest::qWaitForWindowActive(frame.get());
  }
  ~FrameWorld() {
    world.app.SetMainWindow(nullptr);
    frame.reset();
  }

  static std::vector<int> Ids(int count, int first = 1) {
    std::vector<int> ids;
    for (int i = 0; i < count; ++i) ids.push_back(first + i);
    return ids;
  }

  AppWorld world;
  std::unique_ptr<CMainFrame> frame;
  bool ok = false;
};

}  // namespace vobix::testing

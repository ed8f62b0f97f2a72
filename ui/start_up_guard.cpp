#include "ui/start_up_guard.h"

#include <QMessageLogContext>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace vobix {
namespace {

struct HeldMessage {
  QtMsgType type;
  std::string category;
  QString text;
};

// What the guard alive holds. Qt's message handler is a plain function, so
// it finds the guard's state here; it is set only while a guard lives.
struct GuardState {
  std::string failureLine;
  QtMessageHandler previous = nullptr;
  std::vector<HeldMessage> held;
};
std::unique_ptr<GuardState>& ActiveState() {
  static std::unique_ptr<GuardState> state;
  return state;
}

void HoldOrFail(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  GuardState* state = ActiveState().get();
  if (state == nullptr) return;
  if (type == QtFatalMsg) {
    std::fputs(state->failureLine.c_str(), stderr);
    std::fflush(stderr);
    std::_Exit(1);
  }
  state->held.push_back(
      HeldMessage{type, context.category != nullptr ? context.category : "", text});
}

}  // namespace

StartUpGuard::StartUpGuard(std::string failureLine) {
  auto state = std::make_unique<GuardState>();
  state->failureLine = std::move(failureLine);
  ActiveState() = std::move(state);
  ActiveState()->previous = qInstallMessageHandler(HoldOrFail);
}

StartUpGuard::~StartUpGuard() {
  std::unique_ptr<GuardState> state = std::move(ActiveState());
  qInstallMessageHandler(state->previous);
  for (const HeldMessage& message : state->held) {
    const QMessageLogContext context(nullptr, 0, nullptr, message.category.c_str());
    qt_message_output(message.type, context, message.text);
  }
}

}  // namespace vobix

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
  StartUpGuard::FailureText failureText;
  QtMessageHandler previous = nullptr;
  std::vector<HeldMessage> held;
};
std::unique_ptr<GuardState>& ActiveState() {
  static std::unique_ptr<GuardState> state;
  return state;
}

// The platform plugins Qt said it could not find: its warning reads
// Could not find the Qt platform plugin "NAME" in "PATH".
std::vector<std::string> MissingPlugins(const std::vector<HeldMessage>& held) {
  static const QString kLead = QStringLiteral("Could not find the Qt platform plugin \"");
  std::vector<std::string> names;
  for (const HeldMessage& message : held) {
    const qsizetype at = message.text.indexOf(kLead);
    if (at < 0) continue;
    const qsizetype from = at + kLead.size();
    const qsizetype to = message.text.indexOf(QLatin1Char('"'), from);
    if (to > from) names.push_back(message.text.mid(from, to - from).toStdString());
  }
  return names;
}

void HoldOrFail(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  GuardState* state = ActiveState().get();
  if (state == nullptr) return;
  if (type == QtFatalMsg) {
    const std::string line = state->failureText(MissingPlugins(state->held));
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    std::_Exit(1);
  }
  state->held.push_back(
      HeldMessage{type, context.category != nullptr ? context.category : "", text});
}

}  // namespace

StartUpGuard::StartUpGuard(std::string failureLine)
    : StartUpGuard(FailureText([line = std::move(failureLine)](const std::vector<std::string>&) { return line; })) {}

StartUpGuard::StartUpGuard(FailureText failureText) {
  auto state = std::make_unique<GuardState>();
  state->failureText = std::move(failureText);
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

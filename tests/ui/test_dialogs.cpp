// The Help and About boxes, the web address settings and the browser opener.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstdlib>
#include <string>
#include <vector>

#include "ui/about_dlg.h"
#include "ui/help_dlg.h"
#include "ui/web_addresses.h"

namespace vobix {
namespace {

// Checks the Help and About boxes, the layout of their controls, and the code that hands a web
// address to a browser. The dialog tests build a box, show it, wait until its window is exposed
// and then send keys or clicks, reading the outcome from the dialog and from a recording opener it
// was given. One opener test runs a real child process: a shell script in a temporary folder logs
// its arguments, and the test polls for that log. The address test changes the process
// environment, so it clears both variables before and after.
class RecordingOpener final : public BrowserOpener {
 public:
  std::vector<std::string> opened;
  bool Open(const std::string& address) override {
    opened.push_back(address);
    return false;  // a failing opener must not change anything either
  }
};

TEST(HelpText, IsTheFourParagraphsByteForByte) {
  // Adjacent literals join with nothing between them, so each space before a closing quote counts
  // in the comparison. The address in the third paragraph is the one handed to HelpText below.
  const std::string expected =
      "Vobix! Viewer can only display notes created (or most recently viewed) by version 3.2 or "
      "later of Vobix!\n"
      "\n"
      "If you need to you can install Vobix! 3..22 by rerunning the Vobix Viewer installation\n"
      "\n"
      "HotSyncing Vobix! Viewer with Vobix! requires HotSync manager version 3.0 or later which "
      "you can download from https://dl.tarnwick.example/hs\n"
      "\n"
      "It is possible that the HotSync manager will not restart properly following the "
      "installation of Vobix! Viewer. If this happens then your Palm will report a failure to "
      "communicate with your PC when you try a hotsync. To fix this problem you need to restart "
      "the hotsync manager manually typically by typing c;\\Palm\\hotsync";
  EXPECT_EQ(HelpText("https://dl.tarnwick.example/hs"), expected);
}

TEST(HelpDialog, ShowsTheTextAndCloses) {
  struct Case {
    Qt::Key key;
    int result;
  } const cases[] = {{Qt::Key_Return, QDialog::Accepted}, {Qt::Key_Escape, QDialog::Rejected}};
  // Each case builds its own dialog, so a result left by one key cannot reach the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    CHelpDlg dialog("https://dl.tarnwick.example/hs");
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Help On Vobix! Viewer"));
    EXPECT_EQ(dialog.helpTextLabel()->text().toStdString(),
              HelpText("https://dl.tarnwick.example/hs"));
    EXPECT_EQ(dialog.closeButton()->text(), QStringLiteral("Close"));
    // show() returns at once, unlike exec(), so the key can be sent and the result read from this
    // same function.
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::keyClick(&dialog, c.key);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), c.result);
  }
}

// Every control lies inside its box and none overlaps another: the template
// numbers were converted with one set of units.
void ExpectTidyLayout(const QDialog& dialog) {
  // geometry() is relative to a widget's parent, so comparing it with dialog.rect() holds for
  // direct children and not for deeper ones.
  const QList<QWidget*> children = dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  // A failed ASSERT returns from this helper alone; the calling test goes on with its next
  // statement.
  ASSERT_FALSE(children.isEmpty());
  for (const QWidget* a : children) {
    SCOPED_TRACE(a->objectName().toStdString());
    EXPECT_TRUE(dialog.rect().contains(a->geometry()));
    EXPECT_GT(a->width(), 0);
    // One-line texts are not cut off at their control's edge.
    if (const auto* label = qobject_cast<const QLabel*>(a); label && !label->wordWrap()) {
      // Labels that wrap are left out, since their text may be wider than the control and still
      // fit on several lines.
      EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width());
    }
    for (const QWidget* b : children) {
      // The IDR_MAINFRAME control may overlap others, but the bounds and width checks above still
      // apply to it. Each remaining pair is tested from both sides.
      if (a != b && !(a->objectName() == "IDR_MAINFRAME" || b->objectName() == "IDR_MAINFRAME")) {
        EXPECT_FALSE(a->geometry().intersects(b->geometry())) << b->objectName().toStdString();
      }
    }
  }
}

TEST(AboutDialog, ShowsItsTexts) {
  RecordingOpener opener;
  CAboutDlg dialog("https://www.tarnwick.example/", opener, QIcon());
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("About Vobix! Viewer"));
  EXPECT_EQ(dialog.visitButton()->text(), QStringLiteral(" Visit   www.tarnwick.example"));
  EXPECT_EQ(dialog.closeButton()->text(), QStringLiteral("Close"));
  QStringList texts;
  // The search is recursive and its order is not relied on: the checks below ask whether a text is
  // there, not where.
  for (const QLabel* label : dialog.findChildren<QLabel*>()) {
    texts << label->text();
  }
  EXPECT_TRUE(texts.contains(QStringLiteral("Vobix! Viewer Version 1.1")));
  EXPECT_TRUE(texts.contains(QStringLiteral(
      "Visit  our web site for information on Vobix! and other exciting Tarnwick software.")));
  EXPECT_TRUE(texts.contains(QString::fromLatin1(kAboutNotice)));
  ExpectTidyLayout(dialog);
  CHelpDlg help("x");
  ExpectTidyLayout(help);
}

TEST(AboutDialog, VisitOpensOnlyWebAddresses) {
  // A setting may name anything; the opener must never be handed a file or
  // a program. The caption still names what was set.
  for (const char* address : {"file:///etc/passwd", "/usr/bin/xterm", "javascript:alert(1)", "ftp://x.example/"}) {
    SCOPED_TRACE(address);
    RecordingOpener opener;
    CAboutDlg dialog(address, opener, QIcon());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseClick(dialog.visitButton(), Qt::LeftButton);
    // Return is tried after the click because the focused visit button answers to both. Neither
    // way may reach the opener, and the box has to stay open.
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_TRUE(opener.opened.empty());
    EXPECT_TRUE(dialog.isVisible());
  }
  RecordingOpener opener;
  // URL schemes ignore case, so HTTP counts as a web address. The opener must get the address
  // exactly as set, not lowered.
  CAboutDlg dialog("HTTP://www.tarnwick.example/", opener, QIcon());
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  QTest::mouseClick(dialog.visitButton(), Qt::LeftButton);
  EXPECT_EQ(opener.opened, std::vector<std::string>{"HTTP://www.tarnwick.example/"});
}

TEST(AboutDialog, EnterVisitsAndStaysOpenEscapeCloses) {
  RecordingOpener opener;
  CAboutDlg dialog("https://www.tarnwick.example/about", opener, QIcon());
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  // The Return key below acts on the visit button because that button starts with the focus.
  EXPECT_TRUE(dialog.visitButton()->hasFocus());
  QTest::keyClick(&dialog, Qt::Key_Return);
  EXPECT_EQ(opener.opened, std::vector<std::string>{"https://www.tarnwick.example/about"});
  EXPECT_TRUE(dialog.isVisible());
  QTest::mouseClick(dialog.visitButton(), Qt::LeftButton);
  // One visit by key and one by mouse make two. The recording opener answers false each time, so
  // the box also stays open after a failed visit.
  EXPECT_EQ(opener.opened.size(), 2u);
  EXPECT_TRUE(dialog.isVisible());
  QTest::keyClick(&dialog, Qt::Key_Escape);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Rejected);

  // This box shares the opener with the first one, so a count still at 2 afterwards shows that
  // Close visited nothing.
  CAboutDlg second("https://www.tarnwick.example/", opener, QIcon());
  second.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
  QTest::mouseClick(second.closeButton(), Qt::LeftButton);
  EXPECT_FALSE(second.isVisible());
  EXPECT_EQ(second.result(), QDialog::Accepted);
  EXPECT_EQ(opener.opened.size(), 2u);
}

// A stand-in opener program that writes each argument it gets on a line of
// its own, then the file is complete.
QString WriteRecorderScript(const QTemporaryDir& dir, const QString& log) {
  const QString script = dir.filePath(QStringLiteral("opener.sh"));
  QFile file(script);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  // The quoted "$@" keeps each argument whole, spaces included. The lines go to a .tmp name first
  // and mv then renames it, so the log's own name appears when the writing is over and a reader
  // polling for it cannot catch half a file.
  file.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
             log.toUtf8() + ".tmp'\nmv '" + log.toUtf8() + ".tmp' '" + log.toUtf8() + "'\n");
  file.close();
  // The script is started as a program, so it needs the execute bit. It is closed first because
  // Linux refuses to run a file that is still open for writing.
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  return script;
}

// Polls every 20 ms for up to 10 seconds, as the child process runs on its own. On a timeout the
// result is empty, so the caller's comparison fails instead of the test hanging.
QByteArray WaitForFile(const QString& path) {
  QElapsedTimer timer;
  timer.start();
  while (!QFile::exists(path) && timer.elapsed() < 10000) {
    QThread::msleep(20);
  }
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(DesktopBrowserOpener, PassesTheAddressAsOneArgumentWithoutAShell) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString log = dir.filePath(QStringLiteral("args.txt"));
  const QString marker = dir.filePath(QStringLiteral("injected"));
  DesktopBrowserOpener opener(WriteRecorderScript(dir, log));
  // The space, semicolon, ampersand and $(id) all mean something to a shell, which would run touch
  // and create the marker file. Passed as one argument, the address comes back as a single line of
  // the log.
  const std::string address =
      "https://www.tarnwick.example/a b;touch " + marker.toStdString() + "&$(id)";
  EXPECT_TRUE(opener.Open(address));
  EXPECT_EQ(WaitForFile(log).toStdString(), address + "\n");
  // Checked after the log has been waited for, so the opener has already run by now.
  EXPECT_FALSE(QFile::exists(marker));
}

TEST(DesktopBrowserOpener, MissingProgramStartsNothing) {
  // A bare name has to be looked up on the PATH, while the second opener names a full path. Open
  // must report failure for both.
  DesktopBrowserOpener absent(QStringLiteral("vobix-no-such-opener"));
  EXPECT_FALSE(absent.Open("https://www.tarnwick.example/"));
  DesktopBrowserOpener absentPath(QStringLiteral("/nonexistent/opener"));
  EXPECT_FALSE(absentPath.Open("https://www.tarnwick.example/"));
}

TEST(WebAddresses, DefaultsUnderTheMakersDomainAndEnvironmentOverrides) {
  ::unsetenv(kMakerSiteEnvironment);
  ::unsetenv(kHotSyncDownloadEnvironment);
  EXPECT_EQ(AddressHost(kDefaultMakerSite), "www.tarnwick.example");
  // The leading dot in the suffix demands a real subdomain: nottarnwick.example would not match.
  EXPECT_TRUE(AddressHost(kDefaultHotSyncDownload).ends_with(".tarnwick.example"));

  ::setenv(kMakerSiteEnvironment, "https://shop.tarnwick.example/x", 1);
  ::setenv(kHotSyncDownloadEnvironment, "https://dl.tarnwick.example/y", 1);
  // Both variables are removed between this call and the checks, so the values compared were taken
  // during the load.
  const WebAddresses addresses = LoadWebAddresses();
  ::unsetenv(kMakerSiteEnvironment);
  ::unsetenv(kHotSyncDownloadEnvironment);
  EXPECT_EQ(addresses.makerSite, "https://shop.tarnwick.example/x");
  EXPECT_EQ(addresses.hotSyncDownload, "https://dl.tarnwick.example/y");
}

}  // namespace
}  // namespace vobix

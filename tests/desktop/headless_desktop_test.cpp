#include "desktop/headless/headless_desktop.hpp"

#include <gtest/gtest.h>

namespace ravo {
namespace {

TEST(HeadlessDesktop, ABalloonIsOneLogLineAndAPhoneTextOnlyItsLength) {
  EXPECT_EQ(balloonLogLine({"Ravo", "2 dosya alındı\nfoto.jpg", false}),
            "balloon: Ravo — 2 dosya alındı\\nfoto.jpg");
  EXPECT_EQ(balloonLogLine({"Metin alındı", "gizli şifre\n123", true}),
            "balloon: Metin alındı — (15 karakter)");
}

TEST(HeadlessDesktop, ChangesNothingOnTheSystem) {
  HeadlessDesktop desktop;
  EXPECT_EQ(desktop.setClipboardText("x"), "pano meşgul");
  EXPECT_EQ(desktop.setClipboardFiles({"/tmp/a"}), "pano meşgul");
  EXPECT_EQ(desktop.autostartValue(), "");
  desktop.setAutostart(true);
  EXPECT_EQ(desktop.autostartValue(), "");
  EXPECT_FALSE(desktop.requestFirewall());
  EXPECT_EQ(desktop.addFirewallRules(), 1);
  EXPECT_EQ(desktop.removeFirewallRules(), 0);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(desktop.shellExec("", "/tmp/a.txt", "", 1));
  desktop.openAppWindow("http://127.0.0.1:8775/?pc=1&k=key");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "open: /tmp/a.txt\napp window: http://127.0.0.1:8775/?pc=1&k=key\n");
}

}  // namespace
}  // namespace ravo

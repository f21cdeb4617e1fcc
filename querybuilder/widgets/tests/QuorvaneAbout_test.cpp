// The about box as a user meets it: shown offscreen, hovered and clicked; opened addresses go to a
// recording opener.

#include "Opener.h"
#include "QuorvaneAbout.h"
#include "TestApplication.h"

#include <QLabel>
#include <QSysInfo>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Shows one about box per test and checks its texts, the colours of its two links as the mouse
// moves, and the addresses that clicks hand to the opener. Opener, Guard and Form are declared in
// that order so that the form is destroyed first and the recorder last, which the guard's
// reference needs. The constructor waits until the window is exposed, so the mouse events that
// follow reach a window already on screen.
struct AboutFixture : ::testing::Test, TestApplication {
    TRecordingOpener Opener;
    platform::TOpenerGuard Guard{Opener};
    TAboutForm Form;

    AboutFixture()
    {
        Form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&Form));
    }
};

TEST_F(AboutFixture, ShowsVersionAndSystem)
{
    EXPECT_EQ(Form.windowTitle(), "About Quorvane for MySQL");
    EXPECT_EQ(Form.lbVersion->text(), "1.11");
    EXPECT_EQ(Form.lbVersionCaption->text(), "Version ");
    EXPECT_EQ(Form.lbWebCaption->text(), "Web:");
    EXPECT_EQ(Form.lbMailCaption->text(), "eMail:");
    EXPECT_FALSE(Form.lbOsVersion->text().isEmpty());
    EXPECT_TRUE(Form.lbOsVersion->text().contains(QSysInfo::kernelVersion()));
}

TEST_F(AboutFixture, LinksLightUpUnderTheMouseAndOpenTheirAddresses)
{
    EXPECT_EQ(TAboutForm::ColorOf(Form.lbWeb), clBlue);
    QTest::mouseMove(Form.lbWeb, QPoint(3, 3));
    EXPECT_EQ(TAboutForm::ColorOf(Form.lbWeb), TColor(4227327));
    EXPECT_EQ(TAboutForm::ColorOf(Form.lbMail), clBlue);
    QTest::mouseMove(Form.lbMail, QPoint(3, 3));
    EXPECT_EQ(TAboutForm::ColorOf(Form.lbMail), TColor(4227327));
    // Back on the box itself, both links are blue again.
    QTest::mouseMove(&Form, QPoint(2, 2));
    EXPECT_EQ(TAboutForm::ColorOf(Form.lbWeb), clBlue);
    EXPECT_EQ(TAboutForm::ColorOf(Form.lbMail), clBlue);

    QTest::mouseMove(Form.lbWeb, QPoint(3, 3));
    QTest::mouseClick(Form.lbWeb, Qt::LeftButton, {}, QPoint(3, 3));
    // The click itself turns the link blue again, although the mouse has not left it.
    EXPECT_EQ(TAboutForm::ColorOf(Form.lbWeb), clBlue);
    QTest::mouseClick(Form.lbMail, Qt::LeftButton, {}, QPoint(3, 3));
    // Stops the test unless both clicks were recorded, since the lines below index the list.
    ASSERT_EQ(Opener.Opened().size(), 2u);
    EXPECT_EQ(Opener.Opened()[0], QUrl(QString::fromLatin1(QuorvaneAddresses::Web)));
    EXPECT_EQ(Opener.Opened()[1].scheme(), "mailto");
    EXPECT_EQ(Opener.Opened()[1].path(), QString::fromLatin1(QuorvaneAddresses::SupportMail));
}

} // namespace
